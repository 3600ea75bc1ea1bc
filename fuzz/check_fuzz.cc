// check and json on arbitrary image bytes, as typed in the shell: raw and
// AnaDisk dumps and whatever container the bytes are taken for. The image is
// only ever read.
//
// Input: one control byte, then the image file.
//   bit 0 AnaDisk (-M1) else raw (-M0); bit 1 json else check; bit 2 -u;
//   bit 3 -S; bit 4 a pattern instead of every file; bits 5-7 interleave
//   digit for -i when it is not 0
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_reset.h"

namespace {

std::string gDir;   // scratch directory of this process
std::string gDump;  // the image file

void RemoveScratch() { fuzz::RemoveTree(gDir); }

bool Bit(uint8_t byte, int n) { return (byte >> n) & 1; }

std::string CommandLine(uint8_t c) {
  std::string line = Bit(c, 1) ? "json" : "check";
  line += Bit(c, 0) ? " -M1" : " -M0";
  line += " -F" + gDump;
  if (c >> 5) line += std::string(" -i") + static_cast<char>('0' + (c >> 5));
  if (Bit(c, 2)) line += " -u";
  if (Bit(c, 3)) line += " -S";
  if (Bit(c, 4)) line += " *a*";
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gDir = fuzz::MakeScratch("check");
  gDump = gDir + "/d";
  std::atexit(RemoveScratch);
  fuzz::StdinFrom("/dev/null");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::EmptyDir(gDir);
  const std::size_t dumpSize = size - 1;
  FUZZ_CHECK(fuzz::WriteAll(gDump, data + 1, dumpSize));
  fuzz::ResetSettings();
  if (fuzz::SetLine(CommandLine(data[0]))) {
    fuzz::RunLine();
    fuzz::CheckClean();
  }
  struct stat st;
  FUZZ_CHECK(stat(gDump.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) == dumpSize);
  return 0;
}
