// Invariants of a TR-DOS disk built from files (SCL, Hobeta): the info sector
// as TR-DOS writes it and every catalogue entry inside the disk.
#pragma once
#include <cstdint>

#include "fuzz_reset.h"
#include "image/containers/container.h"

namespace fuzz {

inline void CheckBuiltDisk() {
  using namespace image;
  const uint8_t* info = Disk.data() + kInfoOffset;
  FUZZ_CHECK(info[0xE3] == 0x16 && info[0xE7] == 0x10);
  FUZZ_CHECK(info[0xE4] <= kMaxFiles);
  FUZZ_CHECK(StoredCylinders == kBuiltCylinders && StoredSides == kBuiltSides);
  const int total = kBuiltCylinders * kBuiltSides * kSectorsPerTrack;
  int end = kSectorsPerTrack;
  for (int k = 0; k < info[0xE4]; ++k) {
    const uint8_t* e = Disk.data() + k * 16;
    const int first = e[0x0F] * kSectorsPerTrack + e[0x0E];
    FUZZ_CHECK(first == end);
    end = first + e[0x0D];
    FUZZ_CHECK(end <= total);
  }
  FUZZ_CHECK(info[0xE2] * kSectorsPerTrack + info[0xE1] == end);
  FUZZ_CHECK(info[0xE5] + 256 * info[0xE6] == total - end);
}

}  // namespace fuzz
