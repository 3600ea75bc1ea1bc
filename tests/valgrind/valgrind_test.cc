// vemo under valgrind's memcheck: a representative shell session and the
// copy of whole disks must show no memory error and leave no heap block
// behind. Skipped where valgrind is missing and for a binary built with the
// sanitizers, which valgrind cannot run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "disk_builder.h"
#include "hardening_helpers.h"
#include "run_vemo.h"

namespace {

using harden::Bytes;

constexpr int kValgrindTimeout = 300;
constexpr int kValgrindFailed = 99;  // --error-exitcode: never a status of vemo

std::string FindValgrind() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string path = std::string(dir) + "/valgrind";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// A sanitizer runtime in the binary shows in its symbol names.
bool BuiltWithSanitizers() {
  const Bytes b = kit::ReadBytes(kit::BinaryPath());
  const std::string marker = "__asan_";
  return std::search(b.begin(), b.end(), marker.begin(), marker.end()) != b.end();
}

struct Memcheck {
  kit::Run run;
  std::string log;
};

// The C++ runtime, linked statically, keeps its emergency exception pool
// for the whole process; valgrind cannot release it at the end.
constexpr const char* kRuntimePool =
    "{\n"
    "   emergency exception pool of the C++ runtime\n"
    "   Memcheck:Leak\n"
    "   match-leak-kinds: reachable\n"
    "   fun:malloc\n"
    "   fun:_GLOBAL__sub_I_eh_alloc.cc\n"
    "}\n"
    "{\n"
    "   emergency exception pool of the C++ runtime, in its own object\n"
    "   Memcheck:Leak\n"
    "   match-leak-kinds: reachable\n"
    "   fun:malloc\n"
    "   ...\n"
    "   obj:*libstdc++*\n"
    "}\n";

Memcheck UnderValgrind(const std::string& dir, const std::vector<std::string>& vemoArgs, const std::string& input) {
  const std::string supp = dir + "/runtime.supp";
  kit::WriteText(supp, kRuntimePool);
  kit::RunOptions opt;
  opt.cwd = dir;
  opt.input = input;
  opt.binary = FindValgrind();
  opt.timeoutSeconds = kValgrindTimeout;
  const std::string log = dir + "/memcheck.log";
  std::vector<std::string> args = {"--error-exitcode=" + std::to_string(kValgrindFailed), "--leak-check=full",
                                   "--show-leak-kinds=all", "--errors-for-leak-kinds=all", "--suppressions=" + supp,
                                   "--log-file=" + log, kit::BinaryPath()};
  args.insert(args.end(), vemoArgs.begin(), vemoArgs.end());
  Memcheck m{kit::RunVemo(args, opt), ""};
  m.log = kit::ReadText(log);
  unlink(log.c_str());
  unlink(supp.c_str());
  return m;
}

// Every leak kind counts as an error, so 0 errors also means no block of the
// tool's own is left on the heap, reachable or not.
void ExpectClean(const Memcheck& m, int status) {
  EXPECT_EQ(m.run.status, status) << m.log;
  EXPECT_NE(m.log.find("ERROR SUMMARY: 0 errors"), std::string::npos) << m.log;
}

class Valgrind : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindValgrind().empty()) GTEST_SKIP() << "valgrind is not installed";
    if (BuiltWithSanitizers()) GTEST_SKIP() << "the binary is built with sanitizers";
  }
};

// A full double-sided 80-track disk: programs, code across track boundaries,
// arrays, an erased file, a damaged entry.
kit::Disk FullDisk() {
  kit::Disk d = kit::NewDisk(0x16, "FULLDISK");
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    kit::AddBasic(d, "prog" + n, kit::Pattern(900 + 37 * i, static_cast<uint8_t>(i)), 800, 10 + i);
    kit::AddCode(d, "code" + n, 0x6000, kit::Pattern(20000 + 311 * i, static_cast<uint8_t>(i + 40)));
    kit::AddArray(d, "num" + n, 0x9000, {4, 3}, kit::Pattern(60, static_cast<uint8_t>(i)));
    kit::AddArray(d, "chr" + n, 0x9000, {10}, kit::Pattern(10, static_cast<uint8_t>(i)));
  }
  kit::EraseEntry(d, 3);
  harden::PutEntry(d, 80, harden::MakeEntry("broken", 'B', 100, 100, 0, 1));
  return d;
}

TEST_F(Valgrind, ShellSessionIsClean) {
  const std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk(0x19, "SESSION");
  kit::AddBasic(d, "prog", kit::Pattern(510, 1), 400, 10);
  kit::AddCode(d, "bytes", 0x8000, kit::Pattern(5000, 2));
  kit::AddArray(d, "nums", 0x9000, {3}, kit::Pattern(15, 3));
  kit::WriteFile(dir + "/disk.trd", kit::RawDump(d));
  kit::AnaOptions ana;
  ana.interleave = 2;
  kit::WriteFile(dir + "/disk.ana", kit::AnaDump(d, ana));
  kit::WriteText(dir + "/names.lst", "prog\r\nby*\n\x1a");
  kit::WriteText(dir + "/vemo.cfg", "-M0\r\n-Fdisk.trd\n-Ivemo.cfg\nremark\n");
  harden::MakeDir(dir, "out");
  harden::MakeDir(dir, "sub");
  const std::string session =
      "mount -M0 -Fdisk.trd\n"
      "mount\n"
      "ls -l -u\n"
      "ls @names.lst\n"
      "df\n"
      "di\n"
      "od -t2 -c\n"
      "od -t99\n"
      "cp -C0 * out\n"
      "cp -C1 @names.lst out\n"
      "cp -C2 -S * out\n"
      "cp -C3 -# * out\n"
      "cp -C4 -$ -dZ * out\n"
      "cp nowhere\n"
      "ls @missing.lst\n"
      "mount -Fdisk.ana -M1\n"
      "cp -C4 -S * out\n"
      "sh -Ivemo.cfg -D0\n"
      "ls\n"
      "sh -D2\n" +
      std::string(300, 'x') +
      "\n"
      "cd sub\n"
      "pwd\n"
      "cd ..\n"
      "echo   done\n"
      "# remark\n"
      "env\n"
      "man\n"
      "help\n"
      "dc\n"
      "1 2 + 3 *\n"
      "0 @ 5 !\n"
      "q\n"
      "LS\n"
      "exit\n";
  const Memcheck m = UnderValgrind(dir, {}, session);
  ExpectClean(m, 0);
  EXPECT_NE(m.run.err.find("Exiting shell; 3 (fatal) error(s) encountered"), std::string::npos) << m.run.err;
}

TEST_F(Valgrind, CopyOfWholeDisksIsClean) {
  const std::string dir = kit::ScratchDir();
  const kit::Disk d = FullDisk();
  kit::WriteFile(dir + "/disk.trd", kit::RawDump(d));
  kit::AnaOptions ana;
  ana.interleave = 3;
  kit::WriteFile(dir + "/disk.ana", kit::AnaDump(d, ana));
  struct Run {
    std::vector<std::string> args;
    std::size_t files;
  };
  const std::vector<Run> runs = {
      {{"cp", "-M0", "-C4", "-Fdisk.trd", "raw"}, 80},
      {{"cp", "-S", "-u", "-s", "-C1", "-Fdisk.ana", "ana"}, 81},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.args.back());
    harden::MakeDir(dir, r.args.back());
    ExpectClean(UnderValgrind(dir, r.args, ""), 0);
    EXPECT_EQ(harden::ListDir(dir + "/" + r.args.back()).size(), r.files);
  }
}

}  // namespace
