// End-to-end tests of who owns the file list: a list read at start-up, the
// words of a typed line, a list file named on a typed line, and the order in
// which a shell session hands them over and releases them. Every case runs the
// built binary (the sanitizer build too) and compares everything it did.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "extract_helpers.h"
#include "run_vemo.h"

namespace {

using kit::Bytes;

constexpr char kDump[] = "d.trd";
constexpr uint16_t kCodeStart = 32768;
constexpr uint16_t kProgLine = 10;
constexpr std::size_t kProgBytes = 40;
constexpr std::size_t kCodeBytes = 300;
constexpr std::size_t kCodeSectorBytes = 2 * kit::kSectorSize;
constexpr char kExit0[] = "(INFO ) ExecShell: Exiting shell; 0 (fatal) error(s) encountered\n";
constexpr char kExit1[] = "(INFO ) ExecShell: Exiting shell; 1 (fatal) error(s) encountered\n";

class ShellFileList : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kit::ScratchDir();
    kit::Disk d = kit::NewDisk();
    kit::AddBasic(d, "prog", kit::Pattern(kProgBytes, 3), kProgBytes, kProgLine);
    kit::AddCode(d, "other", kCodeStart, kit::Pattern(kCodeBytes, 4));
    kit::WriteFile(dir_ + "/" + kDump, kit::RawDump(d));
    kit::WriteText(dir_ + "/list", "prog\n");
    kit::WriteText(dir_ + "/both", "other\r\nprog\r\n");
    kit::WriteText(dir_ + "/empty", "");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  kit::Run Vemo(const std::vector<std::string>& args, const std::string& input) {
    kit::RunOptions opt;
    opt.cwd = dir_;
    opt.input = input;
    return kit::RunVemo(args, opt);
  }

  std::string dir_;
};

struct Case {
  std::string listFile;  // the start-up "@" word names this file; "" = no list at start-up
  std::string script;    // typed lines
  std::string out;
  std::string err;
};

// The forms that once released a list through the wrong owner (abort or
// segfault, buffered output lost), and the hand-overs around them.
TEST_F(ShellFileList, StartUpListThenTypedLines) {
  const Case kCases[] = {
      {"list", "ls prog\nexit\n", "$ prog\n$ ", kExit0},
      {"list", "ls -l- prog\nexit\n", "$ prog\n$ ", kExit0},
      {"empty", "ls prog\nexit\n", "$ prog\n$ ", kExit0},
      {"list", "dc prog\n1 2 +\nq\nexit\n", "$ 3\n$ ", kExit0},
      {"empty", "dc prog\n1 2 +\nq\nexit\n", "$ 3\n$ ", kExit0},
      {"list", "ls -Fnone.trd prog\nls -Fd.trd other\nexit\n", "$ $ other\n$ ",
       std::string("(FATAL) MountDisk: Unable to mount file 'none.trd'\n") + kExit1},
      // A typed line without names keeps the start-up list for itself; the
      // next line has none left and selects everything.
      {"list", "ls\nls\nexit\n", "$ prog\n$ prog\nother\n$ ", kExit0},
      {"empty", "ls\nls\nexit\n", "$ $ prog\nother\n$ ", kExit0},
      {"list", "ls *\nexit\n", "$ prog\nother\n$ ", kExit0},
      // A list file on a typed line replaces the one from start-up.
      {"list", "ls @both\nls @list\nls other\nexit\n", "$ prog\nother\n$ prog\n$ other\n$ ", kExit0},
      {"list", "echo x\nls\nexit\n", "$ x\n$ prog\nother\n$ ", kExit0},
      {"", "ls @list\nls prog\nls @empty\nls\nexit\n", "$ prog\n$ prog\n$ $ prog\nother\n$ ", kExit0},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> args = {"sh", "-M0", std::string("-F") + kDump};
    if (!c.listFile.empty()) args.push_back("@" + c.listFile);
    kit::Run r = Vemo(args, c.script);
    const std::string what = "@" + c.listFile + " then " + c.script;
    EXPECT_EQ(r.out, c.out) << what;
    EXPECT_EQ(r.err, c.err) << what;
    EXPECT_EQ(r.status, 0) << what;
  }
}

// cp after a start-up list: the typed names select, the file is written whole.
TEST_F(ShellFileList, CopyAfterStartUpList) {
  kit::Run r = Vemo({"sh", "-M0", std::string("-F") + kDump, "@list"}, "cp -C0 other .\nexit\n");
  EXPECT_EQ(r.out, "$ $ ");
  EXPECT_EQ(r.err, cpkit::Copied("other", "./other.cod") + kExit0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(kit::ListDir(dir_), (std::vector<std::string>{"both", "d.trd", "empty", "list", "other.cod"}));
  Bytes whole = kit::Pattern(kCodeBytes, 4);
  whole.resize(kCodeSectorBytes, 0);  // CODE goes out in whole sectors
  EXPECT_EQ(kit::ReadBytes(dir_ + "/other.cod"), whole);
}

// Outside the shell a list file lives as long as the command: with ls it
// selects, with dc (which ignores it) it is read and released all the same.
TEST_F(ShellFileList, ListFileOnTheCommandLine) {
  kit::Run ls = Vemo({"ls", "-M0", std::string("-F") + kDump, "@both"}, "");
  EXPECT_EQ(ls.out, "prog\nother\n");
  EXPECT_EQ(ls.err, "");
  EXPECT_EQ(ls.status, 0);
  kit::Run dc = Vemo({"dc", "@list"}, "6 7 *\nq\n");
  EXPECT_EQ(dc.out, "42\n");
  EXPECT_EQ(dc.err, "");
  EXPECT_EQ(dc.status, 0);
}

}  // namespace
