// End-to-end tests of the interactive shell: vemo run with a script on its
// standard input, checking the prompt, the built-ins, what carries over from
// line to line and how the shell recovers from a fatal message.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"
#include "spine_helpers.h"

namespace {

// Each line read prints the prompt before it runs, and one more prompt is printed when input ends,
// so a script of n lines shows n + 1 prompts.
constexpr char kPrompt[] = "$ ";
constexpr char kRaw[] = "disk.trd";
constexpr char kAna[] = "disk.ana";
// A line of exactly this length still runs ("echo " plus 250 x's is 255 characters), while one
// character more makes the shell refuse the whole line.
constexpr int kLineMax = 255;  // longest line the shell runs
// Index of the side byte in the sector header handed to editHeader; SetUp writes 5 there where 1
// is calculated, which is the pair that kBadSide reports.
constexpr int kHdrSide = 1;

// The info line the shell writes to stderr when it ends, counting the fatal messages it recovered
// from; debug levels 3 to 5 hide it.
std::string Exit(int fatals) {
  return "(INFO ) ExecShell: Exiting shell; " + std::to_string(fatals) +
         " (fatal) error(s) encountered\n";
}

// Expected stdout of a script whose lines print nothing, e.g. Prompts(3) is "$ $ $ " for two
// silent lines plus the prompt at end of input.
std::string Prompts(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kPrompt;
  return s;
}

// Each test gets its own scratch directory holding a raw dump and an AnaDisk dump of one disk; the
// shell runs there, so bare names such as -Fdisk.trd resolve to these files.
class ShellCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kit::ScratchDir();
    disk_ = kit::NewDisk(0x16);
    kit::AddCode(disk_, "screen", 16384, kit::Pattern(6912, 1));
    kit::AddCode(disk_, "tune", 40000, kit::Pattern(700, 2));
    // Every track from 3 on gets a pattern seeded by its track number, so od dumps of different
    // tracks differ; the first tracks, with the catalogue and the two files, are left as AddCode
    // wrote them.
    for (int t = 3; t < disk_.logicalTracks; ++t) {
      kit::Bytes fill = kit::Pattern(kit::kTrackBytes, static_cast<uint8_t>(t));
      std::copy(fill.begin(), fill.end(), kit::SectorPtr(disk_, t, 0));
    }
    kit::WriteFile(dir_ + "/" + kRaw, kit::RawDump(disk_));
    // The AnaDisk copy has one bad header on track 1 (cylinder 0, side 1).
    kit::AnaOptions opt;
    // Only one header changes, so commands reading disk.ana can meet the single side mismatch that
    // kBadSide expects.
    opt.editHeader = [](int t, int p, uint8_t* h) {
      if (t == 1 && p == 4) h[kHdrSide] = 5;
    };
    kit::WriteFile(dir_ + "/" + kAna, kit::AnaDump(disk_, opt));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // With no arguments vemo starts the shell itself; the script arrives on its standard input, so
  // end of script is end of input.
  kit::Run Shell(const std::string& script, const std::vector<std::string>& args = {}) {
    kit::RunOptions opt;
    opt.cwd = dir_;
    opt.input = script;
    return kit::RunVemo(args, opt);
  }
  // The same command given on the process command line: the reference output.
  std::string Command(const std::vector<std::string>& args) {
    kit::RunOptions opt;
    opt.cwd = dir_;
    kit::Run r = kit::RunVemo(args, opt);
    // A failing reference run is flagged here, so a later comparison cannot pass by matching two
    // error outputs.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  std::string dir_;
  kit::Disk disk_;
};

// Expected at the default debug level as a plain ERROR, which is not counted as fatal; at -D4 the
// same message counts as fatal.
const std::string kBadSide =
    "(ERROR) CheckHeader: Invalid sector header: Fys. side (05h)/Calc. side (01h)\n";

// ---- Prompt, end of input, exit ---------------------------------------------

TEST_F(ShellCli, EndOfInputEndsLikeExit) {
  // End of input behaves like exit: the trailing prompt, the exit line with 0 fatal errors, status
  // 0.
  kit::Run r = Shell("echo hi\n");
  EXPECT_EQ(r.out, "$ hi\n$ ");
  EXPECT_EQ(r.err, Exit(0));
  EXPECT_EQ(r.status, 0);
}

TEST_F(ShellCli, EmptyInputShowsOnePrompt) {
  // With nothing to read the shell prints just the one end-of-input prompt.
  kit::Run r = Shell("");
  EXPECT_EQ(r.out, kPrompt);
  EXPECT_EQ(r.err, Exit(0));
  EXPECT_EQ(r.status, 0);
}

TEST_F(ShellCli, LastLineWithoutNewlineStillRuns) {
  kit::Run r = Shell("echo last");
  EXPECT_EQ(r.out, "$ last\n$ ");
  EXPECT_EQ(r.status, 0);
}

TEST_F(ShellCli, ShStartsTheShellToo) {
  kit::Run r = Shell("echo hi\n", {"sh"});
  EXPECT_EQ(r.out, "$ hi\n$ ");
  EXPECT_EQ(r.err, Exit(0));
  EXPECT_EQ(r.status, 0);
}

TEST_F(ShellCli, ExitEndsAtOnceWithStatus0) {
  // exit stops reading at once, so "echo never" is never run and only its own prompt appears.
  kit::Run r = Shell("exit\necho never\n");
  EXPECT_EQ(r.out, kPrompt);
  EXPECT_EQ(r.err, Exit(0));
  EXPECT_EQ(r.status, 0);

  // Words after exit are ignored rather than rejected.
  kit::Run words = Shell("exit now please\necho never\n");
  EXPECT_EQ(words.out, kPrompt);
  EXPECT_EQ(words.err, Exit(0));
}

TEST_F(ShellCli, ExitAboveInfoLevelSaysNothing) {
  for (const char* level : {"-D3", "-D4", "-D5"}) {
    SCOPED_TRACE(level);
    kit::Run r = Shell("exit\n", {"sh", level});
    EXPECT_EQ(r.out, kPrompt);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(ShellCli, EmptyAndBlankLinesOnlyPromptAgain) {
  // Three blank or empty lines and the echo line make four prompts before "a", then the
  // end-of-input prompt.
  kit::Run r = Shell("\n   \n\necho a\n");
  EXPECT_EQ(r.out, "$ $ $ $ a\n$ ");
  EXPECT_EQ(r.err, Exit(0));
}

TEST_F(ShellCli, PromptOption) {
  // The prompt set on a line applies from the next prompt on; the first prompt was already printed
  // as "$ ".
  kit::Run r = Shell("sh -p>>\necho a\n");
  EXPECT_EQ(r.out, "$ >>a\n>>");
  // The prompt is cut to 15 characters, matching the 16-byte O_Prompt shown by env:
  // "ABCDEFGHIJKLMNO" of the 20 given.
  kit::Run cut = Shell("echo a\n", {"sh", "-pABCDEFGHIJKLMNOPQRST"});
  EXPECT_EQ(cut.out, "ABCDEFGHIJKLMNOa\nABCDEFGHIJKLMNO");
}

// ---- Built-ins ---------------------------------------------------------------

TEST_F(ShellCli, EchoKeepsBlanksAfterTheFirst) {
  // Leading and trailing blanks of the line are trimmed and one blank separates echo from its
  // text, so "echo   hi" prints "  hi" and "echo a  b   " prints "a  b"; bare echo prints an empty
  // line.
  kit::Run r = Shell("echo   hi\necho\necho a  b   \n   echo  lead\n");
  EXPECT_EQ(r.out, "$   hi\n$ \n$ a  b\n$  lead\n$ ");
  EXPECT_EQ(r.err, Exit(0));
}

TEST_F(ShellCli, RemarkLines) {
  // A remark is # alone or # followed by a blank, also after leading blanks; each of the three
  // lines prints nothing.
  kit::Run r = Shell("#\n# a remark ls -l\n   #   x\n");
  EXPECT_EQ(r.out, Prompts(4));
  EXPECT_EQ(r.err, Exit(0));
}

TEST_F(ShellCli, UnknownWordsAreIgnoredWithAWarning) {
  // Commands match whole and case-sensitively: a tab is not a separator ("ls\t-l", "echo\tx"), a
  // leading tab is not trimmed, "#text" is no remark, and prefixes such as "lsx" or "mount2" match
  // nothing.
  const std::vector<std::string> words = {"foo", "ls\t-l", "EXIT",    "Exit",   "LS", "#text",
                                          "lsx", "\tls",   "echo\tx", "mount2", "MAN"};
  std::string script, err;
  for (const std::string& w : words) {
    script += w + "\n";
    err += "(WARN ) ExecShell: Illegal command '" + w + "' ignored\n";
  }
  kit::Run r = Shell(script);
  // Every ignored word still costs a prompt, plus the one at end of input.
  EXPECT_EQ(r.out, Prompts(static_cast<int>(words.size()) + 1));
  EXPECT_EQ(r.err, err + Exit(0));
  EXPECT_EQ(r.status, 0);
}

TEST_F(ShellCli, UnknownWordWarningHiddenAboveWarnLevel) {
  // At -D4 the warning for foo is hidden; "sh -D2" lowers the level again, which is why the exit
  // line still appears.
  kit::Run r = Shell("foo\nsh -D2\n", {"sh", "-D4"});
  EXPECT_EQ(r.err, Exit(0));
}

constexpr char kManText[] =
    "ls\t[options] [filelist]\t\t\tList files\n"
    "cp\t[options] <filelist> <directory>\tCopy files\n"
    "df\t[options]\t\t\t\tShow free diskspace\n"
    "di\t[options]\t\t\t\tShow disk characteristics\n"
    "od\t[options]\t\t\t\tDump a track\n"
    "dc\t[options]\t\t\t\tDesk Calculator\n"
    "mount\t[options]\t\t\t\tMount a BetaDisk\n"
    "echo\t[string]\t\t\t\tShow string\n"
    "#\t[string]\t\t\t\tComment line\n"
    "cd\t<directory>\t\t\t\tChange directory\n"
    "exit\t\t\t\t\t\tExit shell\n"
    "help\t\t\t\t\t\tShow standard VEMO helpscreen\n"
    "man\t\t\t\t\t\tShow this screen\n"
    "env\t\t\t\t\t\tShow VEMO variables\n"
    "pwd\t\t\t\t\t\tShow present working directory\n"
    "\n";

TEST_F(ShellCli, ManText) {
  kit::Run r = Shell("man\n");
  EXPECT_EQ(r.out, std::string(kPrompt) + kManText + kPrompt);
  EXPECT_EQ(r.err, Exit(0));
}


// help output is a prompt, the help screen, then the echo line's prompt and output and the final
// prompt, so the screen is cut out by position and compared whole.
TEST_F(ShellCli, HelpShowsTheHelpScreenAndGoesOn) {
  kit::Run r = Shell("help\necho after\n");
  const std::string tail = std::string("$ after\n") + kPrompt;
  ASSERT_GT(r.out.size(), std::string(kPrompt).size() + tail.size());
  ASSERT_EQ(r.out.substr(0, 2), kPrompt);
  ASSERT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(r.out.substr(2, r.out.size() - 2 - tail.size()), spine::kHelpScreen);
  EXPECT_EQ(r.err, Exit(0));
  EXPECT_EQ(r.status, 0);

  // The same screen as option -? shows before it ends the process.
  kit::RunOptions opt;
  opt.cwd = dir_;
  // As a process option -? prints the same screen but ends the process with status 1.
  kit::Run option = kit::RunVemo({"sh", "-?"}, opt);
  EXPECT_EQ(option.out, spine::kHelpScreen);
  EXPECT_EQ(option.status, 1);

  // Nor does the debug level hide it.
  kit::Run quiet = Shell("help\n", {"sh", "-D5"});
  // -D5 hides the exit line, so stderr is empty, yet the help screen is still printed on stdout.
  EXPECT_EQ(quiet.out, kPrompt + std::string(spine::kHelpScreen) + kPrompt);
  EXPECT_EQ(quiet.err, "");
}

// Field defaults are the values env shows in a shell started without options, so EnvDump({}) is
// the expected default dump.
struct EnvValues {
  unsigned odTrk = 0;
  unsigned dbgLvl = 2;
  unsigned dataType = 3;
  unsigned converType = 1;
  unsigned mediaType = 1;
  unsigned interLeave = 0;
  char dataChar = 'A';
  std::string betaDump;
  std::string prompt = kPrompt;
  bool sms = false;
};

std::string Flag(bool on) { return on ? "TRUE" : "FALSE"; }

// The env dump; the per-command flags are always clear after a line.
std::string EnvDump(const EnvValues& v) {
  // env writes this dump to stderr with a DEBUG tag, yet EnvShowsTheDefaults and
  // EnvWorksAtEveryDebugLevel show it appears at levels 2 and 5 alike.
  std::ostringstream s;
  s << "(DEBUG) ExecShell: Current settings at 'env' command;\n"
    << "uchar    O_odTrk             = " << v.odTrk << "\n"
    << "char     O_DbgLvl            = " << v.dbgLvl << "\n"
    << "char     O_DataType          = " << v.dataType << "\n"
    << "char     O_ConverType        = " << v.converType << "\n"
    << "char     O_MediaType         = " << v.mediaType << "\n"
    << "char     O_InterLeave        = " << v.interLeave << "\n"
    << "char     O_DataChar          = " << v.dataChar << "\n"
    << "char     O_BetaDump [64]     = " << v.betaDump << "\n"
    << "char     O_Prompt   [16]     = " << v.prompt << "\n"
    << "char     _LNG_               = FALSE\n"
    << "char     _FSL_               = FALSE\n"
    << "char     _SEF_               = FALSE\n"
    << "char     _FDC_               = FALSE\n"
    << "char     _SMS_               = " << Flag(v.sms) << "\n"
    << "char     _ASC_               = FALSE\n";
  return s.str();
}

TEST_F(ShellCli, EnvShowsTheDefaults) {
  // env prints nothing to stdout; the two prompts are the env line's and the end-of-input one.
  kit::Run r = Shell("env\n");
  EXPECT_EQ(r.out, Prompts(2));
  EXPECT_EQ(r.err, EnvDump({}) + Exit(0));
}

TEST_F(ShellCli, EnvWorksAtEveryDebugLevel) {
  kit::Run r = Shell("env\n", {"sh", "-D5"});
  EnvValues v;
  v.dbgLvl = 5;
  EXPECT_EQ(r.err, EnvDump(v));
}

TEST_F(ShellCli, EnvShowsANegativeDebugLevelAsAnUnsignedWord) {
  // -D without a digit stores '\0' - '0' = -48, shown as 65536 - 48.
  kit::Run r = Shell("sh -D\nenv\n");
  EXPECT_NE(r.err.find("\nchar     O_DbgLvl            = 65488\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.status, 0);
}

TEST_F(ShellCli, PerCommandSettingsResetOthersKept) {
  // Expected values trace the options: -t7 gives odTrk 7, -C2 converType 2, -M0 mediaType 0, -i3
  // is stored as interLeave 2, and -dq shows as 'Q'; of the six flags only _SMS_ stays set, which
  // RandomSeekIsKept ties to -S.
  kit::Run r = Shell("sh -l -S -c -u -s -f -# -t7 -D3 -C2 -dq -M0 -i3 -FX.DMP -p>\nenv\n");
  EnvValues v;
  v.odTrk = 7;
  v.dbgLvl = 3;
  v.converType = 2;
  v.mediaType = 0;
  v.interLeave = 2;
  v.dataChar = 'Q';
  v.betaDump = "X.DMP";
  v.prompt = ">";
  v.sms = true;
  // "$ " before the sh line, then the new prompt ">" before env and again at end of input.
  EXPECT_EQ(r.out, "$ >>");
  EXPECT_EQ(r.err, EnvDump(v));
  EXPECT_EQ(r.status, 0);
}

// ---- mount -------------------------------------------------------------------

struct MountCase {
  std::vector<std::string> args;  // process arguments
  const char* script;
  const char* status;  // output of the last line, a bare `mount`
};

const MountCase kMountCases[] = {
    {{}, "", "Nothing mounted\n"},
    {{}, "mount -i3 -M0\n", "Nothing mounted\n"},
    {{},
     "mount -FGAMES.DMP -M1 -i2\n",
     "BetaDisk 'GAMES.DMP' mounted, interleave 2:1 (fixed), Anadisk dump\n"},
    {{}, "mount -FGAMES.DMP -M0 -i1\n", "BetaDisk 'GAMES.DMP' mounted, interleave 1:1, raw dump\n"},
    {{},
     "mount -FGAMES.DMP\n",
     "BetaDisk 'GAMES.DMP' mounted, interleave 1:1 (auto), Anadisk dump\n"},
    // Without -i the interleave stays but is automatic again.
    {{},
     "mount -FGAMES.DMP -i2\nmount -FOTHER.DMP\n",
     "BetaDisk 'OTHER.DMP' mounted, interleave 2:1 (auto), Anadisk dump\n"},
    {{}, "mount -FZ -i8\n", "BetaDisk 'Z' mounted, interleave 8:1 (fixed), Anadisk dump\n"},
    // Words after the first non-option word are ignored.
    {{},
     "mount -FA.DMP junk -FB.DMP\n",
     "BetaDisk 'A.DMP' mounted, interleave 1:1 (auto), Anadisk dump\n"},
    {{},
     "mount    -FA.DMP     -i3   \n",
     "BetaDisk 'A.DMP' mounted, interleave 3:1 (fixed), Anadisk dump\n"},
    // A media type other than 0 or 1 leaves the line without its end.
    {{}, "mount -FX -M\n", "BetaDisk 'X' mounted, interleave 1:1"},
    // Options of a command line hold for mount too.
    {{}, "sh -FQ.DMP -M0\n", "BetaDisk 'Q.DMP' mounted, interleave 1:1, raw dump\n"},
    {{"sh", "-FS.DMP", "-i4"},
     "",
     "BetaDisk 'S.DMP' mounted, interleave 4:1 (fixed), Anadisk dump\n"},
};

// The prompts before the status line are one per newline in the script plus one for the appended
// mount, e.g. two script lines give three.
TEST_F(ShellCli, MountStatusLine) {
  for (const MountCase& c : kMountCases) {
    SCOPED_TRACE(c.script);
    std::string script = std::string(c.script) + "mount\n";
    int lines = 1;
    for (char ch : std::string(c.script)) lines += ch == '\n';
    kit::Run r = Shell(script, c.args);
    EXPECT_EQ(r.out, Prompts(lines) + c.status + kPrompt);
    EXPECT_EQ(r.err, Exit(0));
    EXPECT_EQ(r.status, 0);
  }
}

// The interleave is only detected when a command reads the dump: right after mounting it reads 1:1
// (auto), and after di has read the file it reads 2:1 (auto).
TEST_F(ShellCli, MountReportsTheDetectedInterleave) {
  kit::AnaOptions opt;
  opt.interleave = 2;
  kit::WriteFile(dir_ + "/two.ana", kit::AnaDump(disk_, opt));
  kit::Run r = Shell("mount -Ftwo.ana\nmount\ndi\nmount\n");
  const std::string di = Command({"di", "-Ftwo.ana"});
  EXPECT_EQ(r.out,
            std::string("$ $ BetaDisk 'two.ana' mounted, interleave 1:1 (auto), Anadisk dump\n$ ") +
                di + "$ BetaDisk 'two.ana' mounted, interleave 2:1 (auto), Anadisk dump\n$ ");
  EXPECT_EQ(r.err, Exit(0));
}

// The interleave detected on an AnaDisk dump stays for AnaDisk dumps, but a
// raw dump mounted later without -i is read 1:1, as a fresh process reads it
// (it was read with the AnaDisk dump's 2:1, and its catalogue came out garbled).
TEST_F(ShellCli, RawDumpAfterAnAnaDiskDumpIsRead1To1) {
  kit::AnaOptions opt;
  opt.interleave = 2;
  kit::WriteFile(dir_ + "/two.ana", kit::AnaDump(disk_, opt));
  kit::Run r = Shell("mount -M1 -Ftwo.ana\nls\nmount -M0 -F" + std::string(kRaw) +
                     "\nls -l\nmount\nmount -M1 -Ftwo.ana\nmount\n");
  // Reference listings come from fresh processes, which read each dump without any state carried
  // over from a session.
  const std::string ls = Command({"ls", "-M1", "-Ftwo.ana"});
  const std::string raw = Command({"ls", "-l", "-M0", "-F" + std::string(kRaw)});
  ASSERT_EQ(ls, "screen\ntune\n");
  EXPECT_EQ(r.out, "$ $ " + ls + "$ $ " + raw + "$ BetaDisk '" + kRaw + "' mounted, interleave 1:1, raw dump\n" +
                       "$ $ BetaDisk 'two.ana' mounted, interleave 2:1 (auto), Anadisk dump\n$ ");
  EXPECT_EQ(r.err, Exit(0));
}

TEST_F(ShellCli, MountOpensNothing) {
  // mount only records the name, so a missing file gives no message; the file is opened only by a
  // command that reads the disk.
  kit::Run r = Shell("mount -Fnothere.dmp\n");
  EXPECT_EQ(r.out, Prompts(2));
  EXPECT_EQ(r.err, Exit(0));
}

// ---- cd and pwd ----------------------------------------------------------------

TEST_F(ShellCli, CdAndPwd) {
  std::filesystem::create_directories(dir_ + "/sub/deeper");
  std::filesystem::create_directory(dir_ + "/MixedCase");
  const std::string root = std::filesystem::canonical(dir_).string();
  // "cd nothere" and a bare cd leave the directory as it was, backslashes work as separators, and
  // pwd prints the canonical path.
  kit::Run r = Shell(
      "pwd\ncd sub\npwd\ncd nothere\npwd\ncd\npwd\ncd deeper\npwd\ncd ..\\..\\MixedCase\npwd\n"
      "cd ../sub/deeper\npwd\n");
  EXPECT_EQ(r.out, "$ " + root + "\n" + "$ $ " + root + "/sub\n" + "$ $ " + root + "/sub\n" +
                       "$ $ " + root + "/sub\n" + "$ $ " + root + "/sub/deeper\n" + "$ $ " + root +
                       "/MixedCase\n" + "$ $ " + root + "/sub/deeper\n" + kPrompt);
  EXPECT_EQ(r.err, Exit(0));
}

TEST_F(ShellCli, CommandsRunInTheNewDirectory) {
  std::filesystem::create_directory(dir_ + "/sub");
  // A disk of another type, so di run in sub gives a report that differs from the one in the
  // scratch directory.
  kit::Disk other = kit::NewDisk(0x19);
  kit::WriteFile(dir_ + "/sub/disk.trd", kit::RawDump(other));
  const std::string here = Command({"di", "-Fdisk.trd", "-M0"});
  // The bare di after cd keeps -F and -M from the first line but resolves disk.trd in the new
  // directory.
  kit::Run r = Shell("di -Fdisk.trd -M0\ncd sub\ndi\n");
  kit::RunOptions opt;
  opt.cwd = dir_ + "/sub";
  const std::string there = kit::RunVemo({"di", "-Fdisk.trd", "-M0"}, opt).out;
  EXPECT_NE(here, there);
  EXPECT_EQ(r.out, "$ " + here + "$ $ " + there + "$ ");
  EXPECT_EQ(r.err, Exit(0));
}

// ---- Command lines ---------------------------------------------------------

TEST_F(ShellCli, CommandLineIsTrimmedAndSplitAtRunsOfBlanks) {
  const std::string df = Command({"df", "-Fdisk.trd", "-M0"});
  kit::Run r = Shell("   df    -Fdisk.trd   -M0   \n");
  EXPECT_EQ(r.out, "$ " + df + "$ ");
  EXPECT_EQ(r.err, Exit(0));
}

TEST_F(ShellCli, LongListingIsNotKept) {
  // The long listing is per command: the bare ls on the next line prints the short form.
  const std::string lng = Command({"ls", "-l", "-Fdisk.trd", "-M0"});
  const std::string shrt = Command({"ls", "-Fdisk.trd", "-M0"});
  ASSERT_NE(lng, shrt);
  kit::Run r = Shell("ls -l -Fdisk.trd -M0\nls\n");
  EXPECT_EQ(r.out, "$ " + lng + "$ " + shrt + "$ ");
  EXPECT_EQ(r.err, Exit(0));
}

TEST_F(ShellCli, AsciiDumpIsResetTrackKept) {
  // The ASCII form is per command while -t3 stays, so the bare od prints the hex dump of track 3.
  const std::string ascii = Command({"od", "-c", "-t3", "-Fdisk.trd", "-M0"});
  const std::string hex = Command({"od", "-t3", "-Fdisk.trd", "-M0"});
  kit::Run r = Shell("od -c -t3 -Fdisk.trd -M0\nod\n");
  EXPECT_EQ(r.out, "$ " + ascii + "$ " + hex + "$ ");
  EXPECT_EQ(r.err, Exit(0));
}

TEST_F(ShellCli, RandomSeekIsKept) {
  const std::string dump = Command({"od", "-t2", "-Fdisk.trd", "-M0"});
  // All three lines print the same track-2 dump, and the bad-header error appears only once.
  kit::Run r = Shell("od -S -t2 -Fdisk.ana\nod\nod -S-\n");
  EXPECT_EQ(r.out, "$ " + dump + "$ " + dump + "$ " + dump + "$ ");
  EXPECT_EQ(r.err, kBadSide + Exit(0));
}

TEST_F(ShellCli, DebugLevelIsKept) {
  // The debug level is kept: the later echo line is traced with a FLOW message, and the exit line
  // still ends stderr.
  kit::Run r = Shell("sh -D0\necho x\n");
  EXPECT_EQ(r.out, "$ $ x\n$ ");
  EXPECT_NE(r.err.find("(FLOW ) ExecShell: Arguments; (char*)Comm=echo (char*)Argum=x\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - Exit(0).size()), Exit(0));
}

TEST_F(ShellCli, HelpVersionAndDumpOptionsDoNothingInTheShell) {
  const std::string df = Command({"df", "-Fdisk.trd", "-M0"});
  // Each of the four lines just prompts again; only the df line prints, exactly as the command
  // does without those options.
  kit::Run r = Shell("sh -v\nsh -V\nsh -?\ndf -v -V -? -Fdisk.trd -M0\n");
  EXPECT_EQ(r.out, Prompts(4) + df + kPrompt);
  EXPECT_EQ(r.err, Exit(0));
  EXPECT_EQ(r.status, 0);
}

TEST_F(ShellCli, LineOf255CharactersRuns) {
  // 5 + 250 = 255 characters, the longest line the shell runs.
  const std::string xs(kLineMax - 5, 'x');
  kit::Run r = Shell("echo " + xs + "\n");
  EXPECT_EQ(r.out, "$ " + xs + "\n$ ");
  EXPECT_EQ(r.err, Exit(0));
}

TEST_F(ShellCli, TooLongLineIsRefusedWhole) {
  const std::string tooLong =
      "(ERROR) VemoShell: Definition of 'command line' too long; truncated\n";
  // The part past 255 characters would itself be a command line.
  const std::string head = "echo " + std::string(kLineMax - 5, 'x');
  // Lengths 256, 300 (255 + 9 + 36) and 5255; in each the tail is dropped with the head, so "echo
  // leak" never prints.
  const std::string lines[] = {
      head + "y",
      head + "echo leak" + std::string(36, 'y'),
      head + std::string(5000, 'z'),
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line.size());
    kit::Run r = Shell(line + "\necho next\n");
    EXPECT_EQ(r.out, "$ $ next\n$ ");
    EXPECT_EQ(r.err, tooLong + Exit(0));
    EXPECT_EQ(r.status, 0);
  }
}

// ---- Recovery after a fatal message --------------------------------------------

TEST_F(ShellCli, FatalMessageReturnsToThePrompt) {
  // The fatal message returns to the prompt: the next line still runs, the exit line counts 1
  // fatal error, and the process status stays 0.
  kit::Run r = Shell("od -t200 -Fdisk.trd -M0\necho next\nexit\n");
  EXPECT_EQ(r.out, "$ $ next\n$ ");
  EXPECT_EQ(r.err,
            "(FATAL) MakeDump: Track 200 does not exist; disk has only 160 tracks\n" + Exit(1));
  EXPECT_EQ(r.status, 0);
}

TEST_F(ShellCli, MissingTargetDirectoryIsCounted) {
  const std::string missing = "(FATAL) GetAllOptions: Target directory 'nothere' does not exist\n";
  // Each cp line ends fatally with the same message, with or without a mounted dump, so the count
  // reaches 2.
  kit::Run r = Shell("cp *.B nothere\ncp -Fdisk.trd -M0 *.B nothere\necho still\n");
  EXPECT_EQ(r.out, "$ $ $ still\n$ ");
  EXPECT_EQ(r.err, missing + missing + Exit(2));
  EXPECT_EQ(r.status, 0);
}

TEST_F(ShellCli, RecoveryResetsThePerCommandSettings) {
  const std::string hex = Command({"od", "-t0", "-Fdisk.trd", "-M0"});
  // After recovery the -c of the failed line is gone, while -F and -M carry over, so "od -t0"
  // prints the hex dump of track 0.
  kit::Run r = Shell("od -c -t200 -Fdisk.trd -M0\nod -t0\n");
  EXPECT_EQ(r.out, "$ $ " + hex + "$ ");
  EXPECT_EQ(r.err,
            "(FATAL) MakeDump: Track 200 does not exist; disk has only 160 tracks\n" + Exit(1));
}

TEST_F(ShellCli, MissingDumpThenAWorkingCommand) {
  const std::string df = Command({"df", "-Fdisk.trd", "-M0"});
  // Without -F the bare df has no file name, reported as the empty name ''.
  kit::Run r = Shell("df\ndf -Fdisk.trd -M0\n");
  EXPECT_EQ(r.out, "$ $ " + df + "$ ");
  EXPECT_EQ(r.err, "(FATAL) MountDisk: Unable to mount file ''\n" + Exit(1));
}

TEST_F(ShellCli, ErrorIsFatalAtDebugLevel4AndTheShellGoesOn) {
  const std::string dump = Command({"od", "-t2", "-Fdisk.trd", "-M0"});
  // At -D4 the bad-header error is fatal and cuts the first od short; "sh -D2" returns to the
  // default level, and the next od prints track 2 with no second error.
  kit::Run r = Shell("od -D4 -t2 -Fdisk.ana\nsh -D2\nod -S -t2\n");
  EXPECT_EQ(r.out, "$ $ $ " + dump + "$ ");
  EXPECT_EQ(r.err, kBadSide + Exit(1));
}

TEST_F(ShellCli, CutDumpInTheShell) {
  // Only the first three tracks of AnaDisk data are kept: -t5 and -t9 run past the end of the file
  // and fail fatally, while -t2 still reads whole.
  kit::Bytes dump = kit::AnaDump(disk_);
  dump.resize(3 * kit::kAnaTrackBytes);
  kit::WriteFile(dir_ + "/cut.ana", dump);
  const std::string two = Command({"od", "-t2", "-Fdisk.trd", "-M0"});
  kit::Run r = Shell("od -t5 -Fcut.ana\nod -t2\nod -t9 -S\n");
  EXPECT_EQ(r.out, "$ $ " + two + "$ $ ");
  EXPECT_EQ(r.err,
            "(FATAL) FillBuf: Unexpected end of file 'cut.ana'\n"
            "(FATAL) FillBuf: Unexpected end of file 'cut.ana'\n" +
                Exit(2));
}

}  // namespace
