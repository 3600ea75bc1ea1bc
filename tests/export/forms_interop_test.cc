// What hob, tap and scl write, read by independent tools: the tape of a
// program that zmakebas made is zmakebas' own tape, byte for byte, and
// tzxlist and listbasic accept it; scl2trd turns the SCL archive back into a
// disk that VEMO lists and extracts exactly as the original.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_builder.h"
#include "tool_run.h"
#include "extract_helpers.h"
#include "run_vemo.h"

namespace {

using cpkit::Cat;
using cpkit::OnDisk;
using cpkit::PutDisk;
using cpkit::Slice;
using cpkit::Text;
using kit::Bytes;
using toolkit::Tool;

constexpr uint16_t kAutostart = 20;
constexpr uint16_t kCodeAddress = 32768;
constexpr std::size_t kCodeLength = 1435;
constexpr std::size_t kHeaderBlock = 21;  // length, flag, 17 bytes, checksum
constexpr std::size_t kBlockFraming = 4;  // length, flag, checksum
constexpr char kListing[] = "10 PRINT \"HI\"\n20 LET a=5\n30 GO TO 10\n";

// The program bytes zmakebas makes of kListing, and its whole tape.
struct Made {
  Bytes program;
  Bytes tape;
};

Made Zmakebas(const std::string& dir) {
  kit::WriteText(dir + "/loader.bas", kListing);
  const toolkit::ToolRun r =
      Tool(dir, "zmakebas -a " + std::to_string(kAutostart) + " -n loader -o loader.tap loader.bas");
  EXPECT_EQ(r.status, 0) << r.out;
  Made m;
  m.tape = kit::ReadBytes(dir + "/loader.tap");
  if (m.tape.size() > kHeaderBlock + kBlockFraming)
    m.program = Slice(m.tape, kHeaderBlock + 3, m.tape.size() - kHeaderBlock - kBlockFraming);
  return m;
}

// loader (zmakebas' program), an erased file between it and the rest, code,
// an array and a file with a three-letter extension.
kit::Disk MakeDisk(const Bytes& program) {
  kit::Disk d = kit::NewDisk();
  kit::AddBasic(d, "loader", program, static_cast<uint16_t>(program.size()), kAutostart);
  kit::AddCode(d, "gone", kCodeAddress, kit::Pattern(700, 2));
  kit::EraseEntry(d, 1);
  kit::AddCode(d, "code", kCodeAddress, kit::Pattern(kCodeLength, 3));
  kit::AddArray(d, "nums", 40000, {3}, kit::Pattern(15, 5));
  kit::Entry text;
  text.name = "readme";
  text.type = 't';
  text.w9 = 0x7478;
  text.w11 = 300;
  kit::AddFile(d, text, kit::Pattern(300, 9));
  return d;
}

class FormsInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    toolkit::RequireTools({"tzxlist", "listbasic", "zmakebas", "scl2trd"});
    if (IsSkipped() || HasFatalFailure()) return;
    dir_ = kit::ScratchDir();
    made_ = Zmakebas(dir_);
    ASSERT_FALSE(made_.program.empty());
    PutDisk(dir_, MakeDisk(made_.program));
  }
  std::string dir_;
  Made made_;
};

TEST_F(FormsInteropTest, TapeOfAZmakebasProgramIsZmakebasTape) {
  const kit::Run r = OnDisk(dir_, "tap", {"all.tap"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes tape = kit::ReadBytes(dir_ + "/all.tap");
  EXPECT_EQ(Slice(tape, 0, made_.tape.size()), made_.tape);

  const toolkit::ToolRun list = Tool(dir_, "tzxlist all.tap");
  EXPECT_EQ(list.status, 0) << list.out;
  std::size_t passes = 0;
  for (std::size_t at = list.out.find("(PASS)"); at != std::string::npos; at = list.out.find("(PASS)", at + 1))
    ++passes;
  EXPECT_EQ(passes, 8u) << list.out;
  for (const char* line : {"Program: \"loader    \" LINE 20", "Bytes: \"code      \" CODE  32768, 1435",
                           "Number Array: \"nums      \" DATA A()",
                           // its start field "xt" as the address, as cp -C4 gives it (issue 17; it was 0)
                           "Bytes: \"readme    \" CODE  29816, 300"})
    EXPECT_NE(list.out.find(line), std::string::npos) << line << "\n" << list.out;

  const toolkit::ToolRun ours = Tool(dir_, "listbasic all.tap");
  EXPECT_EQ(ours.status, 0);
  EXPECT_EQ(ours.out, Tool(dir_, "listbasic loader.tap").out);
  EXPECT_NE(ours.out.find("   30 GO TO 10"), std::string::npos) << ours.out;
}

TEST_F(FormsInteropTest, Scl2trdOfTheArchiveListsAndExtractsAsTheOriginal) {
  kit::Run r = OnDisk(dir_, "scl", {"all.scl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const toolkit::ToolRun back = Tool(dir_, "scl2trd all.scl back.trd");
  ASSERT_EQ(back.status, 0) << back.out;

  const kit::Run listed = OnDisk(dir_, "ls", {"-D3"});
  kit::RunOptions opt;
  opt.cwd = dir_;
  const kit::Run relisted = kit::RunVemo({"ls", "-M0", "-Fback.trd", "-D3"}, opt);
  EXPECT_EQ(relisted.out, listed.out);
  EXPECT_EQ(relisted.out, "loader\ncode\nnums\nreadme\n");

  const std::string from = cpkit::MakeSubdir(dir_, "from"), again = cpkit::MakeSubdir(dir_, "again");
  for (const char* method : {"-C0", "-C4"}) {
    r = OnDisk(dir_, "cp", {"-D3", method, "from"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = kit::RunVemo({"cp", "-M0", "-Fback.trd", "-D3", method, "again"}, opt);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  const std::vector<std::string> names = kit::ListDir(from);
  EXPECT_EQ(names.size(), 8u);
  EXPECT_EQ(kit::ListDir(again), names);
  for (const auto& name : names) EXPECT_EQ(kit::ReadBytes(again + "/" + name), kit::ReadBytes(from + "/" + name)) << name;
}

}  // namespace
