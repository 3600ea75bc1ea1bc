// FDI images: a table of every track's sector IDs and flags, then the data.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "image/containers/formats.h"
#include "image/containers/stored_track.h"

namespace image {
namespace {

constexpr std::size_t kHeaderSize = 14;
constexpr int kCylindersField = 4;
constexpr int kHeadsField = 6;
constexpr int kTextField = 8;
constexpr int kDataField = 10;
// The word here counts extra header bytes that push the track table back behind the 14-byte
// header.
constexpr int kExtraField = 12;
// A track header is a 4-byte offset of the track's data from the data start, with the sector count
// in byte 6; each 7-byte sector entry holds R, N and flags in bytes 2..4 and the data's offset
// within the track in bytes 5..6.
constexpr std::size_t kTrackHeader = 7;
constexpr std::size_t kSectorEntry = 7;
constexpr int kCountByte = 6;
constexpr uint8_t kGood256 = 0x02;   // the data CRC of a 256-byte reading was good
constexpr uint8_t kNoData = 0x40;
constexpr unsigned kMaxFdiCylinders = 255;
constexpr unsigned kMaxHeads = 2;

// Holds the place text of the one cut report.
std::array<char, 64> gWhere;

unsigned Cylinders(const uint8_t* data) { return Word(data + kCylindersField); }
unsigned Heads(const uint8_t* data) { return Word(data + kHeadsField); }
std::size_t TableStart(const uint8_t* data) { return kHeaderSize + Word(data + kExtraField); }
std::size_t DataStart(const uint8_t* data) { return Word(data + kDataField); }

// Does the track table, walked with its sector counts, end before the text?
bool TableFits(const uint8_t* data) {
  // Walks cylinders times heads track headers by their counts, each needing its 7 bytes before the
  // text offset; a 16-sector track takes 7 + 16 * 7 = 119 bytes.
  const std::size_t end = Word(data + kTextField);
  std::size_t at = TableStart(data);
  for (unsigned t = 0; t < Cylinders(data) * Heads(data); ++t) {
    if (Left(end, at) < kTrackHeader) return false;
    at += kTrackHeader + kSectorEntry * data[at + kCountByte];
  }
  return at <= end;
}

}  // namespace

bool ProbeFdi(const uint8_t* data, std::size_t size, const char*) {
  if (size < kHeaderSize || std::memcmp(data, "FDI", 3) != 0) return false;
  if (Cylinders(data) < 1 || Cylinders(data) > kMaxFdiCylinders || Heads(data) < 1 || Heads(data) > kMaxHeads) return false;
  const std::size_t text = Word(data + kTextField);
  // Checked before TableFits, which reads count bytes anywhere up to the text offset, so that
  // offset must not exceed the file size.
  if (TableStart(data) > text || text > DataStart(data) || DataStart(data) > size) return false;
  if (!TableFits(data)) return false;
  // The first sector with data must lie inside the file (later ones may be cut off).
  const std::size_t first = TableStart(data);
  // Only the first track's first sector with data is checked; a first track without any data
  // sector passes.
  for (int s = 0; s < data[first + kCountByte]; ++s) {
    const uint8_t* e = data + first + kTrackHeader + kSectorEntry * s;
    if (e[4] & kNoData) continue;
    const std::size_t at = DataStart(data) + Dword(data + first) + Word(e + 5);
    // The low two bits of N give the length: N = 1 gives 128 << 1 = 256 bytes.
    return Left(size, at) >= (std::size_t{128} << (e[3] & 3));
  }
  return true;
}

void DecodeFdi(const uint8_t* data, std::size_t size, const char* name) {
  const int heads = static_cast<int>(Heads(data));
  // Every track's place is in the table: only those the command reads are built.
  StartStored("FDI", name, static_cast<int>(Cylinders(data)), heads);
  BuildWantedOnly();
  const int tracks = WantedTracksEnd(static_cast<int>(Cylinders(data)), heads);
  std::size_t at = TableStart(data);
  bool cutSaid = false;
  for (int t = 0; t < tracks; ++t) {
    // Table order interleaves heads: with 2 heads, t = 5 is cylinder 2, side 1.
    const int cylinder = t / heads;
    const int side = t % heads;
    const std::size_t track = DataStart(data) + Dword(data + at);
    if (!WantedTrack(cylinder, side)) {
      // Unwanted tracks only advance the table position; their data is never read.
      at += kTrackHeader + kSectorEntry * data[at + kCountByte];
      continue;
    }
    BeginTrack(cylinder, side);
    for (int s = 0; s < data[at + kCountByte]; ++s) {
      const uint8_t* e = data + at + kTrackHeader + kSectorEntry * s;
      const int r = e[2];
      const int n = e[3];
      // A sector flagged without data, or of a size other than TR-DOS's, is offered with no bytes.
      if ((e[4] & kNoData) || n != kTrDosSizeCode) {
        OfferSector(r, n, nullptr, 0, false);
        continue;
      }
      const std::size_t pos = track + Word(e + 5);
      const std::size_t available = std::min<std::size_t>(Left(size, pos), kSectorSize);
      // A cut is reported once for the image and, unlike DSK, does not stop the decode: later
      // sectors past the end are offered with no data.
      if (available < static_cast<std::size_t>(kSectorSize) && !cutSaid) {
        std::snprintf(gWhere.data(), gWhere.size(), "track %d side %d sector %d", cylinder, side, r);
        SayCut(std::min(pos, size), gWhere.data());
        cutSaid = true;
      }
      // The CRC counts as good only when the flag says the 256-byte reading was good.
      OfferSector(r, n, available ? data + pos : nullptr, available, (e[4] & kGood256) != 0);
    }
    EndTrack();
    at += kTrackHeader + kSectorEntry * data[at + kCountByte];
  }
  FinishStored();
}

}  // namespace image
