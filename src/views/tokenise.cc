// BASIC text back into program bytes, read as zmakebas reads it, so that a
// text gives the bytes zmakebas gives for it: keywords are found first (in
// the order of their token bytes, from COPY down), then one pass over the
// line drops blanks, puts a hidden 5-byte form behind every number and turns
// the escapes into their bytes. Around the program lines, the comment lines
// that cat writes bring back the catalogue name, the autostart line, the
// variables and the bytes behind them.
#include "views/tokenise.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "views/tokens.h"

namespace views {
namespace {

constexpr uint8_t kLineEnd = 0x0D;
constexpr uint8_t kNumberMark = 0x0E;
constexpr uint8_t kTokBin = 0xC4;
constexpr uint8_t kTokRem = 0xEA;
constexpr uint8_t kCopyright = 0x7F;
constexpr uint8_t kFirstGraphic = 0x80;
constexpr uint8_t kFirstUdg = 0x90;
constexpr int kUdgLetters = 21;  // \a .. \u
constexpr unsigned kMaxLineNumber = 9999;
constexpr unsigned long kMaxAutostart = 0x7FFF;  // the file's autostart word holds any line below 8000h
constexpr std::size_t kMaxLineBody = 0xFFFF;  // the line's length word counts its ENTER too
constexpr unsigned kMaxCharCode = 0xFF;
constexpr std::size_t kDumpRow = 16;
constexpr int kHexBase = 16;
constexpr int kHexDigitsPerByte = 2;
constexpr std::size_t kOffsetDigits = 4;
// Quarters of a block graphic by the character that draws one half of it.
constexpr char kHalves[] = " '.:";

// The comment lines cat writes around a listing.
constexpr const char* kHeadingEnd = ".B: BASIC, ";
constexpr const char* kRunsFrom = ", runs from line ";
constexpr const char* kNoAutostart = ", no autostart line";
constexpr const char* kVariablesMark = " bytes of variables:";
constexpr const char* kBehindMark = " bytes behind the program and its variables:";
// Headings cat gives files that are no program.
constexpr const char* kOtherHeadings[] = {": CODE, ", ": DATA, ", ": numeric array ", ": character array "};

enum class Section : uint8_t { kProgram, kVariables, kBehind };

// The text being read and what has been made of it.
const uint8_t* Data = nullptr;
std::size_t Size = 0;
std::size_t At = 0;
unsigned TextLine = 0;       // number of the text line read last, from 1
unsigned FirstOfLine = 0;    // the text line where the BASIC line being read starts
std::string Fault;           // what is wrong, without the line
BasicText* Out = nullptr;
std::vector<uint8_t> Program;
std::vector<uint8_t> Variables;
std::vector<uint8_t> Behind;
Section Current = Section::kProgram;
bool HaveHeading = false;
long LastLine = -1;              // number of the last program line, -1 before the first
std::size_t NextOffset = 0;      // offset the next dump row of the section must show
bool SectionHasRows = false;

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsBlank(int c) { return c == ' ' || c == '\t'; }
bool StartsWith(const std::string& s, std::size_t at, const char* word) {
  return s.compare(at, std::strlen(word), word) == 0;
}

bool Fail(const std::string& why) {
  Fault = why;
  return false;
}

// One text line without its line break (and without the CR of a CR LF: a
// text edited on another system means no CR byte in the program).
bool NextTextLine(std::string& line) {
  if (At >= Size) return false;
  const std::size_t start = At;
  while (At < Size && Data[At] != '\n') ++At;
  line.assign(reinterpret_cast<const char*>(Data + start), At - start);
  if (At < Size) ++At;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++TextLine;
  return true;
}

// ---- Keywords --------------------------------------------------------------

// Where the first quote or REM cuts the line, and which bytes are in strings:
// zmakebas finds no keyword inside a string or behind REM.
std::vector<bool> StringBytes(const std::string& s, std::size_t end) {
  std::vector<bool> inside(s.size(), false);
  bool open = false;
  for (std::size_t i = 0; i < end; ++i) {
    if (s[i] == '"') {
      inside[i] = true;
      open = !open;
    } else {
      inside[i] = open;
    }
  }
  return inside;
}

bool SameLettersAt(const std::string& s, std::size_t at, const char* word, std::size_t len) {
  if (at + len > s.size()) return false;
  for (std::size_t i = 0; i < len; ++i)
    if (std::tolower(static_cast<unsigned char>(s[at + i])) != std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  return true;
}

// A spelling at s[at] that zmakebas takes: a keyword has no letter before
// it or behind it; <=, >= and <> are taken wherever they stand.
bool KeywordAt(const std::string& s, std::size_t at, const char* word) {
  const std::size_t len = std::strlen(word);
  if (!SameLettersAt(s, at, word, len)) return false;
  if (!IsLetter(static_cast<unsigned char>(word[0]))) return true;
  if (at > 0 && IsLetter(static_cast<unsigned char>(s[at - 1]))) return false;
  return at + len >= s.size() || !IsLetter(static_cast<unsigned char>(s[at + len]));
}

// Where the first "rem" outside strings stands. Only when that one is the
// keyword is the rest of the line its text, untouched: otherwise zmakebas
// finds keywords behind a later REM too.
std::size_t RemAt(const std::string& s) {
  const std::vector<bool> inside = StringBytes(s, s.size());
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!inside[i] && SameLettersAt(s, i, "REM", std::strlen("REM")))
      return KeywordAt(s, i, "REM") ? i : std::string::npos;
  return std::string::npos;
}

// Every place of word in s[0, end) as the token byte, in one pass (a long
// line costs no more than its length for each spelling).
void Replace(std::string& s, std::size_t& end, const char* word, uint8_t token) {
  const std::size_t len = std::strlen(word);
  std::string out;
  out.reserve(s.size());
  bool inString = false;
  std::size_t i = 0;
  while (i < end) {
    if (s[i] == '"') inString = !inString;
    if (inString || i + len > end || !KeywordAt(s, i, word)) {
      out += s[i++];
      continue;
    }
    out += static_cast<char>(token);
    i += len;
    // The blanks behind a keyword go with it (they stay nowhere but in a REM's text).
    while (i < end && s[i] == ' ') ++i;
  }
  out.append(s, end, std::string::npos);
  end = out.size() - (s.size() - end);
  s = std::move(out);
}

// The keywords of a line's text as token bytes.
void Keywords(std::string& s) {
  std::size_t rem = RemAt(s);
  std::size_t end = rem == std::string::npos ? s.size() : rem;
  if (rem != std::string::npos) {
    s.replace(rem, std::strlen("REM"), 1, static_cast<char>(kTokRem));
    end = rem;
  }
  for (std::size_t i = kTokenCount; i-- > 0;) {
    const uint8_t token = static_cast<uint8_t>(kFirstTokenByte + i);
    Replace(s, end, kTokenTexts[i], token);
    for (const Spelling& other : kOtherSpellings)
      if (other.token == token) Replace(s, end, other.text, token);
  }
}

// ---- One pass over the line ------------------------------------------------

// The escape at s[i] (a backslash); appends its byte and returns where the
// text goes on.
bool Escape(const std::string& s, std::size_t& i, std::vector<uint8_t>& body) {
  ++i;
  if (i >= s.size()) {
    body.push_back('\\');
    return true;
  }
  const char c = s[i];
  const char* left = std::strchr(kHalves, c);
  const char* right = i + 1 < s.size() ? std::strchr(kHalves, s[i + 1]) : nullptr;
  if (c == '\\' || c == '@') {
    body.push_back(static_cast<uint8_t>(c));
  } else if (c == '*') {
    body.push_back(kCopyright);
  } else if (IsLetter(c) && std::tolower(c) - 'a' < kUdgLetters) {
    body.push_back(static_cast<uint8_t>(kFirstUdg + (std::tolower(c) - 'a')));
  } else if (c != '\0' && left) {
    if (!right || s[i + 1] == '\0') return Fail("a block graphic escape needs two of \" .':\"");
    const int l = static_cast<int>(left - kHalves);
    const int r = static_cast<int>(right - kHalves);
    // Bits 0 and 2 draw the right half's top and bottom, bits 1 and 3 the left half's.
    body.push_back(static_cast<uint8_t>(kFirstGraphic | (r & 1) | (l & 1) << 1 | (r & 2) << 1 | (l & 2) << 2));
    ++i;
  } else if (c == '{') {
    const std::size_t close = s.find('}', i);
    if (close == std::string::npos) return Fail("a \\{ escape has no closing brace");
    const std::string code = s.substr(i + 1, close - i - 1);
    errno = 0;
    const long value = std::strtol(code.c_str(), nullptr, 0);
    if (errno != 0 || value < 0 || value > static_cast<long>(kMaxCharCode))
      return Fail("character code \\{" + code + "} is not a byte (0 to 255)");
    body.push_back(static_cast<uint8_t>(value));
    i = close;
  } else {
    body.push_back(static_cast<uint8_t>(c));  // as zmakebas: the character itself
  }
  ++i;
  return true;
}

void PutNumber(const std::string& s, std::size_t from, std::size_t to, const NumberForm& form,
               std::vector<uint8_t>& body) {
  body.insert(body.end(), s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(to));
  body.push_back(kNumberMark);
  body.insert(body.end(), form.begin(), form.end());
}

// A number behind BIN: binary digits, or hexadecimal ones behind 0x.
bool BinNumber(const std::string& s, std::size_t& i, std::vector<uint8_t>& body) {
  const std::size_t from = i;
  double value = 0;
  if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    i += 2;
    while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) {
      const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i++])));
      value = value * kHexBase + (IsDigit(d) ? d - '0' : d - 'a' + 10);
    }
    // zmakebas takes a bare 0x only at the end of a line.
    if (i == from + 2 && i < s.size())
      return Fail("BIN 0x has no hexadecimal digits");
  } else {
    if (s[i] != '0' && s[i] != '1') return Fail("BIN is followed by no binary digit");
    while (i < s.size() && (s[i] == '0' || s[i] == '1')) value = value * 2 + (s[i++] - '0');
  }
  NumberForm form;
  if (!FormOf(value, form)) return Fail("BIN number " + s.substr(from, i - from) + " is too large");
  PutNumber(s, from, i, form, body);
  return true;
}

