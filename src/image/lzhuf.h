// Teledisk's "advanced compression": LZSS behind an adaptive Huffman code
// (the LZHUF scheme of 1988 with a 4 KiB window and matches of 3 to 60 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

namespace image {

// Unpacks the stream in[0..inSize) into out, writing at most outCap bytes;
// returns the number written. Bits past the end of the input read as zero,
// so the last few bytes may be noise (the image's end marker precedes them).
std::size_t Unlzh(const uint8_t* in, std::size_t inSize, uint8_t* out, std::size_t outCap);

}  // namespace image
