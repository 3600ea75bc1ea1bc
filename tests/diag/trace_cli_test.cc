// Levelled messages seen from outside: entry traces, heap traces, settings
// dumps, the thresholds and the flush of stdout before every message.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "spine_helpers.h"

namespace {

using Args = std::vector<std::string>;

// Runs the tool in dir with the given words and standard input; the binary and environment stay at
// whatever kit::RunOptions holds by default.
kit::Run RunIn(const std::string& dir, const Args& args, const std::string& input = "") {
  kit::RunOptions opt;
  opt.cwd = dir;
  opt.input = input;
  return kit::RunVemo(args, opt);
}

// ---- Entry traces at level 1 ---------------------------------------------------

// main, GetCommand and GetAllOptions trace before any option is applied, so
// at the start-up level 2 they stay hidden; every later operation shows.
TEST(TraceCliTest, CommandLineTracesAtLevel1) {
  std::string dir = kit::ScratchDir();
  kit::WriteText(dir + "/inc.ini", "-l\n-u\n");
  // -D1 stands before -Iinc.ini, so the level is already 1 when inc.ini is read and its
  // GetIniOptions and GetOptions traces show. Both come before GetFileList, whose Yargn=2 counts
  // the two command-line options.
  kit::Run r = RunIn(dir, {"dc", "-D1", "-Iinc.ini"}, "1 2 +\n");
  EXPECT_EQ(r.out, "3\n");
  EXPECT_EQ(r.err,
            "(FLOW ) GetIniOptions: Arguments; (char*)INIfile=inc.ini (char)_INI_=FALSE\n"
            "(FLOW ) GetOptions: Arguments; (char*)args[0]=-l (char*)args[1]=-u \n"
            "(FLOW ) GetFileList: Arguments; (char)OsCmd=5 (int)Yargn=2 (char*)Yargs[0]=-D1 "
            "(char*)Yargs[1]=-Iinc.ini \n"
            "(FLOW ) Execute: Arguments; (char)OSCmd=5\n"
            "(FLOW ) MakeCalc: Arguments; NONE\n");
  EXPECT_EQ(r.status, 0);
}

TEST(TraceCliTest, ListFileTraceAtLevel1) {
  std::string dir = kit::ScratchDir();
  kit::WriteText(dir + "/names", "alpha\n");
  // dc does nothing with file names, yet the list file is still read and traced. Yargn=3 counts
  // the option, "x" and "@names".
  kit::Run r = RunIn(dir, {"dc", "-D1", "x", "@names"});
  EXPECT_EQ(r.err,
            "(FLOW ) GetFileList: Arguments; (char)OsCmd=5 (int)Yargn=3 (char*)Yargs[0]=-D1 "
            "(char*)Yargs[1]=x (char*)Yargs[2]=@names \n"
            "(FLOW ) GetListFile: Arguments; (char*)ListFile=names\n"
            "(FLOW ) Execute: Arguments; (char)OSCmd=5\n"
            "(FLOW ) MakeCalc: Arguments; NONE\n");
  EXPECT_EQ(r.status, 0);
}

TEST(TraceCliTest, HelpTraceAtLevel1) {
  // -? shows only the Help trace and ends with the help status, not with 0.
  kit::Run r = RunIn(kit::ScratchDir(), {"dc", "-D1", "-?"});
  EXPECT_EQ(r.err, "(FLOW ) Help: Arguments; NONE\n");
  EXPECT_EQ(r.status, spine::kStatusHelp);
}

// In the shell GetCommand is traced for every typed line.
TEST(TraceCliTest, ShellTracesAtLevel1) {
  // The calculator reads "1 2 +" and "q" itself, so GetCommand is traced only for the shell's
  // lines "dc -l" and "exit". That leaves two prompts on stdout around the result 3. CleanUp
  // follows both the calculator run and exit.
  kit::Run r = RunIn(kit::ScratchDir(), {"sh", "-D1"}, "dc -l\n1 2 +\nq\nexit\n");
  EXPECT_EQ(r.out, "$ 3\n$ ");
  EXPECT_EQ(r.err,
            "(FLOW ) GetFileList: Arguments; (char)OsCmd=6 (int)Yargn=1 (char*)Yargs[0]=-D1 \n"
            "(FLOW ) Execute: Arguments; (char)OSCmd=6\n"
            "(FLOW ) VemoShell: Arguments; NONE\n"
            "(FLOW ) GetCommand: Arguments; (char*)command=dc\n"
            "(FLOW ) ExecCommand: Arguments; (char)Command=5 (int)PatchPos=2\n"
            "(FLOW ) GetOptions: Arguments; (char*)args[0]=-l \n"
            "(FLOW ) GetFileList: Arguments; (char)OsCmd=5 (int)Yargn=1 (char*)Yargs[0]=-l \n"
            "(FLOW ) Execute: Arguments; (char)OSCmd=5\n"
            "(FLOW ) MakeCalc: Arguments; NONE\n"
            "(FLOW ) CleanUp: Arguments; NONE\n"
            "(FLOW ) GetCommand: Arguments; (char*)command=exit\n"
            "(FLOW ) ExecShell: Arguments; (char*)Comm=exit (char*)Argum=\n"
            "(FLOW ) CleanUp: Arguments; NONE\n" +
                std::string(spine::kExitLine));
  EXPECT_EQ(r.status, 0);
}

// ---- Level 0 (and below): heap traces and settings dumps --------------------

struct LowLevel {
  // The option as typed on the command line.
  std::string option;
  // The level the option is expected to set, as shown in the settings dumps.
  int level;
};

// A negative level admits every message just like 0 and prints as 65536 + it.
TEST(TraceCliTest, HeapTracesAndDumpsAtLevel0AndBelow) {
  // The levels match the character after -D minus '0'. At the end of the text this gives 0 - 48 =
  // -48. For '/' it gives 47 - 48 = -1, which prints as 65535.
  const LowLevel kCases[] = {{"-D0", 0}, {"-D", -48}, {"-D/", -1}};
  for (const auto& c : kCases) {
    std::string dir = kit::ScratchDir();
    kit::WriteText(dir + "/inc.ini", "-l\n");
    kit::Run r = RunIn(dir, {"dc", c.option, "-Iinc.ini"}, "7\n");
    spine::Settings afterIni;
    afterIni.dbgLvl = c.level;
    afterIni.lng = true;
    // The level is set before -Iinc.ini is handled, so the allocation and release of the init-file
    // vector are traced. A settings dump follows the init file and another follows the
    // command-line options.
    std::string want =
        "(FLOW ) GetIniOptions: Arguments; (char*)INIfile=inc.ini (char)_INI_=FALSE\n"
        "(DEBUG) GetIniOptions: Memory allocated on heap at 0x1 to hold inc.ini\n"
        "(FLOW ) GetOptions: Arguments; (char*)args[0]=-l \n"
        "(DEBUG) GetIniOptions: Memory on heap at 0x1 holding inc.ini freed\n" +
        spine::SettingsDump("GetIniOptions", "Current", "after reading init-file", afterIni) +
        "(FLOW ) GetFileList: Arguments; (char)OsCmd=5 (int)Yargn=2 (char*)Yargs[0]=" + c.option +
        " (char*)Yargs[1]=-Iinc.ini \n" +
        spine::SettingsDump("GetAllOptions", "Current", "after commandline-options", afterIni) +
        "(FLOW ) Execute: Arguments; (char)OSCmd=5\n"
        "(FLOW ) MakeCalc: Arguments; NONE\n";
    EXPECT_EQ(r.out, "7\n") << c.option;
    EXPECT_EQ(spine::MaskAddresses(r.err), spine::MaskAddresses(want)) << c.option;
    // MaskAddresses hides the real pointers in the comparison above. The raw addresses are checked
    // here instead: one allocation and one release, at the same address.
    std::vector<std::string> heap = spine::HeapAddresses(r.err);
    ASSERT_EQ(heap.size(), 2u) << r.err;
    EXPECT_EQ(heap[0], heap[1]) << "init-file vector freed at another address";
    EXPECT_EQ(r.status, 0);
  }
}

// Set through $VEMOINIT, level 0 takes effect after the vector was allocated:
// only its release is traced.
TEST(TraceCliTest, VemoinitAtLevel0TracesOnlyTheRelease) {
  kit::RunOptions opt;
  opt.cwd = kit::ScratchDir();
  opt.env = {{"VEMOINIT", "-D0"}};
  // $VEMOINIT is read into a vector before its -D0 applies, so only that vector's release is
  // traced. With no words on the command line, GetOptions lists no arguments and Yargn is 0.
  kit::Run r = kit::RunVemo({"dc"}, opt);
  spine::Settings s;
  s.dbgLvl = 0;
  std::string want =
      "(DEBUG) GetAllOptions: Memory on heap at 0x1 holding $VEMOINIT freed\n" +
      spine::SettingsDump("GetAllOptions", "Current", "after $VEMOINIT", s) +
      "(FLOW ) GetOptions: Arguments; \n"
      "(FLOW ) GetFileList: Arguments; (char)OsCmd=5 (int)Yargn=0 \n" +
      spine::SettingsDump("GetAllOptions", "Current", "after commandline-options", s) +
      "(FLOW ) Execute: Arguments; (char)OSCmd=5\n"
      "(FLOW ) MakeCalc: Arguments; NONE\n";
  EXPECT_EQ(spine::MaskAddresses(r.err), spine::MaskAddresses(want));
  EXPECT_EQ(r.status, 0);
}

// A list file is allocated by GetListFile and released by the unmount after ls.
TEST(TraceCliTest, ListFileHeapTracesMatch) {
  std::string dir = kit::ScratchDir();
  spine::WriteSampleDump(dir);
  kit::WriteText(dir + "/names", "beta\n");
  kit::Run r = RunIn(dir, {"ls", "-D0", "-Fdisk.trd", "-M0", "@names"});
  EXPECT_EQ(r.out, "beta\n");
  EXPECT_EQ(r.status, 0);
  // The leading newline requires the message to follow another line. The group captures the hex
  // address so it can be compared with the release.
  static const std::regex kAlloc(
      "\n\\(DEBUG\\) GetListFile: Memory allocated on heap at 0x([0-9a-fA-F]+) to hold names\n");
  static const std::regex kFree(
      "\n\\(DEBUG\\) UnMountDisk: Memory on heap at 0x([0-9a-fA-F]+) holding listfile freed\n");
  std::smatch alloc;
  std::smatch freed;
  ASSERT_TRUE(std::regex_search(r.err, alloc, kAlloc)) << r.err;
  ASSERT_TRUE(std::regex_search(r.err, freed, kFree)) << r.err;
  // Both traces name the same heap block.
  EXPECT_EQ(alloc[1], freed[1]);
  // The block is allocated before the unmount frees it.
  EXPECT_LT(alloc.position(0), freed.position(0));
}

// ---- Thresholds -----------------------------------------------------------------

struct ThresholdCase {
  // The -D option under test.
  std::string level;
  // The exact standard error expected at that level.
  std::string err;
  // The exit status expected at that level.
  int status;
};

TEST(TraceCliTest, ThresholdDecidesWhatAppears) {
  const std::string kWarn = "(WARN ) GetOpts: Illegal option '-x' ignored\n";
  const std::string kError = "(ERROR) GetIniOptions: Init-file 'xyz' not found\n";
  // -x gives a WARN and -Ixyz an ERROR. Levels 2 and 3 show both, and level 4 hides the warning.
  // At level 4 the error also stops the run with kStatusError, and the calculator never prints.
  // Level 5 hides both and the run goes on.
  const ThresholdCase kCases[] = {
      {"-D2", kWarn + kError, 0},
      {"-D3", kWarn + kError, 0},
      {"-D4", kError, spine::kStatusError},
      {"-D5", "", 0},
  };
  for (const auto& c : kCases) {
    Args args = {"dc", c.level, "-x", "-Ixyz"};
    kit::Run r = RunIn(kit::ScratchDir(), args, "1\n");
    EXPECT_EQ(r.err, c.err) << spine::Show(args);
    EXPECT_EQ(r.status, c.status) << spine::Show(args);
    // Stdout holds the echoed "1" only when the run went on to the calculator.
    EXPECT_EQ(r.out, c.status == 0 ? "1\n" : "") << spine::Show(args);
  }
}

// Level 5 shows FATAL messages only, and they still end the process.
TEST(TraceCliTest, Level5ShowsOnlyFatal) {
  // Level 5 hides the warning and the error. ls without a mounted disk then fails fatally, and
  // that FATAL line alone reaches stderr.
  kit::Run r = RunIn(kit::ScratchDir(), {"ls", "-D5", "-x", "-Ixyz"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, spine::kNoDumpLine);
  EXPECT_EQ(r.status, spine::kStatusFatal);
}

// INFO (the shell's exit report) shows up to level 2 only.
TEST(TraceCliTest, InfoHiddenFromLevel3) {
  const std::string kLevels[] = {"-D2", "-D3", "-D4", "-D5"};
  for (const auto& level : kLevels) {
    kit::Run r = RunIn(kit::ScratchDir(), {"sh", level}, "exit\n");
    // The shell's exit report is INFO, so it shows at -D2 and is hidden at every higher level.
    EXPECT_EQ(r.err, level == "-D2" ? spine::kExitLine : "") << level;
    EXPECT_EQ(r.status, 0) << level;
  }
}

// ---- stdout is flushed before every message ------------------------------------

TEST(TraceCliTest, StdoutFlushedBeforeMessages) {
  kit::RunOptions opt;
  opt.cwd = kit::ScratchDir();
  opt.input = "echo one\nfoo\necho two\nexit\n";
  // With no words the tool starts its shell, as the "$ " prompts show. RunMerged puts stdout and
  // stderr in one stream, so the warning can only follow the prompt if stdout was flushed first.
  kit::Run r = spine::RunMerged({}, opt);
  EXPECT_EQ(r.out,
            "$ one\n"
            "$ (WARN ) ExecShell: Illegal command 'foo' ignored\n"
            "$ two\n"
            "$ " +
                std::string(spine::kExitLine));
  EXPECT_EQ(r.status, 0);
}

// The listing is written before the count check that follows the scan.
TEST(TraceCliTest, ListingFlushedBeforeCountMessage) {
  std::string dir = kit::ScratchDir();
  kit::Disk disk = kit::NewDisk();
  kit::AddCode(disk, "one", spine::kCodeStart, spine::SampleData(0));
  kit::AddCode(disk, "two", spine::kCodeStart, spine::SampleData(1));
  constexpr int kFileCountOffset = 0xE4;
  // The disk's info sector now claims three files while only two entries exist. This mismatch is
  // what the scan reports after listing.
  kit::InfoSector(disk)[kFileCountOffset] = 3;
  kit::WriteFile(dir + "/" + spine::kDumpName, kit::RawDump(disk));
  kit::RunOptions opt;
  opt.cwd = dir;
  kit::Run r = spine::RunMerged({"ls", "-Fdisk.trd", "-M0"}, opt);
  // Both names are listed before the ERROR line, and the mismatch does not change the exit status
  // of 0.
  EXPECT_EQ(r.out,
            "one\n"
            "two\n"
            "(ERROR) MakeDir: BetaDisk reported more files than VEMO found (3 vs. 2)\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
