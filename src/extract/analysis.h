// File kinds, array analysis and the autostart line of BASIC programs.
#pragma once
#include <cstdint>

namespace extract {

constexpr int8_t kBasic = 0, kNumArray = 1, kCharArray = 2, kCode = 3;

int8_t GetFType(uint8_t Didx);
uint8_t GetAType(uint8_t lsp);
void RunLine(uint8_t Ndx);

}  // namespace extract
