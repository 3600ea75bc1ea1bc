// What the listing and the tokeniser share: the texts of the token bytes,
// the other spellings zmakebas takes for them, and the 5-byte form zmakebas
// writes for a number's text.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace views {

constexpr uint8_t kFirstTokenByte = 0xA3;  // SPECTRUM; the 48K's tokens begin with RND (A5h)
constexpr std::size_t kTokenCount = 0x100 - kFirstTokenByte;
constexpr std::size_t kNumberFormSize = 5;

// The text of token byte kFirstTokenByte + i, as the Spectrum lists it.
extern const std::array<const char*, kTokenCount> kTokenTexts;

struct Spelling {
  const char* text;
  uint8_t token;
};
// Spellings zmakebas takes for a token besides its text.
extern const std::array<Spelling, 6> kOtherSpellings;

using NumberForm = std::array<uint8_t, kNumberFormSize>;
// The hidden form zmakebas writes behind a number of this value: small
// integers in the integer form, the rest rounded to a 32-bit mantissa.
// False when the value is beyond the form's range.
bool FormOf(double value, NumberForm& form);

}  // namespace views