// A number as the C library reads it (so 0x1F and 1e3 too), then its form.
bool Number(const std::string& s, std::size_t& i, std::vector<uint8_t>& body) {
  const char* start = s.c_str() + i;
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  if (end == start) {
    body.push_back(static_cast<uint8_t>(s[i++]));
    return true;
  }
  const std::size_t to = i + static_cast<std::size_t>(end - start);
  NumberForm form;
  if (!FormOf(value, form)) return Fail("number " + s.substr(i, to - i) + " is beyond the range of numbers");
  PutNumber(s, i, to, form, body);
  i = to;
  return true;
}

// The line's text, keywords already tokens, into the bytes of its body.
bool Body(const std::string& s, std::vector<uint8_t>& body) {
  bool inString = false;
  bool inRem = false;
  bool afterBin = false;
  for (std::size_t i = 0; i < s.size();) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    if (c == '\t') {  // zmakebas drops tabs even in strings and REMs, but a tab parts BIN from its number
      afterBin = false;
      ++i;
      continue;
    }
    if (c == '\\') {
      afterBin = false;
      if (!Escape(s, i, body)) return false;
      continue;
    }
    if (inRem || inString) {
      if (c == '"' && inString) inString = false;
      body.push_back(c);
      ++i;
      continue;
    }
    if (c == ' ') {
      ++i;
      continue;
    }
    const bool digits = IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(static_cast<unsigned char>(s[i + 1])));
    const bool numberStart = digits && (i == 0 || !IsLetter(static_cast<unsigned char>(s[i - 1])));
    if (numberStart) {
      const bool bin = afterBin;
      afterBin = false;
      if (!(bin ? BinNumber(s, i, body) : Number(s, i, body))) return false;
      continue;
    }
    afterBin = c == kTokBin;
    body.push_back(c);
    ++i;
    if (c == '"') inString = true;
    if (c == kTokRem) {
      inRem = true;
      if (i < s.size() && s[i] == ' ') ++i;  // the blank that parts REM from its text
    }
  }
  return true;
}

