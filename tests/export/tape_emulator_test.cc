// The tape that `tap` writes, loaded by a Spectrum's own loader: Fuse runs
// headless on a private X display with the free OpenSE BASIC ROM, `LOAD ""`
// is typed, and the screen is read back. The disk holds a BASIC loader that
// sets the border and loads a screen, and the screen; the tape must start the
// loader by itself (the autostart line in its header) and show every pixel of
// the screen. Slow and a little flaky at the emulator's start, so the run is
// retried; runs only with VEMO_EMULATOR_TESTS=1 and the emulator installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "emulator.h"
#include "extract_helpers.h"
#include "run_vemo.h"
#include "tool_run.h"

namespace {

using kit::Bytes;

constexpr uint16_t kAutostart = 10;
constexpr uint16_t kScreenAddress = 16384;
constexpr std::size_t kBitmapBytes = 6144;
constexpr std::size_t kAttributeBytes = 768;
constexpr int kWidth = 256, kHeight = 192;
constexpr int kDisplayX = 32, kDisplayY = 24;  // the display inside Fuse's 320x240 window
constexpr int kBorderX = 8, kBorderY = 8;
constexpr int kAttempts = 3;
constexpr uint8_t kFlash = 0x80, kBright = 0x40;

Bytes Screen() {
  Bytes screen = kit::Pattern(kBitmapBytes, 11);
  Bytes attributes = kit::Pattern(kAttributeBytes, 13);
  for (uint8_t& a : attributes) a &= static_cast<uint8_t>(~kFlash);
  screen.insert(screen.end(), attributes.begin(), attributes.end());
  return screen;
}

// Pixel differences between the shot's display and the screen bytes.
int Differences(const emu::Screen& s, const Bytes& screen) {
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int row = (y & 0xC0) << 5 | (y & 0x07) << 8 | (y & 0x38) << 2;
      const bool ink = screen[static_cast<std::size_t>(row | x >> 3)] >> (7 - (x & 7)) & 1;
      const uint8_t attr = screen[kBitmapBytes + static_cast<std::size_t>(y / 8 * 32 + x / 8)];
      const int colour = ink ? attr & 7 : attr >> 3 & 7;
      if (emu::Seen(s, kDisplayX + x, kDisplayY + y) != emu::Expected(colour, attr & kBright)) ++wrong;
    }
  }
  return wrong;
}

TEST(TapeEmulatorTest, LoaderStartsByItselfAndLoadsTheScreen) {
  if (const std::string why = emu::Unavailable({"zmakebas"}); !why.empty()) GTEST_SKIP() << why;

  const std::string dir = kit::ScratchDir();
  kit::WriteText(dir + "/loader.bas", "10 BORDER 1: LOAD \"\" SCREEN$ : PAUSE 0\n");
  ASSERT_EQ(toolkit::Tool(dir, "zmakebas -r -o loader.bin loader.bas").status, 0);
  const Bytes program = kit::ReadBytes(dir + "/loader.bin");
  kit::Disk d = kit::NewDisk();
  kit::AddBasic(d, "loader", program, static_cast<uint16_t>(program.size()), kAutostart);
  const Bytes screen = Screen();
  kit::AddCode(d, "screen", kScreenAddress, screen);
  cpkit::PutDisk(dir, d);
  const kit::Run r = cpkit::OnDisk(dir, "tap", {"-D3", "sample.tap"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Return leaves the start screen; the loader must start by itself.
  const std::vector<emu::Step> steps = {{"\n", 1, ""}, {"load \"\"\n", 5, "shot"}};

  int wrong = -1;
  bool border = false;
  std::string log;
  for (int attempt = 0; attempt < kAttempts && wrong != 0; ++attempt) {
    const emu::Session session = emu::Load(dir, "sample.tap", steps);
    const emu::Screen& shot = session.shots.at("shot");
    if (!session.started || !shot.complete) {
      log = session.log;
      continue;
    }
    // BORDER 1 ran: the loader started by itself from the autostart line.
    border = emu::Seen(shot, kBorderX, kBorderY) == emu::Expected(1, false);
    wrong = Differences(shot, screen);
  }
  if (wrong < 0) GTEST_SKIP() << "NOTE: the emulator did not start; " << log;
  EXPECT_TRUE(border) << "the border is not blue";
  EXPECT_EQ(wrong, 0) << "pixels that differ from the screen loaded from the tape";
}

}  // namespace
