// A failed write is never a success: every new command word that writes to
// standard output ends with status 6 and a message when the text does not
// arrive (a full disk, a closed pipe), and no command leaves a partial target
// behind when its file cannot be written whole (a file-size limit stands for
// a full disk), so that the next run is not refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "disk_builder.h"
#include "extract_helpers.h"
#include "run_vemo.h"

namespace {

using kit::Bytes;

constexpr int kStatusIncomplete = 6;
constexpr int kLimitBlocks = 4;  // sh's ulimit -f counts 512-byte blocks: 2048 bytes
constexpr std::size_t kScreen = 6912;

std::string NotWritten(const std::string& operation) {
  return "(ERROR) " + operation + ": Unknown error writing text to file 'standard output'\n";
}

// prog (BASIC), screen (a 6912-byte screen, more than the size limit) in a
// raw dump disk.trd in dir.
void PutSample(const std::string& dir) {
  kit::Disk d = kit::NewDisk();
  kit::AddBasic(d, "prog", kit::Pattern(300, 1), 300, 10);
  kit::AddCode(d, "screen", 16384, kit::Pattern(kScreen, 7));
  cpkit::PutDisk(dir, d);
}

// vemo in dir through sh, with the shell text before the command (a redirection after it).
kit::Run ThroughShell(const std::string& dir, const std::string& before, const std::vector<std::string>& args,
                      const std::string& after = "") {
  kit::RunOptions opt;
  opt.cwd = dir;
  opt.binary = "/bin/sh";
  std::vector<std::string> all = {"-c", before + " exec \"$0\" \"$@\" " + after, kit::BinaryPath()};
  all.insert(all.end(), args.begin(), args.end());
  return kit::RunVemo(all, opt);
}

// vemo in dir writing its standard output into a pipe whose reader is gone,
// SIGPIPE ignored (as many a parent leaves it): every write fails with EPIPE.
kit::Run IntoClosedPipe(const std::string& dir, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  close(fds[0]);
  const std::string errPath = kit::ScratchDir() + "/stderr";
  std::vector<std::string> argStrings = {kit::BinaryPath()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_IGN);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(dir.c_str()) != 0 || err < 0 || dup2(fds[1], 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  kit::Run r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.err = kit::ReadText(errPath);
  return r;
}

struct OutputCase {
  std::vector<std::string> args;
  const char* operation;
};

const std::vector<OutputCase> kOutputCases = {
    {{"json", "-M0", "-Fdisk.trd"}, "MakeJson"},
    {{"check", "-M0", "-Fdisk.trd"}, "MakeCheck"},
    {{"cat", "-M0", "-Fdisk.trd", "screen"}, "MakeCat"},
};

// json and check once ended with status 0 here, json with its document cut short.
TEST(FailedWrites, StandardOutputOnAFullDiskEndsWithStatus6) {
  const std::string dir = kit::ScratchDir();
  PutSample(dir);
  for (const OutputCase& c : kOutputCases) {
    SCOPED_TRACE(c.args[0]);
    const kit::Run r = ThroughShell(dir, "", c.args, "> /dev/full");
    EXPECT_EQ(r.err, NotWritten(c.operation));
    EXPECT_EQ(r.status, kStatusIncomplete);
  }
}

TEST(FailedWrites, StandardOutputIntoAClosedPipeEndsWithStatus6) {
  const std::string dir = kit::ScratchDir();
  PutSample(dir);
  for (const OutputCase& c : kOutputCases) {
    SCOPED_TRACE(c.args[0]);
    const kit::Run r = IntoClosedPipe(dir, c.args);
    EXPECT_EQ(r.err, NotWritten(c.operation));
    EXPECT_EQ(r.status, kStatusIncomplete);
  }
}

struct TargetCase {
  std::vector<std::string> args;  // after "-M0 -Fdisk.trd"
  int failedStatus;               // cp keeps the classic status 0
  std::vector<std::string> written;  // what a run without the limit leaves in out
};

const std::vector<TargetCase> kTargetCases = {
    {{"trd", "out/copy.trd"}, kStatusIncomplete, {"copy.trd"}},
    {{"tap", "out/all.tap"}, kStatusIncomplete, {"all.tap"}},
    {{"scl", "out/all.scl"}, kStatusIncomplete, {"all.scl"}},
    {{"hob", "screen", "out"}, kStatusIncomplete, {"screen.$C"}},
    {{"png", "screen", "out"}, kStatusIncomplete, {"screen.C.png"}},
    {{"cp", "-C0", "screen", "out"}, 0, {"screen.cod"}},
};

// A write beyond a file-size limit fails (SIGXFSZ ignored): the command says
// so, and neither the target nor a temporary file is left; the next run
// writes the target. (trd, tap and scl once left a partial target that
// refused the next run; hob, png and cp a partial file under its name.)
TEST(FailedWrites, NoPartialTargetIsLeftAndTheNextRunIsNotRefused) {
  for (const TargetCase& c : kTargetCases) {
    SCOPED_TRACE(c.args[0]);
    const std::string dir = kit::ScratchDir();
    PutSample(dir);
    const std::string out = cpkit::MakeSubdir(dir, "out");
    std::vector<std::string> args = {c.args[0], "-M0", "-Fdisk.trd"};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const kit::Run limited =
        ThroughShell(dir, "trap '' XFSZ; ulimit -f " + std::to_string(kLimitBlocks) + ";", args);
    EXPECT_NE(limited.err.find("(ERROR) "), std::string::npos) << limited.err;
    EXPECT_EQ(limited.err.find("written to"), std::string::npos) << limited.err;
    EXPECT_EQ(limited.status, c.failedStatus) << limited.err;
    EXPECT_TRUE(kit::ListDir(out).empty());
    kit::RunOptions plain;
    plain.cwd = dir;
    const kit::Run again = kit::RunVemo(args, plain);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(kit::ListDir(out), c.written);
  }
}

}  // namespace
