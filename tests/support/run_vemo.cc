/*
 * Runs the vemo binary in a forked child whose standard input, output and error are files in a
 * fresh scratch directory, then polls for its exit until a deadline and reads the captured text
 * back before deleting those files. Every scratch directory is created under one parent per test
 * process, built on first use under TMPDIR or /tmp and removed by an exit handler. The child gets
 * only the environment and arguments built here, so a test controls everything vemo sees.
 */
#include "run_vemo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "disk_builder.h"

namespace kit {
namespace {

constexpr int kPollMillis = 2;

// Runs only in the forked child. Any failure exits with 127, the status a failed execve also
// gives. _exit is used because it skips the atexit handlers the child inherited, which would
// otherwise delete the shared scratch parent.
void RedirectOrDie(const std::string& path, int flags, int target) {
  int fd = open(path.c_str(), flags, 0644);
  if (fd < 0 || dup2(fd, target) < 0) _exit(127);
  close(fd);
}

}  // namespace

// VEMO_BINARY must be defined as a string when this file is compiled.
std::string BinaryPath() { return VEMO_BINARY; }

// Every scratch directory lives under one parent per test process, removed
// when the process ends.
const std::string& ScratchParent() {
  // Built once, on the first call. An empty TMPDIR counts as unset. mkdtemp rewrites the XXXXXX in
  // place, so templ must stay writable.
  static const std::string parent = [] {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/vemo-test-XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
  }();
  // Registered once parent is built, so the handler runs before parent's
  // destructor (exit handlers run in reverse order of registration).
  static const bool removedAtExit = [] {
    std::atexit([] { std::error_code ec; std::filesystem::remove_all(ScratchParent(), ec); });
    return true;
  }();
  (void)removedAtExit;
  return parent;
}

std::string ScratchDir() {
  // Each call makes a new directory under the parent, so tests never share one.
  std::string templ = ScratchParent() + "/XXXXXX";
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  return templ;
}

std::string CopyBinary(const std::string& dir) {
  std::string dest = dir + "/vemo";
  // Copies the bytes and then sets the mode, because WriteFile alone does not make the copy
  // executable.
  WriteFile(dest, ReadBytes(BinaryPath()));
  chmod(dest.c_str(), 0755);
  return dest;
}

Run RunVemo(const std::vector<std::string>& args, const RunOptions& opt) {
  // The three I/O files get their own directory, so two runs never overwrite each other's
  // captures.
  std::string io = ScratchDir();
  std::string inPath = io + "/stdin", outPath = io + "/stdout", errPath = io + "/stderr";
  WriteText(inPath, opt.input);
  std::string binary = opt.binary.empty() ? BinaryPath() : opt.binary;

  // The environment starts with just these two entries, so nothing from the test process leaks in.
  // opt.env is appended after them.
  std::vector<std::string> envStrings = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
  for (const auto& [k, v] : opt.env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // envp and argv point into envStrings and argStrings. Those strings live until the function
  // returns, which is past execve in the child.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {binary};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // All allocation is done before fork, so the child only calls chdir, dup2 and execve.
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0) _exit(127);
    RedirectOrDie(inPath, O_RDONLY, 0);
    RedirectOrDie(outPath, O_WRONLY | O_CREAT | O_TRUNC, 1);
    RedirectOrDie(errPath, O_WRONLY | O_CREAT | O_TRUNC, 2);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  Run r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(opt.timeoutSeconds);
  int wstatus = 0;
  for (;;) {
    // WNOHANG turns this into a poll every kPollMillis, so a hung vemo cannot block the test
    // beyond the deadline.
    pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      // The killed child is reaped so it does not linger. Status -2 cannot be confused with any
      // exit code or 128+signal value.
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      r.status = -2;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMillis));
  }
  if (r.status != -2) {
    // A death by signal maps to 128 + signal number, so SIGABRT (6) gives 134.
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus)) r.status = 128 + WTERMSIG(wstatus);
  }
  r.out = ReadText(outPath);
  r.err = ReadText(errPath);
  std::remove(inPath.c_str());
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  rmdir(io.c_str());
  return r;
}

}  // namespace kit
