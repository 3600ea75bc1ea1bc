// Option letters on the command line: help screen, build information, the
// settings dump and the value rules of every letter.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "spine_helpers.h"

namespace {

using namespace std::string_literals;
using Args = std::vector<std::string>;

// Runs vemo in a fresh scratch directory on every call, so nothing one case leaves in its working
// directory reaches the next; input is fed to standard input.
kit::Run Vemo(const Args& args, const std::string& input = "") {
  kit::RunOptions opt;
  opt.cwd = kit::ScratchDir();
  opt.input = input;
  return kit::RunVemo(args, opt);
}


// ---- -? -----------------------------------------------------------------------

TEST(OptionsCliTest, HelpScreenIsExactAndEndsWithStatus1) {
  // -? wins wherever it stands: first, after -D5, or between -l and an illegal -x, which then gets
  // no warning because err must stay empty. The input "1\n" would make dc print if it ran, so the
  // exact help screen on out shows it did not.
  const Args kCases[] = {{"dc", "-?"}, {"sh", "-?"}, {"ls", "-?"}, {"dc", "-D5", "-?"}, {"dc", "-l", "-?", "-x"}};
  for (const auto& args : kCases) {
    kit::Run r = Vemo(args, "1\n");
    EXPECT_EQ(r.out, spine::kHelpScreen) << spine::Show(args);
    EXPECT_EQ(r.err, "") << spine::Show(args);
    EXPECT_EQ(r.status, spine::kStatusHelp) << spine::Show(args);
  }
}

// ---- -V -----------------------------------------------------------------------

TEST(OptionsCliTest, VersionPrintsBuildInformationAndEndsWithStatus2) {
  // The pattern must match all of out: a blank line, a compile time and a month, day and year
  // line, then one line holding some hex digits and a data model name (LP64, ILP64, ILP32 or
  // LLP64).
  static const std::regex kBuildInfo(
      "\nProgram VEMO was compiled at [0-2][0-9]:[0-5][0-9]:[0-5][0-9] on "
      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-3][0-9] [0-9]{4}\\.\n"
      "[^\n]*[0-9A-Fa-f]+[^\n]*(I?LP64|ILP32|LLP64)[^\n]*\n");
  const Args kCases[] = {{"dc", "-V"}, {"dc", "-D5", "-V"}, {"ls", "-V"}};
  for (const auto& args : kCases) {
    kit::Run r = Vemo(args, "1\n");
    EXPECT_TRUE(std::regex_match(r.out, kBuildInfo)) << spine::Show(args) << ":\n" << r.out;
    EXPECT_EQ(r.err, "") << spine::Show(args);
    EXPECT_EQ(r.status, spine::kStatusVersion) << spine::Show(args);
  }
}

// ---- -v -----------------------------------------------------------------------

TEST(OptionsCliTest, SettingsDumpShowsInitialValuesAndEndsWithStatus3) {
  // With only -v given, the dump lists the starting values: debug level 2, data type 3, data
  // character A, prompt "$ ", an empty dump name and every flag FALSE. It goes to err, and out
  // stays empty.
  kit::Run r = Vemo({"dc", "-v"}, "1\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "(DEBUG) GetOptions: Current settings at '-v' option;\n"
            "uchar    O_odTrk             = 0\n"
            "char     O_DbgLvl            = 2\n"
            "char     O_DataType          = 3\n"
            "char     O_ConverType        = 1\n"
            "char     O_MediaType         = 1\n"
            "char     O_InterLeave        = 0\n"
            "char     O_DataChar          = A\n"
            "char     O_BetaDump [64]     = \n"
            "char     O_Prompt   [16]     = $ \n"
            "char     _LNG_               = FALSE\n"
            "char     _FSL_               = FALSE\n"
            "char     _SEF_               = FALSE\n"
            "char     _FDC_               = FALSE\n"
            "char     _SMS_               = FALSE\n"
            "char     _ASC_               = FALSE\n");
  EXPECT_EQ(r.status, spine::kStatusSettings);
}