// ---- Lines of the text -----------------------------------------------------

// A program line: its number, then its text, continued on the next text
// line wherever it ends with a backslash.
bool ProgramLine(std::string text) {
  while (!text.empty() && text.back() == '\\') {
    text.pop_back();
    std::string more;
    if (!NextTextLine(more)) break;
    text += more;
  }
  std::size_t i = 0;
  while (i < text.size() && IsBlank(static_cast<unsigned char>(text[i]))) ++i;
  if (i == text.size() || !IsDigit(static_cast<unsigned char>(text[i]))) return Fail("no line number");
  unsigned long number = 0;
  for (; i < text.size() && IsDigit(static_cast<unsigned char>(text[i])); ++i) {
    number = number * 10 + static_cast<unsigned>(text[i] - '0');
    if (number > kMaxLineNumber) return Fail("line number above " + std::to_string(kMaxLineNumber));
  }
  if (static_cast<long>(number) <= LastLine)
    return Fail("line number " + std::to_string(number) + " does not follow " + std::to_string(LastLine));
  LastLine = static_cast<long>(number);
  std::string s = text.substr(i);
  Keywords(s);
  std::vector<uint8_t> body;
  if (!Body(s, body)) return false;
  body.push_back(kLineEnd);
  if (body.size() > kMaxLineBody) return Fail("line " + std::to_string(number) + " is too long");
  Program.push_back(static_cast<uint8_t>(number >> 8));
  Program.push_back(static_cast<uint8_t>(number & 0xFF));
  Program.push_back(static_cast<uint8_t>(body.size() & 0xFF));
  Program.push_back(static_cast<uint8_t>(body.size() >> 8));
  Program.insert(Program.end(), body.begin(), body.end());
  return true;
}

