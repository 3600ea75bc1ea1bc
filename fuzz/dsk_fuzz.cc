// The DSK reader on arbitrary bytes: probe, and decode what the probe takes.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return fuzz::ProbeAndDecode(image::ProbeDsk, image::DecodeDsk, data, size);
}
