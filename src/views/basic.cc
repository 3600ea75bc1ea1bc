#include "views/basic.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/messages.h"
#include "views/tokens.h"

namespace views {
namespace {

using diag::EStat;
using diag::kWarn;

constexpr int kMsgNumberDiffers = 75;  // line, program, number text, stored value
constexpr int kMsgNotZmakebas = 76;    // line, program, reason
constexpr int kMsgStrayBytes = 77;     // program, count

constexpr uint8_t kFirstToken = 0xA5;
constexpr uint8_t kFirstTrailedToken = 0xA8;  // RND, INKEY$ and PI are listed without a blank behind
constexpr uint8_t kFirstKeyword = 0xC5;       // from OR on, tokens get a blank in front too
constexpr uint8_t kTokSpectrum = 0xA3;  // the 128's two tokens, UDGs T and U on a 48K
constexpr uint8_t kTokPlay = 0xA4;
constexpr uint8_t kTokFn = 0xA8;
constexpr uint8_t kTokValStr = 0xAE;  // zmakebas reads "VAL$" as VAL and '$': only the escape gives it
constexpr uint8_t kTokBin = 0xC4;
constexpr uint8_t kTokTo = 0xCC;
constexpr uint8_t kTokRem = 0xEA;
constexpr uint8_t kNumberMark = 0x0E;  // the 5-byte form of the number just written follows
constexpr uint8_t kLineEnd = 0x0D;
constexpr uint8_t kFirstControl = 0x10;  // INK .. OVER take one parameter byte
constexpr uint8_t kAtControl = 0x16;     // AT and TAB take two
constexpr uint8_t kLastControl = 0x17;
constexpr std::size_t kColourParams = 1;
constexpr std::size_t kAtParams = 2;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kCopyright = 0x7F;
constexpr uint8_t kFirstGraphic = 0x80;
constexpr uint8_t kFirstUdg = 0x90;
constexpr uint8_t kSmallIntSign = 0xFF;
constexpr uint8_t kMantissaSign = 0x80;
constexpr int kExponentBias = 128;
constexpr int kMantissaBits = 32;
constexpr double kSmallIntRange = 65536.0;
constexpr std::size_t kNumberForm = 5;
constexpr std::size_t kLineHead = 4;  // line number (high byte first) and length
constexpr std::size_t kLookahead = 10;  // longer than every keyword
constexpr std::size_t kEscapeSize = sizeof "\\{0xFF}";
// What zmakebas accepts: line numbers, characters of one text line, bytes of one program line.
constexpr unsigned kMaxLineNumber = 9999;
constexpr std::size_t kMaxTextLine = 2029;
constexpr std::size_t kMaxLineBody = 4088;
// Texts and their 5-byte forms agree within the form's rounding (32-bit mantissa).
constexpr double kSameValue = 1e-8;
constexpr int kAllDigits = 12;  // enough for a 32-bit mantissa

// Half of a block graphic by its top and bottom quarter: none, top, bottom, both.
constexpr char kHalves[] = {' ', '\'', '.', ':'};

enum class Mode : uint8_t { kPlain, kString, kRem };

std::string Text;        // the line being listed
Mode Context;            // where in the line the next byte stands
bool Cosmetic = false;   // Text ends with a blank of the listing's own
bool Separate = false;   // the last token needs a blank before a letter
bool AfterBin = false;   // the last thing listed is BIN: the number behind it is binary
bool AfterNumber = false;  // the last thing listed is a number's text
long LastLine = -1;        // number of the line listed before, -1 before the first

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool LastIsLetter() { return !Text.empty() && IsLetter(static_cast<unsigned char>(Text.back())); }

void Note(int level, int number, unsigned line, const char* name, const char* a, const char* b = nullptr) {
  std::fflush(stdout);
  if (b)
    diag::Say(level, number, EStat[level], "MakeCat", line, name, a, b);
  else
    diag::Say(level, number, EStat[level], "MakeCat", line, name, a);
}

void Escape(std::string& out, uint8_t c) {
  std::array<char, kEscapeSize> form{};
  std::snprintf(form.data(), form.size(), "\\{0x%02X}", c);
  out += form.data();
}

// Plain text the listing writes itself: no blank of its own behind it.
void Emit(const std::string& s) {
  Text += s;
  Cosmetic = Separate = AfterBin = AfterNumber = false;
}

void EmitEscape(uint8_t c) {
  Escape(Text, c);
  Cosmetic = Separate = AfterBin = AfterNumber = false;
}

void EmitBlank() {
  Text += ' ';
  Cosmetic = true;
}

bool SameLetters(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// zmakebas would read a keyword in the plain text ahead of b[i]: a spelling
// that starts here and is not followed by a letter. (The caller knows that no
// letter stands before it.)
bool KeywordAhead(const uint8_t* b, std::size_t end, std::size_t i) {
  std::array<char, kLookahead + 1> ahead{};
  std::size_t n = 0;
  for (; n < kLookahead && i + n < end; ++n) {
    const uint8_t c = b[i + n];
    if (c <= kFirstPrintable || c >= kCopyright || c == '"' || c == '\\') break;
    ahead[n] = static_cast<char>(c);
  }
  auto matches = [&](const char* word) {
    const std::size_t len = std::strlen(word);
    if (std::strchr(word, ' ') || len > n || !SameLetters(word, ahead.data(), len)) return false;
    return !IsLetter(ahead[len]);
  };
  for (const char* word : kTokenTexts)
    if (IsLetter(word[0]) && matches(word)) return true;
  for (const Spelling& other : kOtherSpellings)
    if (matches(other.text)) return true;
  return false;
}

// A blank before TO after a bare "GO", or before FN after a bare "DEF", would
// make zmakebas read GO TO or DEF FN: the word's first letter is escaped.
void GuardTwoWordToken(uint8_t token) {
  const char* word = token == kTokTo ? "GO" : token == kTokFn ? "DEF" : nullptr;
  if (!word) return;
  const std::size_t len = std::strlen(word);
  if (Text.size() < len || !SameLetters(Text.c_str() + Text.size() - len, word, len)) return;
  const std::size_t at = Text.size() - len;
  if (at > 0 && IsLetter(static_cast<unsigned char>(Text[at - 1]))) return;
  std::string escaped;
  Escape(escaped, static_cast<uint8_t>(Text[at]));
  Text.replace(at, 1, escaped);
}

// A token spelled as the Spectrum lists it, with the blanks zmakebas needs
// to find it again.
void Token(uint8_t c) {
  if (c == kTokValStr) return EmitEscape(c);
  const bool spectrum128 = c < kFirstToken;  // SPECTRUM and PLAY, keywords like the commands
  const char* word = kTokenTexts[c - kFirstTokenByte];
  const bool letter = IsLetter(word[0]);
  const bool keyword = c >= kFirstKeyword || spectrum128;
  if (letter && !Text.empty() && Text.back() != ' ' && (keyword || LastIsLetter() || Separate)) {
    GuardTwoWordToken(c);
    EmitBlank();
  }
  Emit(word);
  const char last = word[std::strlen(word) - 1];
  if ((IsLetter(last) || last == '$') && (c >= kFirstTrailedToken || spectrum128)) EmitBlank();
  // zmakebas takes no keyword that a letter follows ("OPEN #e", "PIa").
  Separate = letter && !Cosmetic;
  AfterBin = c == kTokBin;
  if (c == kTokRem) Context = Mode::kRem;
}

// Characters of a number as zmakebas reads one: digits with at most one
// point, then an exponent when digits follow its sign.
std::size_t NumberLength(const uint8_t* b, std::size_t avail) {
  std::size_t n = 0;
  std::size_t digits = 0;
  while (n < avail && IsDigit(b[n])) ++n, ++digits;
  if (n < avail && b[n] == '.') {
    ++n;
    while (n < avail && IsDigit(b[n])) ++n, ++digits;
  }
  if (digits == 0) return 0;
  if (n < avail && (b[n] == 'e' || b[n] == 'E')) {
    std::size_t e = n + 1;
    if (e < avail && (b[e] == '+' || b[e] == '-')) ++e;
    if (e < avail && IsDigit(b[e])) {
      while (e < avail && IsDigit(b[e])) ++e;
      n = e;
    }
  }
  return n;
}

double TextValue(const std::string& text, bool binary) {
  return binary ? static_cast<double>(std::strtoul(text.c_str(), nullptr, 2)) : std::strtod(text.c_str(), nullptr);
}

// A digit or point where zmakebas starts a number. With its 5-byte form
// behind it the number is listed as written and the form checked against
// it; without one the character is escaped, so that zmakebas adds no form.
std::size_t Number(const uint8_t* b, std::size_t end, std::size_t i, unsigned line, const char* name) {
  const std::size_t n = NumberLength(b + i, end - i);
  if (n == 0 || i + n + 1 + kNumberForm > end || b[i + n] != kNumberMark) {
    EmitEscape(b[i]);
    return i + 1;
  }
  const std::string text(reinterpret_cast<const char*>(b + i), n);
  const double written = TextValue(text, AfterBin);
  const double stored = NumberValue(b + i + n + 1);
  Emit(text);
  AfterNumber = true;
  // zmakebas (and put) write the form of the text: any other form, even one
  // a Spectrum's own rounding made (7F 7F FF FF FF for .5), would not come back.
  NumberForm form;
  const bool same = FormOf(written, form) && std::memcmp(form.data(), b + i + n + 1, kNumberForm) == 0;
  if (!same) {
    std::string shown = NumberText(stored);
    // Within the listing's ten digits the two agree: the stored value with all of its digits.
    if (std::isfinite(written) && std::fabs(written - stored) <= kSameValue * std::fabs(written))
      shown = NumberText(stored, kAllDigits);
    Note(kWarn, kMsgNumberDiffers, line, name, text.c_str(), shown.c_str());
  }
  return i + n + 1 + kNumberForm;
}

// One byte outside strings and REM, and what belongs to it.
std::size_t Plain(const uint8_t* b, std::size_t end, std::size_t i, unsigned line, const char* name) {
  const uint8_t c = b[i];
  // zmakebas would read on into the number just listed: a blank ends it.
  // After a 0, an x would make it 0x, a hexadecimal number to zmakebas.
  const bool hex = (c == 'x' || c == 'X') && Text.back() == '0' &&
                   !(Text.size() > 1 && (IsDigit(Text[Text.size() - 2]) || Text[Text.size() - 2] == '.'));
  if (AfterNumber && (IsDigit(c) || c == '.' || c == 'e' || c == 'E' || hex)) EmitBlank();
  if (c >= kFirstToken || c == kTokSpectrum || c == kTokPlay) {
    Token(c);
    return i + 1;
  }
  if (c == kNumberMark || (c >= kFirstControl && c <= kLastControl)) {
    // A 5-byte form with no text, or a colour control and its parameters: as bytes.
    const std::size_t n = 1 + (c == kNumberMark ? kNumberForm : c >= kAtControl ? kAtParams : kColourParams);
    const std::size_t stop = i + n < end ? i + n : end;
    for (; i < stop; ++i) EmitEscape(b[i]);
    return i;
  }
  // zmakebas looks for numbers once the keywords are tokens: a token's last letter does not count.
  if ((IsDigit(c) || c == '.') && (!LastIsLetter() || Separate)) return Number(b, end, i, line, name);
  if (c == '"') Context = Mode::kString;
  if (IsLetter(c) && Separate) EmitBlank();
  const bool keyword = IsLetter(c) && !LastIsLetter() && KeywordAhead(b, end, i);
  const bool operatorEnd = !Text.empty() && ((Text.back() == '<' && (c == '>' || c == '=')) ||
                                             (Text.back() == '>' && c == '='));
  // A UDG's letter escape would take part in zmakebas' keyword search: \oR reads as OR.
  const bool udg = c >= kFirstUdg && c < kFirstToken;
  if (c <= kFirstPrintable || keyword || operatorEnd || udg) {
    EmitEscape(c);
  } else {
    std::string s;
    AppendLiteral(s, c, i + 1 == end);
    Emit(s);
  }
  return i + 1;
}

std::size_t Step(const uint8_t* b, std::size_t end, std::size_t i, unsigned line, const char* name) {
  if (Context == Mode::kPlain) return Plain(b, end, i, line, name);
  if (Context == Mode::kString && b[i] == '"') Context = Mode::kPlain;
  std::string s;
  AppendLiteral(s, b[i], i + 1 == end);
  Emit(s);
  return i + 1;
}

const char* Obstacle(unsigned number, std::size_t size, bool ended, bool cut) {
  if (number > kMaxLineNumber) return "is numbered above 9999";
  if (static_cast<long>(number) <= LastLine) return "is not numbered above the line before it";
  if (cut) return "runs past the end of the program";
  if (!ended) return "does not end with ENTER (0Dh)";
  if (size > kMaxLineBody || Text.size() > kMaxTextLine) return "is too long";
  return nullptr;
}

void ListLine(unsigned number, const uint8_t* body, std::size_t size, bool cut, const char* name) {
  Text = std::to_string(number);
  EmitBlank();
  Context = Mode::kPlain;
  Separate = AfterBin = AfterNumber = false;
  const bool ended = size > 0 && body[size - 1] == kLineEnd;
  const std::size_t end = ended ? size - 1 : size;
  for (std::size_t i = 0; i < end;) i = Step(body, end, i, number, name);
  if (Cosmetic) Text.pop_back();
  Put(Text + '\n');
  if (const char* why = Obstacle(number, size, ended, cut)) Note(kWarn, kMsgNotZmakebas, number, name, why);
  LastLine = number;
}

}  // namespace

void Put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void AppendLiteral(std::string& out, uint8_t c, bool last) {
  if (c == '\\') {
    // A backslash at the end of a line would join the next line to it.
    if (last)
      Escape(out, c);
    else
      out += "\\\\";
  } else if (c > kFirstPrintable - 1 && c < kCopyright) {
    out += static_cast<char>(c);
  } else if (c == kCopyright) {
    out += "\\*";
  } else if (c >= kFirstGraphic && c < kFirstUdg) {
    out += '\\';
    out += kHalves[(c >> 1 & 1) | (c >> 2 & 2)];  // left half: bits 1 (top) and 3 (bottom)
    out += kHalves[(c & 1) | (c >> 1 & 2)];       // right half: bits 0 and 2
  } else if (c >= kFirstUdg && c < kFirstToken) {
    out += '\\';
    out += static_cast<char>('a' + (c - kFirstUdg));
  } else {
    Escape(out, c);
  }
}

double NumberValue(const uint8_t* form) {
  if (form[0] == 0) {
    const double v = form[2] | form[3] << 8;
    return form[1] == kSmallIntSign ? v - kSmallIntRange : v;
  }
  const uint32_t mantissa = static_cast<uint32_t>((form[1] | kMantissaSign) << 24 | form[2] << 16 | form[3] << 8 | form[4]);
  const double v = std::ldexp(static_cast<double>(mantissa), form[0] - kExponentBias - kMantissaBits);
  return (form[1] & kMantissaSign) ? -v : v;
}

std::string NumberText(double value, int digits) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.*g", digits, value);
  return text.data();
}

void ListProgram(const uint8_t* program, std::size_t length, const char* name) {
  LastLine = -1;
  std::size_t at = 0;
  while (at + kLineHead <= length) {
    const unsigned number = program[at] << 8 | program[at + 1];
    std::size_t size = program[at + 2] | program[at + 3] << 8;
    at += kLineHead;
    const bool cut = size > length - at;
    if (cut) size = length - at;
    ListLine(number, program + at, size, cut, name);
    at += size;
  }
  if (at == length) return;
  std::string bytes = "#";
  for (; at < length; ++at) {
    std::array<char, 4> hex{};
    std::snprintf(hex.data(), hex.size(), " %02X", program[at]);
    bytes += hex.data();
  }
  Put(bytes + '\n');
  std::fflush(stdout);
  diag::Say(kWarn, kMsgStrayBytes, EStat[kWarn], "MakeCat", name, static_cast<unsigned>((bytes.size() - 1) / 3));
}

}  // namespace views
