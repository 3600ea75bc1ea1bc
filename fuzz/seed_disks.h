// The small disks behind the seed corpora and the shell target's fixtures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disk_builder.h"

namespace fuzz {

constexpr int kSeedTracks = 4;  // dumps are cut after this many logical tracks

// Filler of letters only: extracted files can be read back as init or list
// files without naming any path.
inline kit::Bytes Letters(std::size_t n, uint8_t seed) {
  kit::Bytes b = kit::Pattern(n, seed);
  for (auto& v : b) v = static_cast<uint8_t>('a' + v % 26);
  return b;
}

// A single-sided 40-track disk with one file of every kind in its first
// tracks: a BASIC program, CODE across a track boundary, a numeric and a
// character array, and an erased file.
inline kit::Disk SampleDisk() {
  kit::Disk d = kit::NewDisk(0x19, "FUZZSEED");
  kit::AddBasic(d, "prog", Letters(510, 1), 400, 10);
  kit::AddCode(d, "bytes", 32768, Letters(5000, 2));
  kit::AddArray(d, "nums", 40000, {3}, Letters(15, 3));
  kit::AddArray(d, "chars", 41000, {2, 3}, Letters(6, 4));
  kit::AddCode(d, "gone", 16384, Letters(300, 5));
  kit::EraseEntry(d, 4);
  return d;
}

inline kit::Bytes Cut(kit::Bytes dump, std::size_t trackBytes) {
  dump.resize(kSeedTracks * trackBytes);
  return dump;
}

inline kit::Bytes SampleRaw(int interleave = 1) {
  return Cut(kit::RawDump(SampleDisk(), interleave), kit::kTrackBytes);
}

inline kit::Bytes SampleAna(int interleave = 1) {
  kit::AnaOptions opt;
  opt.interleave = interleave;
  return Cut(kit::AnaDump(SampleDisk(), opt), kit::kAnaTrackBytes);
}

}  // namespace fuzz
