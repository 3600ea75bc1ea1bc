/*
 * Reads a stream line character by character; only end of file before any character yields kEnd,
 * so an unterminated last line is still text.
 */
#include "util/lines.h"

namespace util {

Line ReadLine(char* buf, std::size_t size, std::FILE* in) {
  std::size_t len = 0;
  bool tooLong = false;
  int c = std::getc(in);
  if (c == EOF) return Line::kEnd;
  for (; c != '\n' && c != EOF; c = std::getc(in)) {
    // Keeps one byte for the terminator: size 4 takes three characters.
    if (len + 1 < size) buf[len++] = static_cast<char>(c);
    else tooLong = true;
  }
  if (len > 0 && buf[len - 1] == '\r' && !tooLong) --len;
  buf[tooLong ? 0 : len] = '\0';
  return tooLong ? Line::kTooLong : Line::kText;
}

}  // namespace util
