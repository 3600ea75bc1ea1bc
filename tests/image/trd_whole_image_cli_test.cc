// trd keeps every track an image holds (also beyond its disk type), refuses a
// disk that is not TR-DOS and words it would otherwise ignore, writing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"

namespace {

constexpr int kFatal = 5;
constexpr int kExtraTracks = 12;  // an 86-cylinder disk typed as 80

std::string RealImage(const std::string& name) { return std::string(VEMO_SOURCE_DIR) + "/../shared/real/" + name; }

kit::Run VemoIn(const std::string& dir, const std::vector<std::string>& args) {
  kit::RunOptions opt;
  opt.cwd = dir;
  return kit::RunVemo(args, opt);
}

// A .trd of an 80-cylinder type with 12 more tracks of data behind the disk.
TEST(TrdWholeImage, TracksBeyondTheDiskTypeAreKept) {
  kit::Disk d = kit::NewDisk();
  kit::AddCode(d, "code", 32768, kit::Pattern(1000, 1));
  kit::Bytes dump = kit::RawDump(d);
  const kit::Bytes extra = kit::Pattern(static_cast<std::size_t>(kExtraTracks) * kit::kTrackBytes, 7);
  dump.insert(dump.end(), extra.begin(), extra.end());
  const std::string dir = kit::ScratchDir();
  kit::WriteFile(dir + "/big.trd", dump);
  const kit::Run r = VemoIn(dir, {"trd", "-M0", "-Fbig.trd", "out.trd"});
  EXPECT_EQ(r.err,
            "(INFO ) MakeTrd: 'big.trd' holds 172 tracks, more than the 160 of its disk type; all kept\n"
            "(INFO ) MakeTrd: 172 tracks of 'big.trd' written to 'out.trd'\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(kit::ReadBytes(dir + "/out.trd"), dump);
}

// The real empty 86-cylinder format as a UDI: all 172 tracks come out.
TEST(TrdWholeImage, RealEightySixCylinderUdi) {
  const std::string name = "beta128-empty.udi";
  if (!std::filesystem::exists(RealImage(name))) GTEST_SKIP() << "no real images";
  const std::string dir = kit::ScratchDir();
  std::filesystem::copy_file(RealImage(name), dir + "/" + name);
  const kit::Run r = VemoIn(dir, {"trd", "-F" + name, "out.trd"});
  EXPECT_EQ(r.err,
            "(INFO ) MakeTrd: 'beta128-empty.udi' holds 172 tracks, more than the 160 of its disk type; all kept\n"
            "(INFO ) MakeTrd: 172 tracks of 'beta128-empty.udi' written to 'out.trd'\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(kit::ReadBytes(dir + "/out.trd").size(), 172u * kit::kTrackBytes);
}

// A PC disk would give a .trd of zeros: refused, nothing written.
TEST(TrdWholeImage, DiskThatIsNotTrDosIsRefused) {
  kit::Bytes zeros(static_cast<std::size_t>(160) * kit::kTrackBytes, 0);
  const std::string dir = kit::ScratchDir();
  kit::WriteFile(dir + "/pc.trd", zeros);
  kit::Run r = VemoIn(dir, {"trd", "-M0", "-Fpc.trd", "out.trd"});
  EXPECT_EQ(r.err,
            "(ERROR) MountDisk: File 'pc.trd' probably not a BetaDisk; media descriptor: 00h\n"
            "(FATAL) MakeTrd: 'pc.trd' is no TR-DOS disk (TR-DOS id 00h, disk type 00h); nothing written\n");
  EXPECT_EQ(r.status, kFatal);
  EXPECT_FALSE(kit::FileExists(dir + "/out.trd"));
  const std::string name = "Transylvania.td0";
  if (!std::filesystem::exists(RealImage(name))) GTEST_SKIP() << "no real images";
  std::filesystem::copy_file(RealImage(name), dir + "/" + name);
  r = VemoIn(dir, {"trd", "-D5", "-F" + name, "out.trd"});
  EXPECT_EQ(r.err, "(FATAL) MakeTrd: 'Transylvania.td0' is no TR-DOS disk (TR-DOS id 00h, disk type 00h); nothing written\n");
  EXPECT_EQ(r.status, kFatal);
  EXPECT_FALSE(kit::FileExists(dir + "/out.trd"));
}

// trd takes the whole disk and no names: a word besides the target is a
// mistake, refused before anything is written.
TEST(TrdWholeImage, ExtraWordsAreRefused) {
  const std::string dir = kit::ScratchDir();
  kit::WriteFile(dir + "/disk.trd", kit::RawDump(kit::NewDisk()));
  for (const std::vector<std::string>& words : {std::vector<std::string>{"out.trd", "more.trd"},
                                               std::vector<std::string>{"prog", "out.trd"}}) {
    std::vector<std::string> args = {"trd", "-M0", "-Fdisk.trd"};
    args.insert(args.end(), words.begin(), words.end());
    const kit::Run r = VemoIn(dir, args);
    EXPECT_EQ(r.err, "(FATAL) MakeTrd: Command 'trd' takes no names; '" + words[0] + "' refused\n");
    EXPECT_EQ(r.status, kFatal);
    EXPECT_EQ(kit::ListDir(dir), std::vector<std::string>{"disk.trd"});
  }
}

}  // namespace
