/*
 * Drives Fuse through a generated bash script and reads back what it drew. Load deletes old
 * outputs, then writes the prologue plus one block per Step (keys, sleep, optional shot) as
 * emulator.sh. It runs that script in dir through toolkit::Tool, then collects fuse.log, the
 * window position left in window.pos and every named XWD screenshot. ReadScreen parses an XWD
 * header into a Screen, and Rgb, Seen and Expected turn pixels and Spectrum colours into channel
 * classes that can be compared.
 */
#include "emulator.h"

#include <cstdlib>
#include <cstdio>

#include "tool_run.h"

namespace emu {

namespace {

constexpr char kScriptName[] = "emulator.sh";
constexpr char kLogName[] = "fuse.log";
constexpr char kWindowName[] = "window.pos";

// Starts Xvfb and Fuse (a few tries: about one start in five fails), focuses
// the window, notes its place in window.pos and defines what the steps use:
// key, quote and shot. Exits 77 when Fuse did not come up.
constexpr char kPrologue[] = R"(#!/bin/bash
set -u
tape=$1 rom=$2
tmp=$(mktemp -d)
fpid=; xpid=
trap 'kill $fpid $xpid 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp 5>"$tmp/display" 2>/dev/null &
xpid=$!
for i in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")
win=
for try in 1 2 3 4 5; do
  HOME=$tmp SDL_AUDIODRIVER=dummy fuse-sdl --machine 48 --rom-48 "$rom" \
    --no-sound --traps --fastload --no-auto-load --tape "$tape" >fuse.log 2>&1 &
  fpid=$!
  for i in $(seq 50); do
    win=$(xdotool search --name Fuse 2>/dev/null | head -1)
    [ -n "$win" ] && break
    kill -0 $fpid 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$win" ] && kill -0 $fpid 2>/dev/null && break
  win=
  kill $fpid 2>/dev/null; wait $fpid 2>/dev/null
  fpid=
done
[ -n "$win" ] || exit 77
xdotool windowfocus $win 2>/dev/null
eval $(xdotool getwindowgeometry --shell $win)
echo "$X $Y" > window.pos
xdotool mousemove $((X + 100)) $((Y + 100))
sleep 2
key() { xdotool keydown "$1"; sleep 0.08; xdotool keyup "$1"; sleep 0.08; }
quote() { xdotool keydown Control_L; sleep 0.08; key p; xdotool keyup Control_L; sleep 0.08; }
shot() { xwd -root -silent > "$1.xwd"; }
)";

// Characters other than these three go to xdotool's key as they are; '"' uses the prologue's quote
// helper, which holds Control_L while pressing p.
std::string KeyCommand(char c) {
  switch (c) {
    case '\n': return "key Return";
    case ' ': return "key space";
    case '"': return "quote";
    default: return std::string("key ") + c;
  }
}

std::string Script(const std::vector<Step>& steps) {
  std::string s = kPrologue;
  for (const Step& step : steps) {
    for (char c : step.keys) s += KeyCommand(c) + "\n";
    // std::to_string writes the pause with six decimals, so 0.5 becomes 0.500000.
    s += "sleep " + std::to_string(step.pause) + "\n";
    if (!step.shot.empty()) s += "shot '" + step.shot + "'\n";
  }
  // The final exit 0 makes a status of 0 mean the emulator came up and every step ran; the
  // prologue exits 77 when Fuse never showed a window.
  return s + "exit 0\n";
}

uint32_t BigWord(const kit::Bytes& b, std::size_t i) {
  // Reads the 32-bit big-endian word at byte i; ReadScreen first checks that the 100-byte header
  // is there.
  return static_cast<uint32_t>(b[i] << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]);
}

Screen ReadScreen(const std::string& path, int windowX, int windowY) {
  constexpr std::size_t kFields = 25, kHeaderSize = 0, kHeight = 5, kByteOrder = 7, kBitsPerPixel = 11,
                        kBytesPerLine = 12, kColours = 19, kColourEntry = 12;
  Screen s;
  s.windowX = windowX;
  s.windowY = windowY;
  if (!kit::FileExists(path)) return s;
  s.bytes = kit::ReadBytes(path);
  // A file shorter than 25 header words leaves the Screen empty and incomplete.
  if (s.bytes.size() < kFields * 4) return s;
  // Pixels start after the header length in word 0 and the colour map of 12-byte entries; a header
  // of 104 bytes and 256 colours gives 104 + 3072 = 3176.
  s.offset = BigWord(s.bytes, 4 * kHeaderSize) + BigWord(s.bytes, 4 * kColours) * kColourEntry;
  s.perLine = BigWord(s.bytes, 4 * kBytesPerLine);
  s.perPixel = BigWord(s.bytes, 4 * kBitsPerPixel) / 8;
  // A byte order word of 0 means the least significant byte comes first.
  s.little = BigWord(s.bytes, 4 * kByteOrder) == 0;
  s.complete = s.bytes.size() >= s.offset + s.perLine * BigWord(s.bytes, 4 * kHeight);
  return s;
}

}  // namespace

