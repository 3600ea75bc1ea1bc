// A loader .tap as a Spectrum loads it: a one-line BASIC loader whose machine
// code lies behind the program in the same allocation is copied with -C4,
// loaded with LOAD "" in the Fuse emulator (headless, on a private X display,
// with the free OpenSE BASIC ROM) and started with GO TO 10; its code turns
// the border blue, which only happens when the whole data block came in and
// the code stands where RANDOMIZE USR looks. Skipped when the emulator or
// its helpers are not installed; slow (seconds a run), and run again when the
// emulator fails to start or a key is lost.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "disk_builder.h"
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
constexpr char kRom[] = "/usr/share/spectrum-roms/opense.rom";
constexpr int kAttempts = 3;

// Starts Xvfb and Fuse, types the keys, and takes the screen before and after
// the last line (before.xwd, after.xwd) and the window's place (pos).
constexpr char kScript[] = R"(#!/bin/bash
set -u
tape=$1
tmp=$(mktemp -d)
trap 'kill $fpid $xpid 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
fpid=; xpid=
Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp 5>"$tmp/display" 2>/dev/null &
xpid=$!
for i in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")
win=
for try in 1 2 3 4 5; do
  HOME=$tmp SDL_AUDIODRIVER=dummy fuse-sdl --machine 48 --rom-48 /usr/share/spectrum-roms/opense.rom \
    --no-sound --traps --fastload --no-auto-load --tape "$tape" >/dev/null 2>&1 &
  fpid=$!
  for i in $(seq 50); do
    win=$(xdotool search --name Fuse 2>/dev/null | head -1)
    [ -n "$win" ] && break
    kill -0 $fpid 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$win" ] && break
  kill $fpid 2>/dev/null; wait $fpid 2>/dev/null
done
[ -n "$win" ] || exit 77
xdotool windowfocus $win 2>/dev/null
eval $(xdotool getwindowgeometry --shell $win)
echo "$X $Y" > pos
xdotool mousemove $((X + 100)) $((Y + 100))
sleep 2
key() { xdotool keydown "$1"; sleep 0.07; xdotool keyup "$1"; sleep 0.07; }
quote() { xdotool keydown Control_L; sleep 0.08; key p; xdotool keyup Control_L; sleep 0.08; }
key Return; sleep 1
for k in l o a d; do key $k; done; quote; quote; key Return
sleep 4
for k in g o t o space 1 0; do key $k; done
xwd -root -silent > before.xwd
key Return
sleep 2
xwd -root -silent > after.xwd
)";

bool Installed(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// XWD image: a header of 25 big-endian words, the colour map, then pixels.
struct Screen {
  Bytes bytes;
  std::size_t offset = 0, perLine = 0, perPixel = 0;
  bool little = true;
};

uint32_t BigWord(const Bytes& b, std::size_t i) {
  return static_cast<uint32_t>(b[i] << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]);
}

Screen ReadScreen(const std::string& path) {
  constexpr std::size_t kHeaderSize = 0, kByteOrder = 7, kBitsPerPixel = 11, kBytesPerLine = 12, kColours = 19;
  constexpr std::size_t kColourEntry = 12;
  Screen s;
  s.bytes = kit::ReadBytes(path);
  if (s.bytes.size() < 100) return s;
  s.offset = BigWord(s.bytes, 4 * kHeaderSize) + BigWord(s.bytes, 4 * kColours) * kColourEntry;
  s.perLine = BigWord(s.bytes, 4 * kBytesPerLine);
  s.perPixel = BigWord(s.bytes, 4 * kBitsPerPixel) / 8;
  s.little = BigWord(s.bytes, 4 * kByteOrder) == 0;
  return s;
}

// Fuse draws in 16-bit colour: a channel is off, normal or bright by class.
bool IsBlue(const Screen& s, int x, int y) {
  const std::size_t p = s.offset + static_cast<std::size_t>(y) * s.perLine + static_cast<std::size_t>(x) * s.perPixel;
  if (s.perPixel < 3 || p + s.perPixel > s.bytes.size()) return false;
  const std::size_t last = p + s.perPixel - 1;  // the big-endian pixel's low byte
  const uint32_t v = s.little ? static_cast<uint32_t>(s.bytes[p] | s.bytes[p + 1] << 8 | s.bytes[p + 2] << 16)
                              : static_cast<uint32_t>(s.bytes[last - 2] << 16 | s.bytes[last - 1] << 8 | s.bytes[last]);
  const unsigned r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
  return r < 0x40 && g < 0x40 && b >= 0x80;
}

TEST(LoaderInEmulator, LoaderFindsItsCodeBehindTheProgram) {
  for (const char* tool : {"/usr/bin/fuse-sdl", "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xwd"})
    if (!Installed(tool)) GTEST_SKIP() << "NOTE: " << tool << " not installed (emulator check)";
  if (access(kRom, R_OK) != 0) GTEST_SKIP() << "NOTE: " << kRom << " not installed (opense-basic)";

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
  kit::WriteText(dir + "/emu.sh", kScript);

  // Border points of the 320x240 window: the four sides.
  const int kPoints[][2] = {{8, 8}, {160, 8}, {8, 120}, {312, 120}};
  bool blueBefore = true, blueAfter = false;
  for (int attempt = 0; attempt < kAttempts && !blueAfter; ++attempt) {
    const int st = std::system(("cd '" + dir + "' && bash emu.sh out/prog.tap").c_str());
    if (!WIFEXITED(st) || WEXITSTATUS(st) == 77) continue;
    const Screen before = ReadScreen(dir + "/before.xwd");
    const Screen after = ReadScreen(dir + "/after.xwd");
    int x0 = 0, y0 = 0;
    if (FILE* f = std::fopen((dir + "/pos").c_str(), "r")) {
      if (std::fscanf(f, "%d %d", &x0, &y0) != 2) x0 = y0 = 0;
      std::fclose(f);
    }
    blueBefore = blueAfter = true;
    for (const auto& pt : kPoints) {
      blueBefore = blueBefore && IsBlue(before, x0 + pt[0], y0 + pt[1]);
      blueAfter = blueAfter && IsBlue(after, x0 + pt[0], y0 + pt[1]);
    }
  }
  EXPECT_FALSE(blueBefore) << "the border was blue before the loader ran";
  EXPECT_TRUE(blueAfter) << "the loader's code did not run";
}

}  // namespace
