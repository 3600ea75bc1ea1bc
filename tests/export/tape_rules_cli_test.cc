// One rule for every tape header, whichever command writes it: parameter 1 is
// the start field for every file that is not BASIC or an array; and tap warns
// of a BASIC block that a 48K Spectrum cannot load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"

namespace {

constexpr std::size_t kParam1 = 3 + 13;  // block length, flag, then the header's byte 13
constexpr unsigned kMaxBasic48k = 41449;  // the room a 48K Spectrum's LOAD leaves a program

std::string RealImage(const std::string& name) { return std::string(VEMO_SOURCE_DIR) + "/../shared/real/" + name; }

kit::Run VemoIn(const std::string& dir, const std::vector<std::string>& args) {
  kit::RunOptions opt;
  opt.cwd = dir;
  return kit::RunVemo(args, opt);
}

unsigned Param1(const kit::Bytes& tape) { return tape.at(kParam1) | tape.at(kParam1 + 1) << 8; }

// Type letters other than B, C and D load as CODE at their start field, as
// cp -C4 and json give it.
TEST(TapeRules, StartFieldOfEveryCodeLikeFileIsParameter1) {
  kit::Disk d = kit::NewDisk();
  kit::Entry music;
  music.name = "aggresso";
  music.type = 'm';
  music.w9 = 32768;
  music.w11 = 5508;
  kit::AddFile(d, music, kit::Pattern(5508, 3));
  const std::string dir = kit::ScratchDir();
  kit::WriteFile(dir + "/disk.trd", kit::RawDump(d));
  ASSERT_EQ(VemoIn(dir, {"tap", "-M0", "-Fdisk.trd", "a.tap"}).status, 0);
  const kit::Bytes tap = kit::ReadBytes(dir + "/a.tap");
  EXPECT_EQ(Param1(tap), 32768u);
  std::filesystem::create_directory(dir + "/cp");
  ASSERT_EQ(VemoIn(dir, {"cp", "-M0", "-Fdisk.trd", "-C4", "cp"}).status, 0);
  const kit::Bytes cp = kit::ReadBytes(dir + "/cp/aggresso.tap");
  // Kind and name as cp gives them; the length differs by design (cp takes
  // a CODE file's whole sectors, tap its exact length).
  EXPECT_EQ(kit::Bytes(tap.begin(), tap.begin() + 14), kit::Bytes(cp.begin(), cp.begin() + 14));
  EXPECT_EQ(Param1(cp), 32768u);
}

TEST(TapeRules, RealMusicFileLoadsAtItsStart) {
  const std::string name = "test_disk.trd";
  if (!std::filesystem::exists(RealImage(name))) GTEST_SKIP() << "no real images";
  const std::string dir = kit::ScratchDir();
  std::filesystem::copy_file(RealImage(name), dir + "/" + name);
  ASSERT_EQ(VemoIn(dir, {"tap", "-M0", "-F" + name, "aggresso", "a.tap"}).status, 0);
  EXPECT_EQ(Param1(kit::ReadBytes(dir + "/a.tap")), 32768u);
}

// A program of the limit loads, one byte more does not: tap says so and
// still writes the tape.
TEST(TapeRules, BasicTooLargeForA48kSpectrumIsWarned) {
  for (const unsigned length : {kMaxBasic48k, kMaxBasic48k + 1}) {
    SCOPED_TRACE(length);
    kit::Disk d = kit::NewDisk();
    kit::AddBasic(d, "big", kit::Pattern(length, 5), static_cast<uint16_t>(length), 10);
    const std::string dir = kit::ScratchDir();
    kit::WriteFile(dir + "/disk.trd", kit::RawDump(d));
    const kit::Run r = VemoIn(dir, {"tap", "-M0", "-Fdisk.trd", "-D3", "big.tap"});
    const std::string warning = "(WARN ) MakeTape: BASIC block of 'big.B' is " + std::to_string(length) +
                                " bytes long; a 48K Spectrum loads at most 41449\n";
    EXPECT_EQ(r.err, length > kMaxBasic48k ? warning : "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(kit::FileExists(dir + "/big.tap"));
  }
}

}  // namespace