std::string Unavailable(const std::vector<std::string>& tools) {
  // Only the exact value "1" enables the tests.
  const char* on = std::getenv(kEnableVariable);
  if (!on || std::string(on) != "1")
    return std::string("NOTE: emulator check skipped (slow); run it with ") + kEnableVariable + "=1";
  std::vector<std::string> needed = {"fuse-sdl", "Xvfb", "xdotool", "xwd"};
  needed.insert(needed.end(), tools.begin(), tools.end());
  // Tools are checked in order, and the first missing one is named.
  for (const std::string& t : needed)
    if (!toolkit::OnPath(t)) return "NOTE: " + t + " not installed; emulator check skipped";
  if (!kit::FileExists(kRom)) return std::string("NOTE: ") + kRom + " not installed (opense-basic); emulator check skipped";
  return "";
}

std::array<uint8_t, 3> Rgb(const Screen& s, int x, int y) {
  constexpr std::size_t kChannels = 3;
  x += s.windowX;
  y += s.windowY;
  // Coordinates are counted from the window's corner recorded in window.pos; negative positions,
  // and pixels of fewer than three bytes, read as black.
  if (x < 0 || y < 0 || s.perPixel < kChannels) return {0, 0, 0};
  const std::size_t p = s.offset + static_cast<std::size_t>(y) * s.perLine + static_cast<std::size_t>(x) * s.perPixel;
  if (p + s.perPixel > s.bytes.size()) return {0, 0, 0};
  // A little-endian pixel stores blue, green, red from its first byte, while a big-endian one ends
  // with red, green, blue, so both forms read the pixel's three low bytes.
  if (s.little) return {s.bytes[p + 2], s.bytes[p + 1], s.bytes[p]};
  const std::size_t last = p + s.perPixel - 1;  // the big-endian pixel's low byte
  return {s.bytes[last - 2], s.bytes[last - 1], s.bytes[last]};
}

int ChannelClass(uint8_t v) {
  constexpr uint8_t kNormal = 0x60, kBrightLevel = 0xE0;
  // For example, 0x40 is class 0, 0xC0 is class 1 and 0xFF is class 2.
  return v < kNormal ? 0 : v < kBrightLevel ? 1 : 2;
}

std::array<int, 3> Expected(int colour, bool bright) {
  const int on = bright ? 2 : 1;
  // Colour 6 bright gives {2, 2, 0}; colour 5 normal gives {0, 1, 1}.
  return {colour & 2 ? on : 0, colour & 4 ? on : 0, colour & 1 ? on : 0};
}

std::array<int, 3> Seen(const Screen& s, int x, int y) {
  const auto rgb = Rgb(s, x, y);
  return {ChannelClass(rgb[0]), ChannelClass(rgb[1]), ChannelClass(rgb[2])};
}

Session Load(const std::string& dir, const std::string& tape, const std::vector<Step>& steps) {
  // Old outputs are removed first, so a failed run cannot leave a stale log, position or
  // screenshot to be read as new.
  for (const std::string& name : {std::string(kLogName), std::string(kWindowName)})
    std::remove((dir + "/" + name).c_str());
  for (const Step& step : steps)
    if (!step.shot.empty()) std::remove((dir + "/" + step.shot + ".xwd").c_str());
  kit::WriteText(dir + "/" + kScriptName, Script(steps));

  Session session;
  const toolkit::ToolRun run = toolkit::Tool(dir, std::string("bash ") + kScriptName + " '" + tape + "' " + kRom);
  session.started = run.status == 0;
  session.log = kit::FileExists(dir + "/" + kLogName) ? kit::ReadText(dir + "/" + kLogName) : "no emulator log";
  int x = 0, y = 0;
  if (FILE* f = std::fopen((dir + "/" + kWindowName).c_str(), "r")) {
    // A missing or unreadable window.pos leaves the window offset at 0, 0.
    if (std::fscanf(f, "%d %d", &x, &y) != 2) x = y = 0;
    std::fclose(f);
  }
  for (const Step& step : steps)
    if (!step.shot.empty()) session.shots[step.shot] = ReadScreen(dir + "/" + step.shot + ".xwd", x, y);
  return session;
}

}  // namespace emu
