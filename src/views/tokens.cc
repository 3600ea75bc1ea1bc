/*
 * Shares the token texts and extra spellings between listing and tokeniser, and turns a number's
 * value into the 5-byte form stored behind its digits. Whole numbers 0 to 65535 take the integer
 * form; any other value takes a biased exponent byte and a 32-bit mantissa whose top bit gives way
 * to the sign.
 */
#include "views/tokens.h"

#include <cmath>

namespace views {
namespace {

constexpr double kSmallIntLimit = 65535.0;  // zmakebas' integer form holds 0..65535
constexpr int kMantissaBits = 32;
constexpr int kExponentBias = 128;
constexpr int kLowestExponent = -128;
constexpr int kHighestExponent = 127;
constexpr uint8_t kSignBit = 0x80;
constexpr double kFullMantissa = 4294967296.0;  // 2^32

}  // namespace

// Index i is token byte A3h + i, so the order here fixes every byte: BIN at index 33 is C4h, GO TO
// at index 73 is ECh, COPY at 92 is FFh.
const std::array<const char*, kTokenCount> kTokenTexts = {
    "SPECTRUM", "PLAY",
    "RND",    "INKEY$", "PI",     "FN",      "POINT",  "SCREEN$", "ATTR",      "AT",     "TAB",   "VAL$",
    "CODE",   "VAL",    "LEN",    "SIN",     "COS",    "TAN",     "ASN",       "ACS",    "ATN",   "LN",
    "EXP",    "INT",    "SQR",    "SGN",     "ABS",    "PEEK",    "IN",        "USR",    "STR$",  "CHR$",
    "NOT",    "BIN",    "OR",     "AND",     "<=",     ">=",      "<>",        "LINE",   "THEN",  "TO",
    "STEP",   "DEF FN", "CAT",    "FORMAT",  "MOVE",   "ERASE",   "OPEN #",    "CLOSE #", "MERGE", "VERIFY",
    "BEEP",   "CIRCLE", "INK",    "PAPER",   "FLASH",  "BRIGHT",  "INVERSE",   "OVER",   "OUT",   "LPRINT",
    "LLIST",  "STOP",   "READ",   "DATA",    "RESTORE", "NEW",    "BORDER",    "CONTINUE", "DIM", "REM",
    "FOR",    "GO TO",  "GO SUB", "INPUT",   "LOAD",   "LIST",    "LET",       "PAUSE",  "NEXT",  "POKE",
    "PRINT",  "PLOT",   "RUN",    "SAVE",    "RANDOMIZE", "IF",   "CLS",       "DRAW",   "CLEAR", "RETURN",
    "COPY",
};

const std::array<Spelling, 6> kOtherSpellings = {{
    {"GOTO", 0xEC}, {"GOSUB", 0xED}, {"DEFFN", 0xCE}, {"OPEN#", 0xD3}, {"CLOSE#", 0xD4}, {"RANDOMISE", 0xF9},
}};

bool FormOf(double value, NumberForm& form) {
  form = {};
  if (!std::isfinite(value)) return false;
  // Integer form: bytes 0, 1 and 4 stay zero and bytes 2 and 3 hold the value low byte first, so
  // 10 gives 00 00 0A 00 00.
  if (value >= 0 && value <= kSmallIntLimit && value == std::floor(value)) {
    const unsigned v = static_cast<unsigned>(value);
    form[2] = static_cast<uint8_t>(v & 0xFF);
    form[3] = static_cast<uint8_t>(v >> 8);
    return true;
  }
  if (value == 0) return true;
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
  // The value is fraction times 2^exponent; the fraction scaled by 2^32 and rounded is the
  // mantissa, with bit 31 set. For -1, frexp gives 0.5 and exponent 1, so the mantissa is
  // 80000000h; rounding a fraction just under 1 can carry to 2^32, which the next step halves.
  double mantissa = std::round(std::ldexp(fraction, kMantissaBits));
  if (mantissa >= kFullMantissa) {
    mantissa = std::ldexp(mantissa, -1);
    ++exponent;
  }
  if (exponent < kLowestExponent || exponent > kHighestExponent) return false;
  const uint32_t m = static_cast<uint32_t>(mantissa);
  form[0] = static_cast<uint8_t>(exponent + kExponentBias);
  // Bit 31 of the mantissa is always 1 here, so it is replaced by the sign: -1 becomes 81 80 00 00
  // 00 and 0.5 becomes 80 00 00 00 00.
  form[1] = static_cast<uint8_t>((m >> 24 & ~kSignBit) | (value < 0 ? kSignBit : 0));
  form[2] = static_cast<uint8_t>(m >> 16);
  form[3] = static_cast<uint8_t>(m >> 8);
  form[4] = static_cast<uint8_t>(m);
  return true;
}

}  // namespace views