bool ParseUnsigned(const std::string& s, std::size_t& at, unsigned long& value, int base = 10) {
  const std::size_t from = at;
  value = 0;
  for (; at < s.size() && std::isxdigit(static_cast<unsigned char>(s[at])); ++at) {
    const int d = IsDigit(s[at]) ? s[at] - '0' : std::tolower(static_cast<unsigned char>(s[at])) - 'a' + 10;
    if (d >= base) break;
    value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
    if (value > kMaxLineBody) return false;
  }
  return at > from;
}

// "# name.B: BASIC, 64 bytes of program, 6 of variables, runs from line 10"
bool Heading(const std::string& line) {
  const std::size_t nameEnd = line.rfind(kHeadingEnd);
  if (nameEnd == std::string::npos || !StartsWith(line, 0, "# ")) return true;  // another comment
  if (HaveHeading) return Fail("a second program begins here; one program is taken from a text");
  HaveHeading = true;
  Out->name = line.substr(2, nameEnd - 2);
  const std::size_t runs = line.find(kRunsFrom, nameEnd);
  unsigned long start = 0;
  std::size_t at = runs + std::strlen(kRunsFrom);
  if (runs != std::string::npos && ParseUnsigned(line, at, start) && at == line.size() && start <= kMaxAutostart) {
    Out->autostart = static_cast<int>(start);
  } else if (line.size() < std::strlen(kNoAutostart) ||
             line.compare(line.size() - std::strlen(kNoAutostart), std::string::npos, kNoAutostart) != 0) {
    return Fail("the heading names no autostart line (\"runs from line N\" or \"no autostart line\")");
  }
  return true;
}

