// Loads a tape in the Fuse emulator, headless: a private X display (Xvfb),
// fuse-sdl with the free OpenSE BASIC ROM, keys typed with xdotool and the
// screen read back with xwd. Slow (seconds a run) and a little flaky at the
// emulator's start, so the tests that use it run only on request.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disk_builder.h"

namespace emu {

constexpr char kRom[] = "/usr/share/spectrum-roms/opense.rom";
constexpr char kEnableVariable[] = "VEMO_EMULATOR_TESTS";  // "1" runs the emulator tests

// Why an emulator test cannot run now, as a one-line note ("" when it can):
// not asked for, or the emulator, its helpers, the ROM or one of tools is
// not installed.
std::string Unavailable(const std::vector<std::string>& tools = {});

// One move at the keyboard: keys typed (lower-case letters, digits, space;
// '"' is symbol shift + P, '\n' is Return), a pause in seconds, then a
// screenshot kept under the name shot unless it is empty.
struct Step {
  std::string keys;
  double pause = 0;
  std::string shot;
};

// A screenshot as XWD: a header of big-endian words, a colour map, pixels.
struct Screen {
  kit::Bytes bytes;
  std::size_t offset = 0, perLine = 0, perPixel = 0;
  bool little = true;
  bool complete = false;        // every line of pixels is in the file
  int windowX = 0, windowY = 0;  // where Fuse's window lies on the screen
};

// Red, green, blue at (x, y) of Fuse's 320x240 window; black outside the shot.
std::array<uint8_t, 3> Rgb(const Screen& s, int x, int y);

// Fuse draws in 16-bit colour: channels compared by class, 0 off, 1 normal, 2 bright.
int ChannelClass(uint8_t v);
// Classes (red, green, blue) of a Spectrum colour 0..7 (bit 0 blue, 1 red, 2 green).
std::array<int, 3> Expected(int colour, bool bright);
std::array<int, 3> Seen(const Screen& s, int x, int y);

struct Session {
  bool started = false;                 // the emulator came up and every step ran
  std::string log;                      // what the emulator said on its last start
  std::map<std::string, Screen> shots;  // every shot the steps named
};

// Starts the emulator in dir with tape (a path from dir) in the tape deck,
// tried a few times when it fails to start, and runs the steps.
Session Load(const std::string& dir, const std::string& tape, const std::vector<Step>& steps);

}  // namespace emu
