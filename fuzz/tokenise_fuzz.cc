// The BASIC tokeniser on arbitrary text: whatever it takes must come out as
// well-formed program lines, and a refusal must leave nothing behind.
//
// Input: the text, as put would read it from a host file.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_reset.h"
#include "views/tokenise.h"

namespace {

constexpr std::size_t kLineHead = 4;
constexpr uint8_t kLineEnd = 0x0D;
constexpr unsigned kMaxLineNumber = 9999;
constexpr int kMaxAutostart = 0x7FFF;

// The program is a chain of lines in ascending order, each ending with ENTER.
void CheckProgram(const views::BasicText& t) {
  FUZZ_CHECK(t.programLength <= t.bytes.size());
  std::size_t at = 0;
  long last = -1;
  while (at < t.programLength) {
    FUZZ_CHECK(at + kLineHead < t.programLength);
    const unsigned number = t.bytes[at] << 8 | t.bytes[at + 1];
    const std::size_t size = t.bytes[at + 2] | t.bytes[at + 3] << 8;
    FUZZ_CHECK(number <= kMaxLineNumber && static_cast<long>(number) > last);
    FUZZ_CHECK(size >= 1 && at + kLineHead + size <= t.programLength);
    FUZZ_CHECK(t.bytes[at + kLineHead + size - 1] == kLineEnd);
    last = number;
    at += kLineHead + size;
  }
  FUZZ_CHECK(at == t.programLength);
  FUZZ_CHECK(t.autostart >= -1 && t.autostart <= kMaxAutostart);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  views::LooksLikeBasicText(data, size);
  views::BasicText t;
  std::string error;
  const bool ok = views::TokeniseBasic(data, size, t, error);
  if (ok) {
    CheckProgram(t);
  } else {
    FUZZ_CHECK(!error.empty() && t.bytes.empty() && t.behind.empty());
  }
  // A second reading of the same text gives the same result: nothing of the first stays behind.
  views::BasicText again;
  std::string error2;
  FUZZ_CHECK(views::TokeniseBasic(data, size, again, error2) == ok);
  FUZZ_CHECK(again.bytes == t.bytes && again.behind == t.behind && again.name == t.name && error2 == error);
  return 0;
}
