#include "calc/calc.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr long kErr = calc::kCalcError;
constexpr long kMin = -2147483647L - 1;
constexpr long kMax = 2147483647L;

// One evaluation as dc makes it: the previous result becomes variable 0.
long Eval(const std::string& line, long prev = 0) {
  std::string text = line;
  return calc::strcalc(text.data(), 1, prev);
}

struct LineCase {
  const char* line;
  long prev;  // the result of the line before, variable 0
  long want;
};

TEST(StrcalcTest, ExampleLines) {
  constexpr LineCase kCases[] = {
      {"1 2 +", 0, 3},
      {"10 3 -", 0, 7},
      {"2 3 4 * +", 0, 14},
      {"-7 2 /", 0, -3},
      {"-7 2 %", 0, -1},
      {"7 -2 %", 0, 1},
      {"5 0 /", 0, kErr},
      {"", 0, kErr},
      {"1 +", 0, kErr},
      {"1 2 3", 0, 3},
      {"2147483647 1 +", 0, kMin},
      {"42 3 !", 0, kErr},  // the store leaves the stack empty
      {"42 16 !", 0, kErr},
      {"0 @ 2 *", 5, 10},
      {"5 c *", 0, 25},
      {"1 2 s -", 0, 1},
      {"1 2 o", 0, 1},
      {"1 2 d", 0, 1},
      {"3 8 l", 0, 3},
      {"3 8 m", 0, 8},
      {"-5 a", 0, 5},
      {"5 n", 0, -5},
      {"0 ~", 0, -1},
      {"1 4 <", 0, 16},
      {"-8 1 >", 0, -4},
      {"5 3 -x", 0, 2},
      {"12abc", 0, 12},
      {"1 2 sum -", 0, 1},  // 'sum' exchanges
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33",
       0, kErr},
      {"quitx", 0, kErr},
      {" q", 0, kErr},
  };
  for (const auto& c : kCases) EXPECT_EQ(Eval(c.line, c.prev), c.want) << "'" << c.line << "'";
}

TEST(StrcalcTest, OperatorsAndTokens) {
  constexpr LineCase kCases[] = {
      // tokens: blanks only separate, runs count as one, first character decides
      {"  1    2   +  ", 0, 3},
      {"1\t2 +", 0, kErr},  // "1\t2" reads as 1, then + lacks an operand
      {"6 3 /ignored", 0, 2},
      {"+5", 0, kErr},      // addition, not a number
      {"-", 0, kErr},
      {"--5", 0, kErr},     // subtraction without operands
      {"-5x 2 *", 0, -10},
      {"x", 0, kErr},
      {"1 2 x 3", 0, kErr},  // an unknown token stops the evaluation
      // the other binary operators
      {"12 10 &", 0, 8},
      {"12 10 |", 0, 14},
      {"12 10 ^", 0, 6},
      {"3 -2 *", 0, -6},
      {"1 2 3 o", 0, 2},
      {"-3 8 l", 0, -3},
      {"-3 -8 m", 0, -3},
      {"-7 -2 /", 0, 3},
      {"7 -2 /", 0, -3},
      {"-7 -2 %", 0, -1},
      {"5 0 %", 0, kErr},
      // wrap-around and the smallest value
      {"4294967297", 0, 1},
      {"2147483648", 0, kMin},
      {"-2147483648", 0, kMin},
      {"-2147483649", 0, kMax},
      {"-2147483648 1 -", 0, kMax},
      {"65536 65536 *", 0, 0},
      {"65537 65537 *", 0, 131073},
      {"-2147483648 -1 /", 0, kMin},
      {"-2147483648 -1 %", 0, 0},
      {"-2147483648 n", 0, kMin},
      {"-2147483648 a", 0, kMin},
      {"2147483647 ~", 0, kMin},
      // shifts: count is the low 8 bits of top; 32 or more shifts everything out
      {"1 31 <", 0, kMin},
      {"1 32 <", 0, 0},
      {"1 255 <", 0, 0},
      {"1 257 <", 0, 2},
      {"1 -1 <", 0, 0},
      {"-1 31 >", 0, -1},
      {"-1 32 >", 0, -1},
      {"-8 200 >", 0, -1},
      {"8 200 >", 0, 0},
      {"-2147483648 4 >", 0, -134217728},
      {"2147483647 30 >", 0, 1},
      // stack limits
      {"5 c", 0, 5},
      {"d", 0, kErr},
      {"1 s", 0, kErr},
      {"1 o", 0, kErr},
      {"5 d", 0, kErr},  // nothing left to return
      // variables: range and variable 0 from the caller
      {"0 @", -9, -9},
      {"-1 @", 0, kErr},
      {"16 @", 0, kErr},
      {"@", 0, kErr},
      {"1 -1 !", 0, kErr},
  };
  for (const auto& c : kCases) EXPECT_EQ(Eval(c.line, c.prev), c.want) << "'" << c.line << "'";
}

TEST(StrcalcTest, StackHoldsExactly32) {
  std::string line;
  for (int i = 1; i <= 32; ++i) line += std::to_string(i) + " ";
  EXPECT_EQ(Eval(line), 32);
  EXPECT_EQ(Eval(line + "c"), kErr);  // a copy would be the 33rd value
  EXPECT_EQ(Eval(line + "+"), 63);
}

