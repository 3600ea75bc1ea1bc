// Names or patterns that match nothing are a failure of every new command
// word (status 6, one message naming them), never a clean result; an empty
// disk without names is no failure for json and check.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"

namespace {

using Args = std::vector<std::string>;
constexpr int kIncomplete = 6;

struct EmptyCase {
  const char* word;
  const char* operation;
  Args target;        // the target words behind the names
  std::string left;   // what the message says was left unwritten
};

kit::Run VemoIn(const std::string& dir, const Args& args) {
  kit::RunOptions opt;
  opt.cwd = dir;
  return kit::RunVemo(args, opt);
}

TEST(EmptySelection, EveryNewWordFailsNamingWhatMatchedNothing) {
  const std::vector<EmptyCase> cases = {
      {"cat", "MakeCat", {}, ""},
      {"png", "MakePng", {"out"}, ""},
      {"hob", "MakeHobeta", {"out"}, "; nothing written to 'out/'"},
      {"tap", "MakeTape", {"t.tap"}, "; nothing written to 't.tap'"},
      {"scl", "MakeScl", {"t.scl"}, "; nothing written to 't.scl'"},
      {"json", "MakeJson", {}, ""},
      {"check", "MakeCheck", {}, ""},
  };
  kit::Disk d = kit::NewDisk();
  kit::AddCode(d, "code", 32768, kit::Pattern(100));
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string dir = kit::ScratchDir();
    kit::WriteFile(dir + "/disk.trd", kit::RawDump(d));
    std::filesystem::create_directory(dir + "/out");
    Args args = {c.word, "-M0", "-Fdisk.trd", "x*", "typo"};
    args.insert(args.end(), c.target.begin(), c.target.end());
    const kit::Run r = VemoIn(dir, args);
    EXPECT_EQ(r.err, std::string("(ERROR) ") + c.operation + ": No BetaDisk file matches 'x*', 'typo'" + c.left + "\n");
    EXPECT_EQ(r.status, kIncomplete);
    EXPECT_TRUE(kit::ListDir(dir + "/out").empty());
    EXPECT_FALSE(kit::FileExists(dir + "/t.tap") || kit::FileExists(dir + "/t.scl"));
  }
}

// json and check still give their document and report, and a name that
// matches leaves the status to the findings.
TEST(EmptySelection, JsonAndCheckStillReportAndMatchingNamesAreFine) {
  kit::Disk d = kit::NewDisk();
  kit::AddCode(d, "code", 32768, kit::Pattern(100));
  const std::string dir = kit::ScratchDir();
  kit::WriteFile(dir + "/disk.trd", kit::RawDump(d));
  kit::WriteFile(dir + "/empty.trd", kit::RawDump(kit::NewDisk()));
  kit::Run r = VemoIn(dir, {"check", "-M0", "-Fdisk.trd", "nothing"});
  EXPECT_EQ(r.out, "summary: damage 0, warnings 0, notes 0\n");
  EXPECT_EQ(r.status, kIncomplete);
  r = VemoIn(dir, {"json", "-M0", "-Fdisk.trd", "nothing"});
  EXPECT_TRUE(nlohmann::json::parse(r.out)["entries"].empty()) << r.out;
  EXPECT_EQ(r.status, kIncomplete);
  for (const char* word : {"check", "json"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(VemoIn(dir, {word, "-M0", "-Fdisk.trd", "co*"}).status, 0);
    const kit::Run empty = VemoIn(dir, {word, "-M0", "-Fempty.trd"});
    EXPECT_EQ(empty.err, "");
    EXPECT_EQ(empty.status, 0);
  }
}

}  // namespace
