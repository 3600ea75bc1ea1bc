// Shared body of the container-reader targets: the reader gets the bytes
// exactly as a file of that size would hand them over, the messages are
// printed (their formats are exercised too), and what it decoded must stay
// inside the decoded disk's limits.
#pragma once
#include <cstdint>
#include <vector>

#include "fuzz_reset.h"
#include "image/containers/container.h"
#include "image/containers/formats.h"

namespace fuzz {

inline int ProbeAndDecode(bool (*probe)(const uint8_t*, std::size_t, const char*),
                          void (*decode)(const uint8_t*, std::size_t, const char*), const uint8_t* data,
                          std::size_t size) {
  // A copy of exactly size bytes, so that a read past the end is caught.
  std::vector<uint8_t> file(data, data + size);
  // A third of the inputs carry a Teledisk name, which lets a damaged header pass.
  const char* name = size % 3 == 0 ? "fuzz.td0" : "fuzz.img";
  image::BetaDump = name;
  // Every message is formatted for inputs of odd length; the others run quiet
  // (and several times faster: a damaged image reports thousands of sectors).
  config::O_DbgLvl = size % 2 ? diag::kDebug : diag::kFatal;
  if (!probe(file.data(), file.size(), name)) return 0;
  decode(file.data(), file.size(), name);
  FUZZ_CHECK(image::StoredCylinders <= image::kMaxCylinders);
  FUZZ_CHECK(image::StoredSides >= 1 && image::StoredSides <= image::kMaxSides);
  for (int i = 0; i < image::StoredCylinders * image::StoredSides * image::kSectorsPerTrack; ++i)
    FUZZ_CHECK(image::SectorStates[i] <= image::kSectorBadHeader);
  return 0;
}

}  // namespace fuzz