bool EndsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// "# 0040  61 00 00 05 00 00     a.....": bytes of the section being dumped.
bool DumpRow(const std::string& line) {
  std::size_t at = std::strlen("# ");
  unsigned long offset = 0;
  // A row is "# ", an offset of four hex digits or more and two blanks;
  // anything else is a comment of the user's.
  if (!ParseUnsigned(line, at, offset, kHexBase) || at < std::strlen("# ") + kOffsetDigits || !StartsWith(line, at, "  "))
    return true;
  std::vector<uint8_t>& to = Current == Section::kVariables ? Variables : Behind;
  ++at;
  std::size_t count = 0;
  while (count < kDumpRow && at + 1 + kHexDigitsPerByte <= line.size() && line[at] == ' ' &&
         std::isxdigit(static_cast<unsigned char>(line[at + 1])) &&
         std::isxdigit(static_cast<unsigned char>(line[at + 2]))) {
    unsigned long byte = 0;
    std::size_t digit = at + 1;
    ParseUnsigned(line, digit, byte, kHexBase);
    if (digit != at + 1 + kHexDigitsPerByte) break;
    to.push_back(static_cast<uint8_t>(byte));
    at = digit;
    ++count;
  }
  if (count == 0) return Fail("a dump row without bytes");
  if (SectionHasRows && offset != NextOffset) return Fail("the dump row does not follow the row before it");
  SectionHasRows = true;
  NextOffset = offset + count;
  return true;
}

bool CommentLine(const std::string& line) {
  if (!StartsWith(line, 0, "# ")) return true;
  if (EndsWith(line, kVariablesMark) || EndsWith(line, kBehindMark)) {
    Current = EndsWith(line, kVariablesMark) ? Section::kVariables : Section::kBehind;
    SectionHasRows = false;
    return true;
  }
  if (line.find(kHeadingEnd) != std::string::npos) return Heading(line);
  if (Current != Section::kProgram) return DumpRow(line);
  return true;
}

bool BlankLine(const std::string& line) {
  for (char c : line)
    if (!IsBlank(static_cast<unsigned char>(c))) return false;
  return true;
}

bool ReadAll() {
  std::string line;
  while (NextTextLine(line)) {
    FirstOfLine = TextLine;
    if (BlankLine(line)) continue;
    if (line[0] == '#') {
      if (!CommentLine(line)) return false;
      continue;
    }
    if (!ProgramLine(line)) return false;
  }
  return true;
}

// A heading of another kind of file than BASIC: "# code.C: CODE, ...".
bool OtherHeading(const std::string& line) {
  if (!StartsWith(line, 0, "# ")) return false;
  for (const char* kind : kOtherHeadings)
    if (line.find(kind) != std::string::npos) return true;
  return false;
}

}  // namespace

bool LooksLikeBasicText(const uint8_t* data, std::size_t size) {
  // Text only: printable ASCII, tabs and line breaks.
  for (std::size_t i = 0; i < size; ++i) {
    const uint8_t c = data[i];
    if (!(c == '\n' || c == '\r' || c == '\t' || (c >= ' ' && c < kCopyright))) return false;
  }
  Data = data;
  Size = size;
  At = 0;
  TextLine = 0;
  std::string line;
  while (NextTextLine(line)) {
    if (OtherHeading(line)) return false;
    if (BlankLine(line) || line[0] == '#') continue;
    std::size_t i = 0;
    while (i < line.size() && IsBlank(static_cast<unsigned char>(line[i]))) ++i;
    return i < line.size() && IsDigit(static_cast<unsigned char>(line[i]));
  }
  return false;
}

bool TokeniseBasic(const uint8_t* data, std::size_t size, BasicText& out, std::string& error) {
  out = BasicText{};
  Data = data;
  Size = size;
  At = 0;
  TextLine = FirstOfLine = 0;
  Fault.clear();
  Out = &out;
  Program.clear();
  Variables.clear();
  Behind.clear();
  Current = Section::kProgram;
  HaveHeading = false;
  LastLine = -1;
  SectionHasRows = false;
  const bool read = ReadAll();
  Out = nullptr;
  if (!read) {
    error = "line " + std::to_string(FirstOfLine) + ": " + Fault;
    out = BasicText{};
    return false;
  }
  if (Program.empty() && !HaveHeading) {
    error = "no program line";
    return false;
  }
  out.bytes = Program;
  out.bytes.insert(out.bytes.end(), Variables.begin(), Variables.end());
  out.programLength = Program.size();
  out.behind = Behind;
  return true;
}

}  // namespace views
