// Catalogue files read whole, for the new command words: the one place that
// walks the catalogue, selects by the file list and reads a file's sectors
// through the track reader.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "catalogue/directory.h"
#include "catalogue/entry.h"
#include "image/geometry.h"

namespace exports {

constexpr int kMaxFileSectors = 255;  // the sector count is one byte
constexpr std::size_t kMaxFileBytes = static_cast<std::size_t>(kMaxFileSectors) * image::kSectorSize;
constexpr std::size_t kCatalogueBytes = catalogue::kMaxEntries * catalogue::kEntrySize;

// The catalogue file in hand.
struct FileInHand {
  int slot = 0;                                          // catalogue slot 0..127
  std::array<uint8_t, catalogue::kEntrySize> entry{};    // the raw catalogue entry
  std::array<char, catalogue::kNameLen + 1> name{};      // as ls shows it ('&' for an erased first letter)
  std::array<char, catalogue::kShownNameSize> shown{};   // name.ext as TR-DOS shows it ('&' as in name)
  std::size_t allocated = 0;  // bytes of the sectors the entry allocates
  std::size_t read = 0;       // bytes of them actually read (less when the disk or image ends early)
  bool damaged = false;       // a sector read is missing from the image or failed its CRC
  std::array<uint8_t, kMaxFileBytes> data{};
};

extern FileInHand File;                                // the file being visited
extern std::array<uint8_t, kCatalogueBytes> Catalogue;  // catalogue sectors as mounted

// Logical tracks that can be read from the mounted image (limited by the
// disk's geometry and by what the image holds).
int ReadableTracks();
// Logical tracks the mounted image holds, whatever its disk type says (a cut
// last track of a raw or AnaDisk dump counted).
int StoredTracks();
// Visits every live catalogue entry (erased ones too with -u) that the file
// list selects, in catalogue order, with File filled. Returns the number visited.
int ForEachFile(void (*visit)());
// Reads the sectors of catalogue slot into File; false when not all could be read.
bool ReadFile(int slot);

}  // namespace exports