TEST(StrcalcTest, EachEvaluationStartsWithEmptyStackAndClearError) {
  EXPECT_EQ(Eval("1 2 3 x"), kErr);
  EXPECT_EQ(Eval("+"), kErr);  // nothing left over from the line before
  EXPECT_EQ(Eval("4"), 4);
}

TEST(StrcalcTest, VariablesPersistAcrossEvaluations) {
  EXPECT_EQ(Eval("42 3 !"), kErr);
  EXPECT_EQ(Eval("3 @"), 42);
  EXPECT_EQ(Eval("3 @ 1 +"), 43);
  EXPECT_EQ(Eval("7 15 ! 15 @ 3 @ +"), 49);
  EXPECT_EQ(Eval("42 16 ! 3 @"), kErr);  // the error stops the line
  EXPECT_EQ(Eval("3 @"), 42);
  // A store into variable 0 lasts only until the next evaluation sets it.
  EXPECT_EQ(Eval("9 0 ! 0 @", 1), 9);
  EXPECT_EQ(Eval("0 @", 2), 2);
}

TEST(StrcalcTest, ExtraArgumentsFillVariablesFromZero) {
  char set[] = "1 @ 2 @ +";
  EXPECT_EQ(calc::strcalc(set, 3, 0L, 100L, 20L), 120);
  // Without arguments every variable keeps its value.
  char keep[] = "0 @ 1 @ 2 @ + +";
  EXPECT_EQ(calc::strcalc(keep, 0), 120);
  // Only the first 16 arguments are used.
  char last[] = "15 @";
  EXPECT_EQ(calc::strcalc(last, 17, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L,
                          15L, 16L),
            15);
  // Arguments are 32-bit values: wider bits wrap away.
  char wide[] = "0 @";
  EXPECT_EQ(calc::strcalc(wide, 1, 0x100000005L), 5);
}

TEST(StrcalcTest, CutsTheExpressionAtBlanks) {
  char text[] = "1 2 +";
  EXPECT_EQ(calc::strcalc(text, 0), 3);
  EXPECT_STREQ(text, "1");
  EXPECT_STREQ(text + 2, "2");
}

// ---- MakeCalc -------------------------------------------------------------------

// Runs dc on the given standard input and returns what it printed.
std::string RunDc(const std::string& input) {
  std::string templ = ::testing::TempDir() + "vemo_dc_XXXXXX";
  int fd = mkstemp(templ.data());
  EXPECT_GE(fd, 0);
  if (fd < 0) return "";
  EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  lseek(fd, 0, SEEK_SET);
  int saved = dup(STDIN_FILENO);
  dup2(fd, STDIN_FILENO);
  close(fd);
  clearerr(stdin);
  ::testing::internal::CaptureStdout();
  calc::MakeCalc();
  std::string out = ::testing::internal::GetCapturedStdout();
  std::fflush(stdin);  // drop anything read ahead after a quit
  dup2(saved, STDIN_FILENO);
  close(saved);
  clearerr(stdin);
  unlink(templ.c_str());
  return out;
}

TEST(MakeCalcTest, EndsOnQuitPrefixOrEndOfInput) {
  struct Case {
    std::string input;
    std::string want;
  };
  const Case kCases[] = {
      {"1 2 +\nq\n", "3\n"},
      {"1 2 +\nQu\n", "3\n"},
      {"1 2 +\nQUIT\n", "3\n"},
      {"qUiT\n", ""},
      {"quitx\n q\nquit\n", "-2147483648\n-2147483648\n"},
      {"\nq\n", "-2147483648\n"},  // an empty line is evaluated: error
      {"1 2 +\n4 5 *\n", "3\n20\n"},
      {"7", "7\n"},  // last line without a newline
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(RunDc(c.input), c.want) << c.input;
}

TEST(MakeCalcTest, LastResultBecomesVariableZero) {
  EXPECT_EQ(RunDc("5\n0 @ 2 *\n0 @ 1 +\nx\n0 @\nq\n"),
            "5\n10\n11\n-2147483648\n-2147483648\n");
  // A new dc starts again from 0; stored variables stay.
  EXPECT_EQ(RunDc("42 3 !\n3 @\nq\n"), "-2147483648\n42\n");
  EXPECT_EQ(RunDc("0 @\n3 @\nq\n"), "0\n42\n");
}

TEST(MakeCalcTest, OverlongLineIsDiscardedAsError) {
  // 255 characters still fit the line buffer; 256 do not.
  std::string fits(253, ' ');
  fits = "1" + fits + "2";
  ASSERT_EQ(fits.size(), 255u);
  std::string over = fits + "3";
  EXPECT_EQ(RunDc(fits + "\n0 @ 1 +\n"), "2\n3\n");
  EXPECT_EQ(RunDc(fits), "2\n");
  EXPECT_EQ(RunDc(over + "\n0 @\n"), "-2147483648\n-2147483648\n");
  EXPECT_EQ(RunDc("4\n" + over + std::string(600, '9') + "\n5\n"), "4\n-2147483648\n5\n");
  EXPECT_EQ(RunDc(over), "-2147483648\n");
}

}  // namespace
