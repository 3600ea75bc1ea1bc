// Tables of damaged images for the container readers: each case an image,
// whether the reader takes it, what it says and what it keeps.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "container_decode.h"
#include "disk_builder.h"
#include "image/containers/container.h"
#include "sector_images.h"

namespace kit {

// One cylinder, two sides, every sector with its own data.
inline StoredDisk SmallStoredDisk() {
  StoredDisk s = StoreDisk(NewDisk(0x16), 1, false);
  s.cylinders = 1;
  s.tracks.resize(2);
  for (StoredTrack& t : s.tracks) {
    for (StoredSector& sec : t.sectors) sec.data = Pattern(kSectorSize, static_cast<uint8_t>(sec.r + 4 * t.side));
  }
  return s;
}

inline uint8_t StateOf(const Decoded& d, int track, int r) { return d.states[track * kSectorsPerTrack + r - 1]; }
inline Bytes DataOf(const Decoded& d, int track, int r) {
  const std::size_t at = (static_cast<std::size_t>(track) * kSectorsPerTrack + r - 1) * kSectorSize;
  return Bytes(d.disk.begin() + static_cast<long>(at), d.disk.begin() + static_cast<long>(at + kSectorSize));
}

struct ReaderCase {
  std::string name;
  std::function<Bytes()> image;
  bool taken;
  std::string said;
  std::function<void(const Decoded&)> check = nullptr;
  const char* file = "disk.img";
};

// Decodes every case with the named reader (op names it in its messages).
inline void RunReaderCases(const std::string& format, const std::string& op, const std::vector<ReaderCase>& cases) {
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = DecodeAs(format, op, c.image(), c.file);
    EXPECT_EQ(d.taken, c.taken);
    if (!d.taken) continue;
    EXPECT_EQ(d.said, c.said);
    if (c.check) c.check(d);
  }
}

// Both tracks of the small disk read back whole and good.
inline std::function<void(const Decoded&)> Intact(const StoredDisk& small) {
  return [small](const Decoded& d) {
    for (int t = 0; t < 2; ++t)
      for (int r = 1; r <= kSectorsPerTrack; ++r) {
        EXPECT_EQ(StateOf(d, t, r), image::kSectorGood) << t << "/" << r;
        EXPECT_EQ(DataOf(d, t, r), small.tracks[t].sectors[r - 1].data) << t << "/" << r;
      }
  };
}

// The image with one edit made, and the image cut after n bytes.
inline std::function<Bytes()> Edited(const Bytes& plain, const std::function<void(Bytes&)>& f) {
  return [plain, f] {
    Bytes b = plain;
    f(b);
    return b;
  };
}
inline std::function<Bytes()> CutAt(const Bytes& plain, std::size_t n) {
  return [plain, n] { return Bytes(plain.begin(), plain.begin() + static_cast<long>(n)); };
}

}  // namespace kit
