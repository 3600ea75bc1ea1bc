// Teledisk's "advanced compression": LZSS behind an adaptive Huffman code
// (the LZHUF scheme of 1988 with a 4 KiB window and matches of 3 to 60 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace image {

// Unpacks the stream in[0..inSize) into out, writing at most outCap bytes;
// returns the number written. A symbol that would need bits past the end of
// the input is dropped, so a cut stream gives exactly what it holds (a few
// bytes of padding noise may follow the image's end marker).
std::size_t Unlzh(const uint8_t* in, std::size_t inSize, uint8_t* out, std::size_t outCap);
// The same in steps: UnlzhStart begins a stream, each UnlzhMore goes on
// writing into out (which holds what the earlier steps wrote) up to outCap
// bytes in all and returns the number written so far. Steps up to a cap give
// the bytes one Unlzh to that cap gives.
void UnlzhStart(const uint8_t* in, std::size_t inSize);
std::size_t UnlzhMore(uint8_t* out, std::size_t outCap);

}  // namespace image
