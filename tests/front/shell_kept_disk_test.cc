// The shell keeps the decoded disk of a container from one line to the next
// only while the mounted file stays the same file, unchanged: a file changed
// between two lines, or another file under the same name, is decoded again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "containers.h"
#include "disk_builder.h"
#include "scratch_cli.h"

namespace {

using kit::Bytes;

constexpr char kPrompt[] = "$ ";

Bytes Archive(const std::string& name, std::size_t bytes) {
  kit::Disk d = kit::NewDisk(0x16, "KEPT");
  kit::AddCode(d, name, 32768, kit::Pattern(bytes, 3));
  return kit::Scl(d);
}

class ShellKeptDisk : public kit::ScratchCli {};

// The file is replaced while the shell waits for its next line (the script
// waits for the first listing before it replaces the file): the second ls
// lists the new archive.
TEST_F(ShellKeptDisk, FileChangedBetweenTwoLinesIsReadAgain) {
  Put("d.scl", Archive("first", 1000));
  Put("new.scl", Archive("second", 3000));
  const std::string script =
      "cd '" + dir_ + "' && mkfifo in && { '" + kit::BinaryPath() +
      "' sh -Fd.scl < in > out 2> err & } && exec 3> in && echo ls >&3 && echo 'echo MARK' >&3 && "
      "until grep -q MARK out; do sleep 0.05; done; mv new.scl d.scl && echo ls >&3 && exec 3>&- && wait";
  kit::RunOptions opt;
  opt.binary = "/bin/bash";
  opt.env["PATH"] = "/usr/bin:/bin";
  const kit::Run r = kit::RunVemo({"-c", script}, opt);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string first = Vemo({"ls", "-Fd.scl"}).out;  // d.scl is the new archive now
  Put("old.scl", Archive("first", 1000));
  const std::string old = Vemo({"ls", "-Fold.scl"}).out;
  ASSERT_NE(first, old);
  EXPECT_EQ(kit::ReadText(dir_ + "/out"), std::string(kPrompt) + old + kPrompt + "MARK\n" + kPrompt + first + kPrompt);
}

// The same name in another directory, same size, same modification time:
// another file all the same.
TEST_F(ShellKeptDisk, SameNameElsewhereIsAnotherFile) {
  std::filesystem::create_directory(dir_ + "/a");
  std::filesystem::create_directory(dir_ + "/b");
  Put("a/d.scl", Archive("alpha", 2000));
  Put("b/d.scl", Archive("bravo", 2000));
  const auto when = std::filesystem::last_write_time(dir_ + "/a/d.scl");
  std::filesystem::last_write_time(dir_ + "/b/d.scl", when);
  const kit::Run r = Vemo({"sh", "-Fd.scl"}, "cd a\nls\ncd ../b\nls\ncd ../a\nls\n");
  const std::string a = Vemo({"ls", "-Fa/d.scl"}).out;
  const std::string b = Vemo({"ls", "-Fb/d.scl"}).out;
  ASSERT_NE(a, b);
  EXPECT_EQ(r.out, std::string(kPrompt) + kPrompt + a + kPrompt + kPrompt + b + kPrompt + kPrompt + a + kPrompt);
}

// A damaged disk is decoded again on every line, so every line reports it.
TEST_F(ShellKeptDisk, DamageIsReportedOnEveryLine) {
  Bytes scl = Archive("cut", 3000);
  scl.resize(scl.size() - 600);
  Put("cut.scl", scl);
  const kit::Run one = Vemo({"ls", "-Fcut.scl"});
  ASSERT_NE(one.err, "");
  const kit::Run r = Vemo({"sh", "-Fcut.scl"}, "ls\nls\n");
  EXPECT_EQ(r.err, one.err + one.err + "(INFO ) ExecShell: Exiting shell; 0 (fatal) error(s) encountered\n");
}

}  // namespace
