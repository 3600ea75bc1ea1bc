// File kinds, array analysis and the autostart line of BASIC programs.
#pragma once
#include <cstddef>
#include <cstdint>

namespace extract {

constexpr int8_t kBasic = 0, kNumArray = 1, kCharArray = 2, kCode = 3;

// What an array descriptor describes in a DATA file of totLen bytes: the
// kind (kNumArray, kCharArray or kCode), how far the analysis got (index of
// its error text) and the element count. Reads at most 255 bytes of desc.
struct ArrayShape {
  uint8_t kind;
  int index;
  uint32_t count;
};
ArrayShape ShapeOf(const uint8_t* desc, uint16_t totLen);

int8_t GetFType(uint8_t Didx);
uint8_t GetAType(uint8_t lsp);
void RunLine(uint8_t Ndx);
// The copy shows RunLine every part of a BASIC file's data as it writes it
// (offset: the part's first byte counted from the program's first byte), so
// that the autostart line is found even when its track has left the buffer.
void StartRunLine();
void PassRunLine(uint8_t Ndx, uint32_t offset, const uint8_t* part, std::size_t count);

}  // namespace extract