// spine::VDump builds the same dump text from a Settings, so a case only sets the fields it
// changes from the defaults; here -D5 must not hide the dump.
TEST(OptionsCliTest, SettingsDumpAppearsAtEveryDebugLevel) {
  spine::Settings s;
  s.dbgLvl = 5;
  kit::Run r = Vemo({"ls", "-D5", "-v"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, spine::VDump(s));
  EXPECT_EQ(r.status, spine::kStatusSettings);
}

// -v ends parsing on the spot: the later -D4 is not applied (the level stays 3), and -x and -Ixyz
// raise no warning or error.
TEST(OptionsCliTest, OptionsAfterVAreNotApplied) {
  spine::Settings s;
  s.dbgLvl = 3;
  kit::Run r = Vemo({"dc", "-D3", "-v", "-D4", "-x", "-l", "-Ixyz"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, spine::VDump(s));
  EXPECT_EQ(r.status, spine::kStatusSettings);
}

// ---- Value rules, seen through the -v dump ----------------------------------

struct ValueCase {
  // Words placed after the command; the test appends -v itself.
  Args options;  // -v is appended
  // Turns a default Settings into the one the dump should show.
  spine::Edit edit;
  std::string err;  // messages before the dump
};

// kLong70 is over the 63-character dump name limit; kLong20 is over the prompt's room, and its
// case expects only the first 15 characters kept.
const std::string kLong70(70, 'f');
const std::string kLong20 = "0123456789abcdefghij";

// -D caps at 5 and otherwise stores its first character minus '0' unchecked: "/" gives -1, and a
// missing digit (the terminator) gives 0 - 48 = -48. -C7 is capped at 4 and -M5 falls back to 1.
// -i n stores n-1 for 1 to 8, while 9 gives 0, and 0 or nothing gives 7.
std::vector<ValueCase> ValueCases() {
  return {
      {{"-D9"}, [](spine::Settings& s) { s.dbgLvl = 5; }, ""},
      {{"-D0"}, [](spine::Settings& s) { s.dbgLvl = 0; }, ""},
      {{"-D3x"}, [](spine::Settings& s) { s.dbgLvl = 3; }, ""},
      {{"-D"}, [](spine::Settings& s) { s.dbgLvl = -48; }, ""},  // prints 65488
      {{"-D/"}, [](spine::Settings& s) { s.dbgLvl = -1; }, ""},
      {{"-D3", "-D1"}, [](spine::Settings& s) { s.dbgLvl = 1; }, ""},
      {{"-C7"}, [](spine::Settings& s) { s.converType = 4; }, ""},
      {{"-C0"}, [](spine::Settings& s) { s.converType = 0; }, ""},
      {{"-M5"}, [](spine::Settings& s) { s.mediaType = 1; }, ""},
      {{"-M0"}, [](spine::Settings& s) { s.mediaType = 0; }, ""},
      {{"-i1"}, [](spine::Settings& s) { s.interLeave = 0; }, ""},
      {{"-i3"}, [](spine::Settings& s) { s.interLeave = 2; }, ""},
      {{"-i8"}, [](spine::Settings& s) { s.interLeave = 7; }, ""},
      {{"-i9"}, [](spine::Settings& s) { s.interLeave = 0; }, ""},
      {{"-i0"}, [](spine::Settings& s) { s.interLeave = 7; }, ""},
      {{"-i"}, [](spine::Settings& s) { s.interLeave = 7; }, ""},
      {{"-l"}, [](spine::Settings& s) { s.lng = true; }, ""},
      {{"-lx"}, [](spine::Settings& s) { s.lng = true; }, ""},
      {{"-l", "-l-"}, [](spine::Settings&) {}, ""},
      {{"-u"}, [](spine::Settings& s) { s.sef = true; }, ""},
      {{"-s"}, [](spine::Settings& s) { s.fsl = true; }, ""},
      {{"-f"}, [](spine::Settings& s) { s.fdc = true; }, ""},
      {{"-S"}, [](spine::Settings& s) { s.sms = true; }, ""},
      {{"-S", "-S-"}, [](spine::Settings&) {}, ""},
      {{"-c"}, [](spine::Settings& s) { s.asc = true; }, ""},
      {{"-dq"}, [](spine::Settings& s) { s.dataChar = 'Q'; }, ""},
      {{"-dZ"}, [](spine::Settings& s) { s.dataChar = 'Z'; }, ""},
      {{"-d1"}, [](spine::Settings& s) { s.dataChar = '1'; }, ""},
      {{"-#"}, [](spine::Settings& s) { s.dataType = 1; }, ""},
      {{"-$"}, [](spine::Settings& s) { s.dataType = 2; }, ""},
      {{"-#", "-$"}, [](spine::Settings& s) { s.dataType = 2; }, ""},
      {{"-t300"}, [](spine::Settings& s) { s.odTrk = 44; }, ""},
      {{"-tabc"}, [](spine::Settings& s) { s.odTrk = 0; }, ""},
      {{"-t12x"}, [](spine::Settings& s) { s.odTrk = 12; }, ""},
      {{"-t-1"}, [](spine::Settings& s) { s.odTrk = 255; }, ""},
      {{"-t 7"}, [](spine::Settings& s) { s.odTrk = 7; }, ""},
      {{"-t+9"}, [](spine::Settings& s) { s.odTrk = 9; }, ""},
      {{"-FGAMES.DMP"}, [](spine::Settings& s) { s.betaDump = "GAMES.DMP"; }, ""},
      // Shown whole: the dump refuses the name whole (it was shown cut to 63).
      {{"-F" + kLong70}, [](spine::Settings& s) { s.betaDump = kLong70; }, ""},
      {{"-Fabc", "-F"}, [](spine::Settings&) {}, ""},
      {{"-pvemo> "}, [](spine::Settings& s) { s.prompt = "vemo> "; }, ""},
      {{"-p" + kLong20}, [](spine::Settings& s) { s.prompt = kLong20.substr(0, 15); }, ""},
      {{"-p"}, [](spine::Settings& s) { s.prompt = ""; }, ""},
      {{"-x"}, [](spine::Settings&) {}, "(WARN ) GetOpts: Illegal option '-x' ignored\n"},
      {{"-L", "-l"}, [](spine::Settings& s) { s.lng = true; },
       "(WARN ) GetOpts: Illegal option '-L' ignored\n"},
      // A lone "-": its letter is the terminator, printed as a NUL byte.
      {{"-", "-C2"}, [](spine::Settings& s) { s.converType = 2; },
       "(WARN ) GetOpts: Illegal option '-\0' ignored\n"s},
  };
}

// Continuing the rules: -t keeps its number modulo 256 (300 becomes 44, -1 becomes 255), accepts a
// leading space or '+', stops at the first non-digit, and gives 0 for letters. -d uppercases a
// letter, a flag followed by '-' is turned back off, and a bare -F or -p empties the value.
TEST(OptionsCliTest, ValueRulesOfEveryLetter) {
  for (const auto& c : ValueCases()) {
    Args args = {"dc"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("-v");
    spine::Settings want;
    c.edit(want);
    kit::Run r = Vemo(args);
    EXPECT_EQ(r.out, "") << spine::Show(args);
    EXPECT_EQ(r.err, c.err + spine::VDump(want)) << spine::Show(args);
    EXPECT_EQ(r.status, spine::kStatusSettings) << spine::Show(args);
  }
}

// ---- Where the option words end ---------------------------------------------

// The first word without a leading '-' ends the options: "-F dump -v" sets an
// empty name and leaves -v alone, so dc runs.
TEST(OptionsCliTest, FirstNonOptionWordEndsParsing) {
  // The input "4 5 *\n" prints 20 only if dc really runs. So in each case the -v, -x, -? or -V
  // after the first plain word was never acted on.
  const Args kCases[] = {{"dc", "-F", "dump", "-v"}, {"dc", "name", "-x", "-?"}, {"dc", "-l", "x", "-V"}};
  for (const auto& args : kCases) {
    kit::Run r = Vemo(args, "4 5 *\n");
    EXPECT_EQ(r.out, "20\n") << spine::Show(args);
    EXPECT_EQ(r.err, "") << spine::Show(args);
    EXPECT_EQ(r.status, 0) << spine::Show(args);
  }
}

// Inside the shell -?, -V and -v do nothing; the line's other options apply.
TEST(OptionsCliTest, HelpVersionAndDumpDoNothingInShell) {
  // With no arguments the shell starts and reads the lines. The sh line's -p takes effect, so "x"
  // follows the new prompt, and the last prompt has no newline before exit writes its line to err.
  kit::Run r = Vemo({}, "sh -v -V -? -pnew>\necho x\nexit\n");
  EXPECT_EQ(r.out, "$ new>x\nnew>");
  EXPECT_EQ(r.err, spine::kExitLine);
  EXPECT_EQ(r.status, 0);
}

}  // namespace
