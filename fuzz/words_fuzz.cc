// The new command words (cat png hob tap scl trd json check) on arbitrary
// image bytes, as typed in the shell: raw and AnaDisk dumps and whatever
// container the bytes are taken for. The image is only ever read; what the
// words write goes to a target directory of their own, and no temporary or
// partial file is ever left there.
//
// Input: two control bytes, then the image file.
//   byte 0: bits 0-2 the word; bit 3 AnaDisk (-M1) else raw (-M0); bit 4 -u;
//           bit 5 -S; bit 6 a pattern instead of every file; bit 7 run the
//           line twice (names taken, a target that exists)
//   byte 1: bits 0-2 debug level; bits 3-5 interleave digit for -i when not 0;
//           bits 6-7 the image's name (no extension, .scl, .$C, .td0)
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "fuzz_reset.h"

namespace {

constexpr std::size_t kControlBytes = 2;
constexpr const char* kWords[8] = {"cat", "png", "hob", "tap", "scl", "trd", "json", "check"};
constexpr int8_t kLevels[8] = {2, 2, 2, 3, 4, 5, 0, 1};
constexpr const char* kNames[4] = {"d", "d.scl", "d.$C", "d.td0"};
constexpr const char* kTempPrefix = "vemo";

std::string gDir;  // scratch directory of this process
std::string gOut;  // the words' target directory

void RemoveScratch() { fuzz::RemoveTree(gDir); }

bool Bit(uint8_t byte, int n) { return (byte >> n) & 1; }

std::string CommandLine(const uint8_t* c, const std::string& image) {
  const std::string word = kWords[c[0] & 7];
  std::string line = word + (Bit(c[0], 3) ? " -M1" : " -M0") + " -F" + image;
  line += " -D" + std::to_string(kLevels[c[1] & 7]);
  if ((c[1] >> 3) & 7) line += std::string(" -i") + static_cast<char>('0' + ((c[1] >> 3) & 7));
  if (Bit(c[0], 4)) line += " -u";
  if (Bit(c[0], 5)) line += " -S";
  if (Bit(c[0], 6)) line += " *a*";
  if (word == "png" || word == "hob") line += " " + gOut;
  if (word == "tap" || word == "scl" || word == "trd") line += " " + gOut + "/t." + word;
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gDir = fuzz::MakeScratch("words");
  gOut = gDir + "/out";
  std::atexit(RemoveScratch);
  fuzz::StdinFrom("/dev/null");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < kControlBytes) return 0;
  fuzz::EmptyDir(gDir);
  FUZZ_CHECK(mkdir(gOut.c_str(), 0755) == 0);
  const std::string image = gDir + "/" + kNames[data[1] >> 6];
  const kit::Bytes bytes(data + kControlBytes, data + size);
  FUZZ_CHECK(fuzz::WriteAll(image, bytes.data(), bytes.size()));
  const int runs = Bit(data[0], 7) ? 2 : 1;
  for (int run = 0; run < runs; ++run) {
    fuzz::ResetSettings();
    if (!fuzz::SetLine(CommandLine(data, image))) return 0;
    fuzz::RunLine();
    fuzz::CheckClean();
    // No temporary file outlives the command: whatever was written took its name or was removed.
    for (const std::string& name : kit::ListDir(gOut)) FUZZ_CHECK(name.rfind(kTempPrefix, 0) != 0);
  }
  FUZZ_CHECK(kit::ReadBytes(image) == bytes);
  FUZZ_CHECK(kit::ListDir(gDir).size() == 2);  // the image and the target directory only
  return 0;
}
