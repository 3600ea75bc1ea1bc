// A loader .tap as a Spectrum loads it: a one-line BASIC loader whose machine
// code lies behind the program in the same allocation is copied with -C4,
// loaded with LOAD "" in the Fuse emulator (headless, on a private X display,
// with the free OpenSE BASIC ROM) and started with GO TO 10; its code turns
// the border blue, which only happens when the whole data block came in and
// the code stands where RANDOMIZE USR looks. Slow (seconds a run): runs only
// with VEMO_EMULATOR_TESTS=1 and the emulator installed, and again when the
// emulator fails to start or a key is lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_builder.h"
#include "emulator.h"
#include "extract_helpers.h"
#include "run_vemo.h"

namespace {

using kit::Bytes;

// 10 RANDOMIZE USR (PEEK 23627+256*PEEK 23628+4): the code right behind the
// variables' end mark and the autostart line (VARS + 4), as tokenised by
// zmakebas.
const Bytes kLoaderProgram = {
    0x00, 0x0A, 0x30, 0x00, 0xF9, 0xC0, 0x28, 0xBE, 0x32, 0x33, 0x36, 0x32, 0x37, 0x0E, 0x00, 0x00, 0x4B, 0x5C,
    0x00, 0x2B, 0x32, 0x35, 0x36, 0x0E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x2A, 0xBE, 0x32, 0x33, 0x36, 0x32, 0x38,
    0x0E, 0x00, 0x00, 0x4C, 0x5C, 0x00, 0x2B, 0x34, 0x0E, 0x00, 0x00, 0x04, 0x00, 0x00, 0x29, 0x0D};
const Bytes kTrailer = {0x80, 0xAA, 0x0A, 0x00};  // end of variables, TR-DOS mark, line 10
// LD A,1; OUT (254),A; LD A,0Fh; LD (BORDCR),A; RET: a blue border that stays.
const Bytes kBlueBorder = {0x3E, 0x01, 0xD3, 0xFE, 0x3E, 0x0F, 0x32, 0x48, 0x5C, 0xC9};
constexpr uint8_t kSectors = 3;
constexpr int kAttempts = 3;

// Fuse's colours come through 16-bit drawing: blue by a margin, bright or not.
bool IsBlue(const emu::Screen& s, int x, int y) {
  const auto [r, g, b] = emu::Rgb(s, x, y);
  return r < 0x40 && g < 0x40 && b >= 0x80;
}

TEST(LoaderInEmulator, LoaderFindsItsCodeBehindTheProgram) {
  if (const std::string why = emu::Unavailable(); !why.empty()) GTEST_SKIP() << why;

  const std::string dir = kit::ScratchDir();
  Bytes data = cpkit::Cat({kLoaderProgram, kTrailer, kBlueBorder});
  data.resize(kSectors * kit::kSectorSize, 0);
  const auto len = static_cast<uint16_t>(kLoaderProgram.size());
  kit::Disk d = kit::NewDisk();
  cpkit::PutEntry(d, 0, kit::Entry{"prog", 'B', len, len, kSectors, 0, 1}, data);
  cpkit::SetFileCount(d, 1, 0);
  cpkit::PutDisk(dir, d);
  cpkit::MakeSubdir(dir, "out");
  kit::Run cp = cpkit::OnDisk(dir, "cp", {"-C4", "prog", "out"});
  ASSERT_EQ(cp.status, 0) << cp.err;
  // Return leaves the start screen; the border is read before and after GO TO 10.
  const std::vector<emu::Step> steps = {
      {"\n", 1, ""}, {"load\"\"\n", 4, ""}, {"goto 10", 0, "before"}, {"\n", 2, "after"}};

  // Border points of the 320x240 window: the four sides.
  const int kPoints[][2] = {{8, 8}, {160, 8}, {8, 120}, {312, 120}};
  bool blueBefore = true, blueAfter = false;
  for (int attempt = 0; attempt < kAttempts && !blueAfter; ++attempt) {
    const emu::Session session = emu::Load(dir, "out/prog.tap", steps);
    if (!session.started) continue;
    const emu::Screen& before = session.shots.at("before");
    const emu::Screen& after = session.shots.at("after");
    blueBefore = blueAfter = true;
    for (const auto& pt : kPoints) {
      blueBefore = blueBefore && IsBlue(before, pt[0], pt[1]);
      blueAfter = blueAfter && IsBlue(after, pt[0], pt[1]);
    }
  }
  EXPECT_FALSE(blueBefore) << "the border was blue before the loader ran";
  EXPECT_TRUE(blueAfter) << "the loader's code did not run";
}

}  // namespace
