// Program bytes and their listings that the tests of cat and of the
// tokeniser share: programs that cat lists as text zmakebas (and the
// tokeniser) turn back into the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "extract_helpers.h"

namespace basickit {

using cpkit::Cat;
using cpkit::Text;
using kit::Bytes;

// Marks the start of the hidden number form that follows a number's text.
constexpr uint8_t kNumberMark = 0x0E;
// Ends every program line; Line appends it.
constexpr uint8_t kEnter = 0x0D;

// Tokens the fixtures use.
enum Tok : uint8_t {
  // Only the byte values matter: the program bodies splice them in with Cat next to plain text.
  kSpectrum = 0xA3, kPlay = 0xA4, kRnd = 0xA5, kInkey = 0xA6, kPi = 0xA7, kValStr = 0xAE, kVal = 0xB0, kBin = 0xC4, kNotEq = 0xC9, kThen = 0xCB, kTo = 0xCC,
  kStep = 0xCD, kOpen = 0xD3, kBorder = 0xE7, kRem = 0xEA, kFor = 0xEB, kGoTo = 0xEC, kLet = 0xF1, kNext = 0xF3,
  kPrint = 0xF5, kRandomize = 0xF9, kIf = 0xFA,
};

// A number as typed, then its hidden 5-byte form.
inline Bytes Num(const std::string& text, const Bytes& form) { return Cat({Text(text), {kNumberMark}, form}); }
// The 5-byte form of a whole number up to 65535 is two zero bytes, the value low byte first, then
// a zero; e.g. 1500 = 05DCh gives 00 00 DC 05 00. Larger values lose their upper bits.
inline Bytes Int(unsigned v) { return {0, 0, static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8), 0}; }
// Digits as typed plus the hidden form, e.g. N(5) is '5', 0Eh, 00 00 05 00 00.
inline Bytes N(unsigned v) { return Num(std::to_string(v), Int(v)); }

// One program line: number high byte first, length, body, ENTER.
inline Bytes Line(unsigned number, const Bytes& body) {
  // ENTER is appended to the body before its size is taken, so the length counts it; e.g. Line(10,
  // {kLet}) is 00 0A, Word(2), F1 0D.
  Bytes b = body;
  b.push_back(kEnter);
  return Cat({{static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number & 0xFF)},
              cpkit::Word(static_cast<unsigned>(b.size())), b});
}

// One fixture: a name for failure traces, the program bytes, and the listing text cat prints below
// its header.
struct ListCase {
  const char* what;
  Bytes program;
  std::string lines;  // the listing after its header line
};

// Programs whose listing zmakebas makes into the same bytes.
inline std::vector<ListCase> ExpressibleCases() {
  // Bytes that cat cannot give as plain text appear in the listings as \{0xNN} escapes. These
  // cover a token inside a string or REM, a letter or digit zmakebas would join to a keyword or
  // number, a blank it would drop, and colour control bytes. A number mark with no typed text
  // before it is escaped byte by byte along with its five bytes.
  return {
      {"keywords with the blanks the Spectrum lists",
       Cat({Line(10, Cat({{kLet}, Text("a="), N(5)})),
            Line(20, Cat({{kBorder}, N(1), Text(":"), {kPrint}, Text("\"VEMO\";a")})),
            Line(30, Cat({{kIf}, Text("a"), {kNotEq}, N(5), {kThen, kGoTo}, N(10)})),
            Line(40, Cat({{kPrint, kRnd}, Text("*"), {kPi}, Text(","), {kInkey}})),
            Line(50, Cat({{kFor}, Text("i="), N(1), {kTo}, N(10), {kStep}, N(2), Text(":"), {kNext}, Text("i")}))}),
       "10 LET a=5\n"
       "20 BORDER 1: PRINT \"VEMO\";a\n"
       "30 IF a<>5 THEN GO TO 10\n"
       "40 PRINT RND*PI,INKEY$\n"
       "50 FOR i=1 TO 10 STEP 2: NEXT i\n"},
      {"numbers as written, binary ones too",
       Line(10, Cat({{kPrint}, Num("1.5e3", Int(1500)), Text(";"), Num(".5", {0x80, 0, 0, 0, 0}), Text(";"), {kBin},
                     Num("101", Int(5))})),
       "10 PRINT 1.5e3;.5;BIN 101\n"},
      {"strings and REM: token bytes, graphics, UDG, pound, copyright, backslashes",
       Cat({Line(10, Cat({{kPrint}, Text("\"a\\b \"\"q\"\"\"")})),
            Line(20, Cat({{kPrint}, Text("\""), {kPrint}, Text("`"), {0x7F, 0x8B, 0x80, 0x90, 0xA4}, Text("\"")})),
            Line(30, Cat({{kRem}, Text(" x"), {kPrint}, Text("\\")}))}),
       "10 PRINT \"a\\\\b \"\"q\"\"\"\n"
       "20 PRINT \"\\{0xF5}`\\*\\:'\\  \\a\\u\"\n"
       "30 REM  x\\{0xF5}\\{0x5C}\n"},
      {"letters zmakebas would take for keywords, blanks it would drop",
       Cat({Line(10, Cat({{kLet}, Text("at="), N(1)})),
            Line(20, Cat({{kFor}, Text("i=go"), {kTo}, N(3)})),
            Line(30, Cat({{kLet}, Text("tot=a<>b")})),
            Line(40, Cat({{kPrint}, Text("a b;a12")}))}),
       "10 LET \\{0x61}t=1\n"
       "20 FOR i=\\{0x67}o TO 3\n"
       "30 LET tot=a<\\{0x3E}b\n"
       "40 PRINT a\\{0x20}b;a1\\{0x32}\n"},
      {"zmakebas' own reading: numbers side by side, VAL$, OPEN # before a letter, a digit behind PI, a UDG",
       Cat({Line(10, Cat({{kPrint}, N(0), N(1), Num("1e3", Int(1000))})),
            Line(20, Cat({{kPrint, kValStr}, Text("a$")})),
            Line(30, Cat({{kOpen}, Text("e")})),
            Line(40, Cat({{kPrint, kPi}, Text("9")})),
            Line(50, Cat({{kPrint, 0x9E}, Text("R")})),
            Line(60, Cat({{kOpen, kVal}, Text("G")}))}),
       "10 PRINT 0 1 1e3\n"
       "20 PRINT \\{0xAE}a$\n"
       "30 OPEN # e\n"
       "40 PRINT PI\\{0x39}\n"
       "50 PRINT \\{0x9E}R\n"
       "60 OPEN # VAL G\n"},
      {"the 128's keywords", Line(10, Cat({{kPlay}, Text("\"a\":"), {kSpectrum}})), "10 PLAY \"a\": SPECTRUM\n"},
      {"colour controls and a number with no text",
       Cat({Line(10, Cat({{0x10, 0x02, kPrint}, N(1)})),
            Line(20, Cat({{kLet}, Text("a="), {kNumberMark}, Int(7)}))}),
       "10 \\{0x10}\\{0x02} PRINT 1\n"
       "20 LET a=\\{0x0E}\\{0x00}\\{0x00}\\{0x07}\\{0x00}\\{0x00}\n"},
  };
}

}  // namespace basickit
