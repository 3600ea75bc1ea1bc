// The desk calculator as a user drives it: lines on stdin, values on stdout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spine_helpers.h"

namespace {

constexpr const char* kErr = "-2147483648";  // the error value
constexpr int kLineBufCapacity = 255;        // characters a line may hold

struct Step {
  std::string line;
  std::string printed;
};

kit::Run RunDc(const std::string& input, const std::vector<std::string>& args = {"dc"}) {
  kit::RunOptions opt;
  opt.cwd = kit::ScratchDir();
  opt.input = input;
  return kit::RunVemo(args, opt);
}

// Every step is one line of one dc session: variables and the last result
// carry over from step to step.
const std::vector<Step>& Script() {
  static const std::vector<Step> kSteps = {
      {"1 2 +", "3"},
      {"10 3 -", "7"},
      {"2 3 4 * +", "14"},
      {"-7 2 /", "-3"},
      {"-7 2 %", "-1"},
      {"7 -2 %", "1"},
      {"5 0 /", kErr},
      {"5 0 %", kErr},
      {"", kErr},  // empty line: nothing on the stack
      {"1 +", kErr},
      {"1 2 3", "3"},  // values below the top are dropped
      {"2147483647 1 +", kErr},  // wraps; not an error
      {"2147483647 1 + 1 +", "-2147483647"},
      {"4294967297", "1"},  // number reading wraps too
      {"42 3 !", kErr},     // the store leaves the stack empty
      {"3 @", "42"},
      {"42 16 !", kErr},
      {"16 @", kErr},
      {"-1 @", kErr},
      {"5", "5"},
      {"0 @ 2 *", "10"},  // variable 0 is the last result
      {"99 0 ! 1", "1"},
      {"0 @", "1"},  // variable 0 set again from the last line's result
      {"5 c *", "25"},
      {"1 2 s -", "1"},
      {"1 2 o", "1"},
      {"1 2 o + +", "4"},
      {"1 2 d", "1"},
      {"3 8 l", "3"},
      {"3 8 m", "8"},
      {"-5 a", "5"},
      {"5 n", "-5"},
      {"0 ~", "-1"},
      {"1 4 <", "16"},
      {"-8 1 >", "-4"},
      {"12 10 &", "8"},
      {"12 10 |", "14"},
      {"12 10 ^", "6"},
      {"5 3 -x", "2"},  // '-' with no digit behind subtracts
      {"12abc", "12"},
      {"1 2 sum -", "1"},    // 'sum' is the exchange
      {"3 4 +5", "7"},       // '+5' adds, it is no number
      {"  1   2   -  ", "-1"},
      {"1\t2 +", kErr},  // a tab does not separate
      {"1 2 ? 3", kErr},
      {"-2147483648 -1 / 1 +", "-2147483647"},
      {"-2147483648 -1 % 7 +", "7"},
      {"-2147483648 n 1 +", "-2147483647"},
      {"-2147483648 a 1 +", "-2147483647"},
      {"1 32 <", "0"},
      {"1 255 <", "0"},
      {"1 257 <", "2"},  // low 8 bits of the count
      {"-1 40 >", "-1"},
      {"5 33 >", "0"},
      {"5 0 / 0 @", kErr},  // an error stops the evaluation there
      {"0 @", kErr},        // and becomes the last result
      {"0 @ 1 +", "-2147483647"},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32", "32"},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33",
       kErr},
      {"quitx", kErr},
      {" q", kErr},
      {"q ", kErr},
      {"3 @", "42"},  // still there after all of the above
  };
  return kSteps;
}

TEST(DcCliTest, EdgeCaseScript) {
  std::string input;
  std::string want;
  for (const auto& s : Script()) {
    input += s.line + "\n";
    want += s.printed + "\n";
  }
  kit::Run r = RunDc(input);
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Any non-empty beginning of "quit", in any case, ends dc; nothing after it
// is evaluated.
TEST(DcCliTest, QuitWordsEndTheCommand) {
  const std::string kQuits[] = {"q", "Q", "qu", "Qu", "qui", "quit", "QUIT", "qUiT"};
  for (const auto& q : kQuits) {
    kit::Run r = RunDc("1\n" + q + "\n2\n");
    EXPECT_EQ(r.out, "1\n") << q;
    EXPECT_EQ(r.err, "") << q;
    EXPECT_EQ(r.status, 0) << q;
  }
}

TEST(DcCliTest, EndOfInputEndsTheCommand) {
  struct Case {
    std::string input;
    std::string out;
  };
  const Case kCases[] = {{"", ""}, {"1 2 +\n", "3\n"}, {"1 2 +\n4", "3\n4\n"}};
  for (const auto& c : kCases) {
    kit::Run r = RunDc(c.input);
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.input);
    EXPECT_EQ(r.status, 0) << testing::PrintToString(c.input);
  }
}

// A line longer than the 255 characters of the line buffer is not
// evaluated: it yields the error value and the next line works.
TEST(DcCliTest, OverlongLineYieldsErrorValue) {
  std::string fits = "7" + std::string(kLineBufCapacity - 1, ' ');
  std::string tooLong = "7" + std::string(kLineBufCapacity, ' ');
  std::string longSum;
  while (longSum.size() < 300) longSum += "1 ";
  std::string input = fits + "\n" + tooLong + "\n" + "2 3 +\n" + longSum + "\n" + "0 @ 1 +\n" + "6\n";
  kit::Run r = RunDc(input);
  EXPECT_EQ(r.out, "7\n" + std::string(kErr) + "\n5\n" + kErr + "\n-2147483647\n6\n");
  EXPECT_EQ(r.status, 0);
}

// Variables 1 to 15 outlive the dc command; the last result starts at 0.
TEST(DcCliTest, VariablesPersistAcrossDcCommandsInShell) {
  kit::Run r = RunDc("dc\n9 4 !\n5\nq\ndc\n0 @\n4 @\nq\nexit\n", {});
  EXPECT_EQ(r.out, "$ " + std::string(kErr) + "\n5\n$ 0\n9\n$ ");
  EXPECT_EQ(r.err, spine::kExitLine);
  EXPECT_EQ(r.status, 0);
}

TEST(DcCliTest, OptionsOfDcApplyBeforeItRuns) {
  kit::Run r = RunDc("1\n", {"dc", "-D1"});
  EXPECT_EQ(r.out, "1\n");
  EXPECT_EQ(r.err,
            "(FLOW ) GetFileList: Arguments; (char)OsCmd=5 (int)Yargn=1 (char*)Yargs[0]=-D1 \n"
            "(FLOW ) Execute: Arguments; (char)OSCmd=5\n"
            "(FLOW ) MakeCalc: Arguments; NONE\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
