// Host names made by hob and png from catalogue names: never hidden, never
// taken for an option, a dangling link counted as a taken name, and a digit
// name that keeps the type.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "disk_builder.h"
#include "extract_helpers.h"
#include "run_vemo.h"

namespace {

constexpr std::size_t kScreen = 6912;

std::string Written(const std::string& operation, const std::string& name, const std::string& host) {
  return "(INFO ) " + operation + ": BetaDisk file '" + name + "' written to '" + host + "'\n";
}

// Screens named ".", ".." and "-rf": the names once gave "..$C", "...$C" and
// "-rf.$C" (hidden files, an option for a script).
TEST(HostNames, NeverBeginWithADotOrADash) {
  const std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk();
  for (const char* name : {".", "..", "-rf"}) kit::AddCode(d, name, 16384, kit::Pattern(kScreen, 3));
  cpkit::PutDisk(dir, d);
  const std::string hob = cpkit::MakeSubdir(dir, "hob");
  const std::string png = cpkit::MakeSubdir(dir, "png");
  kit::Run r = cpkit::OnDisk(dir, "hob", {"hob"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kit::ListDir(hob), (std::vector<std::string>{"_.$C", "_..$C", "_rf.$C"}));
  r = cpkit::OnDisk(dir, "png", {"png"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kit::ListDir(png), (std::vector<std::string>{"_..C.png", "_.C.png", "_rf.C.png"}));
}

// A dangling link at the wanted name is a taken name: the next digit name is
// used and the link stays (hob and png once stopped with status 6).
TEST(HostNames, DanglingLinkIsATakenName) {
  struct Case {
    const char* command;
    const char* operation;
    const char* wanted;
    const char* digit;
  };
  const std::vector<Case> cases = {
      {"hob", "MakeHobeta", "voxel an.$m", "voxel a0.$m"},
      {"png", "MakePng", "voxel an.m.png", "voxel a0.m.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string dir = kit::ScratchDir();
    kit::Disk d = kit::NewDisk();
    kit::Entry e;
    e.name = "voxel an";
    e.type = 'm';
    e.w9 = 16384;
    e.w11 = kScreen;
    kit::AddFile(d, e, kit::Pattern(kScreen, 4));
    cpkit::PutDisk(dir, d);
    const std::string out = cpkit::MakeSubdir(dir, "out");
    ASSERT_EQ(symlink("../gone", (out + "/" + c.wanted).c_str()), 0);
    const kit::Run r = cpkit::OnDisk(dir, c.command, {"out"});
    EXPECT_EQ(r.err, Written(c.operation, "voxel an.m", std::string("out/") + c.digit));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(kit::ListDir(out), (std::vector<std::string>{c.digit, c.wanted}));
    struct stat st;
    ASSERT_EQ(lstat((out + "/" + c.wanted).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(access((dir + "/gone").c_str(), F_OK), 0);
  }
}

}  // namespace
