// Calculator lines on arbitrary text.
//
// Input: one mode byte, then the text.
//   mode bit 0 clear: the text is one expression for the evaluator, with
//                     0, 1, 3 or 17 variables passed in (bits 1-2);
//   mode bit 0 set:   the text is standard input of dc (line reading,
//                     over-long lines, quit, end of input).
#include <climits>
#include <cstdint>
#include <string>

#include "calc/calc.h"
#include "fuzz_reset.h"

namespace {

std::string gDir;
std::string gInput;

void RemoveScratch() { fuzz::RemoveTree(gDir); }

// Every result, the error value included, is a signed 32-bit number.
void CheckValue(long v) { FUZZ_CHECK(v >= INT32_MIN && v <= INT32_MAX); }

long Evaluate(char* text, int variant) {
  switch (variant) {
    case 0: return calc::strcalc(text, 0);
    case 1: return calc::strcalc(text, 1, 7L);
    case 2: return calc::strcalc(text, 3, -1L, 2147483647L, -2147483647L - 1);
    default:
      return calc::strcalc(text, 17, 0L, 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L, 9L, 10L, 11L, 12L, 13L, 14L, 15L,
                           16L);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gDir = fuzz::MakeScratch("calc");
  gInput = gDir + "/stdin";
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::ResetSettings();
  if (data[0] & 1) {
    FUZZ_CHECK(fuzz::WriteAll(gInput, data + 1, size - 1));
    fuzz::StdinFrom(gInput.c_str());
    config::_CAL_ = 0;
    try {
      calc::MakeCalc();
    } catch (const diag::ShellRecovery&) {
    } catch (const diag::ProcessEnd&) {
    }
    return 0;
  }
  // The evaluator cuts the text in place: give it its own terminated copy.
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckValue(Evaluate(text.data(), (data[0] >> 1) & 3));
  return 0;
}
