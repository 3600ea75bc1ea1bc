// cat: a file's content as text on standard output. Every file begins with
// a comment line ("# name.ext: ...") that zmakebas skips, so a program's
// listing can be fed back to it as it stands.
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "catalogue/directory.h"
#include "diag/messages.h"
#include "export/files.h"
#include "export/rules.h"
#include "views/basic.h"
#include "views/views.h"

namespace views {
namespace {

using catalogue::Word;
using exports::File;

constexpr const char* kOperation = "MakeCat";

constexpr std::size_t kDumpRow = 16;
constexpr uint8_t kLastPrintable = 0x7E;
constexpr const char* kComment = "# ";
constexpr std::size_t kNumberBytes = 5;
constexpr uint8_t kArrayLetterMask = 0x1F;
constexpr uint8_t kArrayKindMask = 0xE0;
constexpr uint8_t kNumericArrayName = 0x80;
constexpr uint8_t kCharArrayName = 0xC0;
constexpr int kLetters = 26;
constexpr std::size_t kTextSize = 128;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  std::array<char, kTextSize> text{};
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text.data(), text.size(), format, ap);
  va_end(ap);
  return text.data();
}

// Hex and ASCII, 16 bytes a row, offsets counted from the file's first byte.
// Behind a listing the rows are comments, so that zmakebas still takes the text.
void Dump(std::size_t from, std::size_t to, const char* prefix = "") {
  std::string out;
  for (std::size_t row = from; row < to; row += kDumpRow) {
    out += prefix + Format("%04zX ", row);
    std::string ascii;
    for (std::size_t i = row; i < row + kDumpRow; ++i) {
      if (i < to) {
        const uint8_t c = File.data[i];
        out += Format(" %02X", c);
        ascii += c >= ' ' && c <= kLastPrintable ? static_cast<char>(c) : '.';
      } else {
        out += "   ";
      }
    }
    out += "  " + ascii + '\n';
  }
  Put(out);
}

// name.ext for the comment line: a control byte in a name must not end the comment.
std::string Shown() {
  std::string name = File.shown.data();
  for (char& c : name)
    if (static_cast<uint8_t>(c) < ' ' || static_cast<uint8_t>(c) > kLastPrintable) c = '?';
  return name;
}

void Basic(std::size_t length) {
  const uint8_t* entry = File.entry.data();
  const std::size_t total = Word(entry + catalogue::kEntStart);
  const std::size_t stored = total < length ? total : length;
  const std::size_t program = Word(entry + catalogue::kEntLength) < stored ? Word(entry + catalogue::kEntLength) : stored;
  const uint16_t line = exports::AutostartLine();
  const std::string start =
      line == exports::kNoAutostart ? std::string("no autostart line") : Format("runs from line %u", line);
  Put(Format("# %s: BASIC, %zu bytes of program, %zu of variables, ", Shown().c_str(), program, stored - program) +
      start + '\n');
  ListProgram(File.data.data(), program, File.shown.data());
  if (stored > program) {
    Put(Format("# %zu bytes of variables:\n", stored - program));
    Dump(program, stored, kComment);
  }
  if (length <= total) return;
  Put(Format("# %zu bytes behind the program and its variables:\n", length - total));
  Dump(total, length, kComment);
}

// The array's name from the high byte of the start word, as a tape header keeps it.
std::string ArrayName(bool numeric) {
  const uint8_t name = File.entry[catalogue::kEntStart + 1];
  const int letter = name & kArrayLetterMask;
  const uint8_t kind = numeric ? kNumericArrayName : kCharArrayName;
  if ((name & kArrayKindMask) != kind || letter < 1 || letter > kLetters) return "";
  return std::string(1, static_cast<char>('a' + letter - 1)) + (numeric ? "" : "$");
}

void Row(std::string& out, const uint8_t* at, std::size_t count, bool numeric) {
  if (numeric) {
    for (std::size_t i = 0; i < count; ++i) out += (i ? " " : "") + NumberText(NumberValue(at + i * kNumberBytes));
  } else {
    out += '"';
    for (std::size_t i = 0; i < count; ++i) {
      if (at[i] == '"') out += '"';  // a quote inside a string is doubled, as BASIC writes it
      AppendLiteral(out, at[i], false);
    }
    out += '"';
  }
  out += '\n';
}

// Dimensions, then the elements: one row (the last dimension) a line.
// False when the bytes hold no array.
bool Array(std::size_t length) {
  const uint8_t* d = File.data.data();
  const std::size_t dims = length > 0 ? d[0] : 0;
  const std::size_t head = 1 + 2 * dims;
  if (dims == 0 || head > length) return false;
  std::size_t elements = 1;
  std::string shape;
  for (std::size_t i = 0; i < dims; ++i) {
    const std::size_t size = Word(d + 1 + 2 * i);
    elements *= size;
    if (elements == 0 || elements > length) return false;
    shape += Format("%s%zu", i ? "," : "", size);
  }
  const std::size_t bytes = length - head;
  if (bytes != elements && bytes != elements * kNumberBytes) return false;
  const bool numeric = bytes != elements;
  const std::size_t width = Word(d + 1 + 2 * (dims - 1));
  const std::size_t step = numeric ? width * kNumberBytes : width;
  std::string out = Format("# %s: %s array %s(%s)\n", Shown().c_str(), numeric ? "numeric" : "character",
                           ArrayName(numeric).c_str(), shape.c_str());
  for (std::size_t at = head; at < length; at += step) Row(out, d + at, width, numeric);
  Put(out);
  return true;
}

void ShowFile() {
  std::fflush(stdout);  // messages about this file come after the text of the last one
  exports::ReadWhole(kOperation);
  const std::size_t length = exports::ExactLength(kOperation);
  const uint8_t type = File.entry[catalogue::kEntType];
  if (type == 'B') return Basic(length);
  if (type == 'D' && Array(length)) return;
  const unsigned start = Word(File.entry.data() + catalogue::kEntStart);
  if (type == 'C')
    Put(Format("# %s: CODE, %zu bytes, start %u\n", Shown().c_str(), length, start));
  else if (type == 'D')
    Put(Format("# %s: DATA, %zu bytes, no array\n", Shown().c_str(), length));
  else
    Put(Format("# %s: %zu bytes\n", Shown().c_str(), length));
  Dump(0, length);
}

}  // namespace

void MakeCat() {
  diag::Trace(kOperation, "\n");
  const int files = exports::ForEachFile(ShowFile);
  // A text that did not reach its reader (a full disk, a closed pipe) is a failure too.
  exports::StandardOutputWritten(kOperation);
  if (files == 0) exports::NothingSelected(nullptr, kOperation);
}

}  // namespace views
