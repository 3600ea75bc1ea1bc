// Reading one line of a stream into a fixed buffer.
#pragma once
#include <cstddef>
#include <cstdio>

namespace util {

enum class Line { kText, kTooLong, kEnd };

// Reads one line without its newline (and without a CR before it) into buf
// of size bytes. A line that does not fit is read to its end, thrown away
// whole and reported as kTooLong: a cut line is never handed on. Zero bytes
// count as characters of the line.
Line ReadLine(char* buf, std::size_t size, std::FILE* in);

}  // namespace util
