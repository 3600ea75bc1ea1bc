// The command word, the dispatch and the exit statuses, seen from outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spine_helpers.h"

namespace {

using Args = std::vector<std::string>;

kit::Run Vemo(const Args& args, const std::string& input = "", kit::RunOptions opt = {}) {
  if (opt.cwd.empty()) opt.cwd = kit::ScratchDir();
  opt.input = input;
  return kit::RunVemo(args, opt);
}

// ---- Which first words start the shell -------------------------------------

// Anything but one of the seven two-letter words starts the shell, and that
// first word itself is dropped: -D0 or -v as first word changes nothing.
TEST(EntryCliTest, FirstWordThatIsNoCommandStartsShellAndIsDropped) {
  const Args kFirstWords[] = {{}, {"LS"}, {"l"}, {"lsx"}, {"Dc"}, {"s"}, {"-D0"}, {"-D5"},
                              {"-v"}, {"-?"}, {"-V"}, {"-x"}, {"@missing"}};
  for (const auto& args : kFirstWords) {
    kit::Run r = Vemo(args, "echo hi\nexit\n");
    EXPECT_EQ(r.out, "$ hi\n$ ") << spine::Show(args);
    EXPECT_EQ(r.err, spine::kExitLine) << spine::Show(args);
    EXPECT_EQ(r.status, 0) << spine::Show(args);
  }
}

// The words after the first one are options of the shell, whether the first
// word was sh or no command at all; here -D5 hides the exit message.
TEST(EntryCliTest, OptionsAfterTheFirstWordAreApplied) {
  const Args kCases[] = {{"sh", "-D5"}, {"LS", "-D5"}, {"-D0", "-D5"}, {"xyz", "-D5"}};
  for (const auto& args : kCases) {
    kit::Run r = Vemo(args, "echo hi\nexit\n");
    EXPECT_EQ(r.out, "$ hi\n$ ") << spine::Show(args);
    EXPECT_EQ(r.err, "") << spine::Show(args);
    EXPECT_EQ(r.status, 0) << spine::Show(args);
  }
  kit::Run r = Vemo({"sh", "-pvemo>"}, "echo hi\nexit\n");
  EXPECT_EQ(r.out, "vemo>hi\nvemo>");
  EXPECT_EQ(r.err, spine::kExitLine);
}

// Start-up still counts as "started with a command" while the shell's own
// options are read: -v ends the process, a fatal message gives status 5.
TEST(EntryCliTest, ShellOptionsAreReadBeforeTheShellStarts) {
  kit::Run v = Vemo({"sh", "-v"}, "echo hi\nexit\n");
  EXPECT_EQ(v.out, "");
  EXPECT_EQ(v.err, spine::VDump({}));
  EXPECT_EQ(v.status, spine::kStatusSettings);

  kit::Run f = Vemo({"sh", "@missing"}, "echo hi\nexit\n");
  EXPECT_EQ(f.out, "");
  EXPECT_EQ(f.err, "(FATAL) GetListFile: List-file 'missing' not found\n");
  EXPECT_EQ(f.status, spine::kStatusFatal);
}

// ---- Commands with and without a dump file ---------------------------------

TEST(EntryCliTest, DcRunsWithoutDumpFile) {
  kit::Run r = Vemo({"dc"}, "6 7 *\n");
  EXPECT_EQ(r.out, "42\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(EntryCliTest, DiskCommandsWithoutDumpFileEndWithMessage10) {
  const Args kCases[] = {{"ls"}, {"df"}, {"di"}, {"od"}, {"cp", "."}, {"ls", "-l"}, {"od", "-c"}};
  for (const auto& args : kCases) {
    kit::Run r = Vemo(args, "1 2 +\n");
    EXPECT_EQ(r.out, "") << spine::Show(args);
    EXPECT_EQ(r.err, spine::kNoDumpLine) << spine::Show(args);
    EXPECT_EQ(r.status, spine::kStatusFatal) << spine::Show(args);
  }
}

TEST(EntryCliTest, MessageNamesTheDumpFileThatCannotBeOpened) {
  kit::Run r = Vemo({"di", "-Fnone.trd", "-M0"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "(FATAL) MountDisk: Unable to mount file 'none.trd'\n");
  EXPECT_EQ(r.status, spine::kStatusFatal);
}

// Typed in the shell, the same failure returns to the prompt and is counted.
TEST(EntryCliTest, MissingDumpInsideShellReturnsToPrompt) {
  kit::Run r = Vemo({}, "ls\necho on\nexit\n");
  EXPECT_EQ(r.out, "$ $ on\n$ ");
  EXPECT_EQ(r.err, std::string(spine::kNoDumpLine) +
                       "(INFO ) ExecShell: Exiting shell; 1 (fatal) error(s) encountered\n");
  EXPECT_EQ(r.status, 0);
}

// A command given on the command line works on the sample dump and ends with 0.
TEST(EntryCliTest, DiskCommandOnCommandLineEndsWithStatus0) {
  std::string dir = kit::ScratchDir();
  spine::WriteSampleDump(dir);
  kit::RunOptions opt;
  opt.cwd = dir;
  kit::Run r = Vemo({"ls", "-Fdisk.trd", "-M0", "alpha"}, "", opt);
  EXPECT_EQ(r.out, "alpha\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// ---- Exit statuses ----------------------------------------------------------

struct StatusCase {
  Args args;
  int status;
};

TEST(EntryCliTest, ExitStatuses) {
  const StatusCase kCases[] = {
      {{"dc"}, 0},
      {{"dc", "-x", "-Ixyz"}, 0},  // WARN and ERROR messages do not change it
      {{"dc", "-?"}, spine::kStatusHelp},
      {{"dc", "-V"}, spine::kStatusVersion},
      {{"dc", "-v"}, spine::kStatusSettings},
      {{"dc", "-D4", "-Ixyz"}, spine::kStatusError},
      {{"ls"}, spine::kStatusFatal},
      {{"ls", "-D4"}, spine::kStatusFatal},
      {{"dc", "@missing"}, spine::kStatusFatal},
      {{"ls", "-?", "-v"}, spine::kStatusHelp},  // the first of them acts
      {{"ls", "-v", "-?"}, spine::kStatusSettings},
  };
  for (const auto& c : kCases) {
    kit::Run r = Vemo(c.args);
    EXPECT_EQ(r.status, c.status) << spine::Show(c.args);
  }
}

TEST(EntryCliTest, WarnAndErrorDoNotStopCommand) {
  kit::Run r = Vemo({"dc", "-x", "-Ixyz"}, "2 3 +\n");
  EXPECT_EQ(r.out, "5\n");
  EXPECT_EQ(r.err,
            "(WARN ) GetOpts: Illegal option '-x' ignored\n"
            "(ERROR) GetIniOptions: Init-file 'xyz' not found\n");
  EXPECT_EQ(r.status, 0);
}

// ---- Debug level 4: ERROR messages are fatal ---------------------------------

struct LevelCase {
  Args args;
  std::string out;
  std::string err;
  int status;
};

TEST(EntryCliTest, DebugLevel4MakesErrorFatal) {
  const std::string kNotFound = "(ERROR) GetIniOptions: Init-file 'xyz' not found\n";
  const std::string kIllegal = "(WARN ) GetOpts: Illegal option '-x' ignored\n";
  const LevelCase kCases[] = {
      {{"dc", "-D4", "-Ixyz"}, "", kNotFound, spine::kStatusError},
      {{"dc", "-D4", "-Ixyz", "-v"}, "", kNotFound, spine::kStatusError},  // -v never reached
      {{"dc", "-D3", "-Ixyz"}, "1\n", kNotFound, 0},
      {{"dc", "-D5", "-Ixyz"}, "1\n", "", 0},
      {{"dc", "-Ixyz", "-D4"}, "1\n", kNotFound, 0},  // issued before -D4 applied
      {{"dc", "-D4", "-x"}, "1\n", "", 0},            // WARN is below the threshold
      {{"dc", "-D3", "-x"}, "1\n", kIllegal, 0},
      {{"ls", "-D4"}, "", spine::kNoDumpLine, spine::kStatusFatal},
  };
  for (const auto& c : kCases) {
    kit::Run r = Vemo(c.args, "1\n");
    EXPECT_EQ(r.out, c.out) << spine::Show(c.args);
    EXPECT_EQ(r.err, c.err) << spine::Show(c.args);
    EXPECT_EQ(r.status, c.status) << spine::Show(c.args);
  }
}

}  // namespace
