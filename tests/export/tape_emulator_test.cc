// The tape that `tap` writes, loaded by a Spectrum's own loader: Fuse runs
// headless on a private X display with the free OpenSE BASIC ROM, `LOAD ""`
// is typed, and the screen is read back. The disk holds a BASIC loader that
// sets the border and loads a screen, and the screen; the tape must start the
// loader by itself (the autostart line in its header) and show every pixel of
// the screen. Slow and a little flaky at the emulator's start, so the run is
// retried; skipped when the emulator or its helpers are not installed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdint>
#include <string>

#include "disk_builder.h"
#include "extract_helpers.h"
#include "run_vemo.h"
#include "tool_run.h"

namespace {

using kit::Bytes;

constexpr char kRom[] = "/usr/share/spectrum-roms/opense.rom";
constexpr uint16_t kAutostart = 10;
constexpr uint16_t kScreenAddress = 16384;
constexpr std::size_t kBitmapBytes = 6144;
constexpr std::size_t kAttributeBytes = 768;
constexpr int kWidth = 256, kHeight = 192;
constexpr int kDisplayX = 32, kDisplayY = 24;  // the display inside Fuse's 320x240 window
constexpr int kBorderX = 8, kBorderY = 8;
constexpr int kAttempts = 3;
constexpr std::size_t kXwdFields = 25;
constexpr uint8_t kFlash = 0x80, kBright = 0x40;

// Starts X and Fuse, types Return, LOAD "" and Return, waits and takes a
// screenshot into shot.xwd. Fuse sometimes fails to start: tried a few times.
constexpr char kScript[] = R"(#!/bin/bash
set -u
exec 3> display.txt
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp > xvfb.log 2>&1 &
xpid=$!
for i in $(seq 50); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=:$(cat display.txt)
mkdir -p home
fpid=
for try in 1 2 3 4 5; do
  HOME=$PWD/home SDL_AUDIODRIVER=dummy fuse-sdl --machine 48 --rom-48 "$1" --no-sound --traps \
    --fastload --no-auto-load --tape sample.tap > fuse.log 2>&1 &
  fpid=$!
  sleep 2
  kill -0 $fpid 2> /dev/null && xdotool search --name Fuse > /dev/null && break
  kill $fpid 2> /dev/null
  fpid=
done
if [ -n "$fpid" ]; then
  win=$(xdotool search --name Fuse | head -1)
  xdotool windowfocus $win mousemove --window $win 10 10
  key() { xdotool keydown "$1"; sleep 0.08; xdotool keyup "$1"; sleep 0.08; }
  key Return; sleep 1
  for k in l o a d space; do key $k; done
  xdotool keydown Control_L; sleep 0.08; key p; key p; xdotool keyup Control_L; sleep 0.08
  key Return
  sleep 5
  xwd -root -silent > shot.xwd
  kill $fpid
fi
kill $xpid
)";

// A screenshot as XWD: a header of big-endian fields, a colour map, pixels.
struct Shot {
  Bytes data;
  std::array<uint32_t, kXwdFields> field{};
  std::size_t pixels = 0;

  bool Load(const Bytes& bytes) {
    data = bytes;
    if (data.size() < kXwdFields * 4) return false;
    for (std::size_t i = 0; i < kXwdFields; ++i)
      field[i] = static_cast<uint32_t>(data[4 * i] << 24 | data[4 * i + 1] << 16 | data[4 * i + 2] << 8 | data[4 * i + 3]);
    constexpr std::size_t kColourEntry = 12;
    pixels = field[0] + field[19] * kColourEntry;
    return data.size() >= pixels + static_cast<std::size_t>(field[12]) * field[5];
  }
  // Red, green, blue of a pixel (little-endian pixels, masks FF0000, FF00, FF).
  std::array<uint8_t, 3> Rgb(int x, int y) const {
    const std::size_t bytes = field[11] / 8;
    const std::size_t at = pixels + static_cast<std::size_t>(y) * field[12] + static_cast<std::size_t>(x) * bytes;
    return {data[at + 2], data[at + 1], data[at]};
  }
};

// Fuse draws in 16-bit colour: channels compared by class, 0 off, 1 normal, 2 bright.
int ChannelClass(uint8_t v) {
  constexpr uint8_t kNormal = 0x60, kBrightLevel = 0xE0;
  return v < kNormal ? 0 : v < kBrightLevel ? 1 : 2;
}

// Classes of a Spectrum colour 0..7 (bit 0 blue, 1 red, 2 green).
std::array<int, 3> Expected(int colour, bool bright) {
  const int on = bright ? 2 : 1;
  return {colour & 2 ? on : 0, colour & 4 ? on : 0, colour & 1 ? on : 0};
}

std::array<int, 3> Seen(const Shot& s, int x, int y) {
  const auto rgb = s.Rgb(x, y);
  return {ChannelClass(rgb[0]), ChannelClass(rgb[1]), ChannelClass(rgb[2])};
}

Bytes Screen() {
  Bytes screen = kit::Pattern(kBitmapBytes, 11);
  Bytes attributes = kit::Pattern(kAttributeBytes, 13);
  for (uint8_t& a : attributes) a &= static_cast<uint8_t>(~kFlash);
  screen.insert(screen.end(), attributes.begin(), attributes.end());
  return screen;
}

// Pixel differences between the shot's display and the screen bytes.
int Differences(const Shot& s, const Bytes& screen) {
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int row = (y & 0xC0) << 5 | (y & 0x07) << 8 | (y & 0x38) << 2;
      const bool ink = screen[static_cast<std::size_t>(row | x >> 3)] >> (7 - (x & 7)) & 1;
      const uint8_t attr = screen[kBitmapBytes + static_cast<std::size_t>(y / 8 * 32 + x / 8)];
      const int colour = ink ? attr & 7 : attr >> 3 & 7;
      if (Seen(s, kDisplayX + x, kDisplayY + y) != Expected(colour, attr & kBright)) ++wrong;
    }
  }
  return wrong;
}

TEST(TapeEmulatorTest, LoaderStartsByItselfAndLoadsTheScreen) {
  for (const char* tool : {"fuse-sdl", "Xvfb", "xdotool", "xwd", "zmakebas"})
    if (!toolkit::OnPath(tool)) GTEST_SKIP() << "NOTE: " << tool << " not installed; emulator check skipped";
  if (!kit::FileExists(kRom)) GTEST_SKIP() << "NOTE: " << kRom << " not installed; emulator check skipped";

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
  kit::WriteText(dir + "/load.sh", kScript);

  int wrong = -1;
  bool border = false;
  std::string log;
  for (int attempt = 0; attempt < kAttempts && wrong != 0; ++attempt) {
    std::remove((dir + "/shot.xwd").c_str());
    toolkit::Tool(dir, std::string("bash load.sh ") + kRom);
    Shot shot;
    if (!kit::FileExists(dir + "/shot.xwd") || !shot.Load(kit::ReadBytes(dir + "/shot.xwd"))) {
      log = kit::FileExists(dir + "/fuse.log") ? kit::ReadText(dir + "/fuse.log") : "no emulator log";
      continue;
    }
    // BORDER 1 ran: the loader started by itself from the autostart line.
    border = Seen(shot, kBorderX, kBorderY) == Expected(1, false);
    wrong = Differences(shot, screen);
  }
  if (wrong < 0) GTEST_SKIP() << "NOTE: the emulator did not start; " << log;
  EXPECT_TRUE(border) << "the border is not blue";
  EXPECT_EQ(wrong, 0) << "pixels that differ from the screen loaded from the tape";
}

}  // namespace
