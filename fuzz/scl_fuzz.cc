// The Scl reader on arbitrary bytes: recognition, then the disk it builds.
//
// Input: one control byte, then the file. Control bit 0 gives the file a
// name of the kind's own (which lets a Hobeta file with a bad checksum in),
// otherwise a neutral one.
#include <cstdint>

#include "container_check.h"
#include "image/containers/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const char* name = (data[0] & 1) ? "game.scl" : "game.bin";
  image::BetaDump = name;
  try {
    if (image::ProbeScl(data + 1, size - 1, name)) {
      image::DecodeScl(data + 1, size - 1, name);
      fuzz::CheckBuiltDisk();
    }
  } catch (const diag::ShellRecovery&) {
    FUZZ_CHECK(!"a damaged file must never end the command");
  }
  return 0;
}
