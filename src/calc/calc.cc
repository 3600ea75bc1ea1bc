#include "calc/calc.h"

#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/sources.h"
#include "diag/messages.h"
#include "util/lines.h"

namespace calc {

namespace {

// Every value is a signed 32-bit number kept in a long. Arithmetic runs on
// the unsigned 32-bit pattern, so overflow wraps instead of being undefined.
std::array<long, kStackSize> Stack;
unsigned ToS = 0;
std::array<long, kVarCount> Vars{};
unsigned CalcErr = 0;

constexpr char kBlank = ' ';
constexpr unsigned kShiftMask = 0xFF;  // a shift count is the low 8 bits of top
constexpr unsigned kWordBits = 32;
constexpr int kRadix = 10;

uint32_t Bits(long v) { return static_cast<uint32_t>(v); }
long Value(uint32_t bits) { return static_cast<int32_t>(bits); }

void push(long val) {
  if (ToS < kStackSize)
    Stack[ToS++] = val;
  else
    CalcErr = 1;
}

void pop(long* val) {
  if (ToS > 0)
    *val = Stack[--ToS];
  else
    CalcErr = 1;
}

// Top and the value below it; false (with CalcErr set) when they are not there.
bool PopTwo(long* next, long* top) {
  pop(top);
  pop(next);
  return CalcErr == 0;
}

bool PopOne(long* top) {
  pop(top);
  return CalcErr == 0;
}

long ReadNumber(const char* digits) {
  uint32_t v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*digits)); ++digits)
    v = v * kRadix + static_cast<uint32_t>(*digits - '0');
  return Value(v);
}

long ShiftLeft(long v, long count) {
  uint32_t n = Bits(count) & kShiftMask;
  return n >= kWordBits ? 0 : Value(Bits(v) << n);
}

// Arithmetic shift written out on the bit pattern: the sign bit is copied in.
long ShiftRight(long v, long count) {
  uint32_t n = Bits(count) & kShiftMask;
  bool negative = v < 0;
  if (n >= kWordBits) return negative ? -1 : 0;
  return negative ? Value(~(~Bits(v) >> n)) : Value(Bits(v) >> n);
}

void Divide(long next, long top, bool remainder) {
  if (top == 0) {
    CalcErr = 1;
    return;
  }
  if (top == -1) {  // the smallest value over -1 would overflow: wrap instead
    push(remainder ? 0 : Value(0u - Bits(next)));
    return;
  }
  push(remainder ? next % top : next / top);
}

void Store(long next, long top) {
  if (top < 0 || top >= static_cast<long>(kVarCount))
    CalcErr = 1;
  else
    Vars[static_cast<std::size_t>(top)] = next;
}

void Fetch(long top) {
  if (top < 0 || top >= static_cast<long>(kVarCount))
    CalcErr = 1;
  else
    push(Vars[static_cast<std::size_t>(top)]);
}

// Operators that take next and top.
void Binary(char op) {
  long next = 0;
  long top = 0;
  if (!PopTwo(&next, &top)) return;
  switch (op) {
    case '-': push(Value(Bits(next) - Bits(top))); break;
    case '+': push(Value(Bits(next) + Bits(top))); break;
    case '*': push(Value(Bits(next) * Bits(top))); break;
    case '/': Divide(next, top, false); break;
    case '%': Divide(next, top, true); break;
    case '&': push(next & top); break;
    case '|': push(next | top); break;
    case '^': push(next ^ top); break;
    case '<': push(ShiftLeft(next, top)); break;
    case '>': push(ShiftRight(next, top)); break;
    case 'l': push(next < top ? next : top); break;
    case 'm': push(next > top ? next : top); break;
    case 's': push(top); push(next); break;
    case 'o': push(next); push(top); push(next); break;
    case '!': Store(next, top); break;
    default: CalcErr = 1; break;
  }
}

// Operators that take top alone.
void Unary(char op) {
  long top = 0;
  if (!PopOne(&top)) return;
  switch (op) {
    case '~': push(Value(~Bits(top))); break;
    case 'n': push(Value(0u - Bits(top))); break;
    case 'a': push(top < 0 ? Value(0u - Bits(top)) : top); break;
    case 'c': push(top); push(top); break;
    case 'd': break;
    case '@': Fetch(top); break;
    default: CalcErr = 1; break;
  }
}

constexpr const char* kBinaryOps = "-+*/%&|^<>lmso!";
constexpr const char* kUnaryOps = "~nacd@";

void Token(const char* tok) {
  char first = tok[0];
  if (std::isdigit(static_cast<unsigned char>(first))) {
    push(ReadNumber(tok));
  } else if (first == '-' && std::isdigit(static_cast<unsigned char>(tok[1]))) {
    push(Value(0u - Bits(ReadNumber(tok + 1))));
  } else if (std::strchr(kBinaryOps, first) != nullptr) {
    Binary(first);
  } else if (std::strchr(kUnaryOps, first) != nullptr) {
    Unary(first);
  } else {
    CalcErr = 1;
  }
}

// Next blank-separated token of *cursor, terminated in place; null at the end.
char* NextToken(char** cursor) {
  char* p = *cursor;
  while (*p == kBlank) ++p;
  if (*p == '\0') return nullptr;
  char* tok = p;
  while (*p != '\0' && *p != kBlank) ++p;
  if (*p == kBlank) *p++ = '\0';
  *cursor = p;
  return tok;
}

// dc ends on a non-empty line that begins the word "quit", in any case.
bool IsQuit(const char* line) {
  constexpr const char* kQuit = "quit";
  std::size_t len = std::strlen(line);
  if (len == 0 || len > std::strlen(kQuit)) return false;
  for (std::size_t i = 0; i < len; ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != kQuit[i]) return false;
  return true;
}


}  // namespace

long strcalc(char* expression, unsigned NoVars, ...) {
  CalcErr = 0;
  ToS = 0;
  va_list ap;
  va_start(ap, NoVars);
  for (unsigned i = 0; i < NoVars; ++i) {
    long v = va_arg(ap, long);
    if (i < kVarCount) Vars[i] = Value(Bits(v));
  }
  va_end(ap);

  char* cursor = expression;
  char* tok = nullptr;
  while (CalcErr == 0 && (tok = NextToken(&cursor)) != nullptr) Token(tok);

  long result = 0;
  pop(&result);
  return CalcErr != 0 ? kCalcError : result;
}

void MakeCalc() {
  diag::Trace("MakeCalc", "NONE\n");
  long last = 0;
  for (;;) {
    util::Line kind = util::ReadLine(config::LineBuf.data(), config::kLineSize, stdin);
    if (kind == util::Line::kEnd) return;
    if (kind == util::Line::kText && IsQuit(config::LineBuf.data())) return;
    last = kind == util::Line::kTooLong ? kCalcError : strcalc(config::LineBuf.data(), 1, last);
    std::printf("%ld\n", last);
  }
}

}  // namespace calc
