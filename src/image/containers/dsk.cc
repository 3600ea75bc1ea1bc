// CPC DSK and Extended DSK images, as floppy-reading hardware and PC tools
// write them: a disk information block, then one block a track.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "diag/messages.h"
#include "image/containers/formats.h"
#include "image/containers/stored_track.h"

namespace image {
namespace {

constexpr char kExtended[] = "EXTENDED";
constexpr char kDiskInfo[] = "Disk-Info";
// The extended signature counts only when "Disk-Info" also stands at this offset; the probe checks
// both, while Extended below looks at the first eight bytes alone.
constexpr int kDiskInfoAt = 0x17;
constexpr char kStandard[] = "MV - CPC";
constexpr char kTrackInfo[] = "Track-Info";
constexpr std::size_t kSignatureLength = 8;
constexpr std::size_t kTrackInfoLength = 10;
constexpr std::size_t kInfoBlock = 0x100;       // disk and track information blocks
constexpr int kTracksByte = 0x30;
constexpr int kSidesByte = 0x31;
constexpr uint8_t kSidesMask = 0x7F;            // bit 7 is set in some old files
constexpr int kTrackSizeField = 0x32;
constexpr int kTrackSizeTable = 0x34;
// The track size table runs from 0x34 to the end of the 256-byte disk information block, 0x100 -
// 0x34 = 204 entries, so the probe's limit keeps every table read in DecodeDsk inside that block.
constexpr int kMaxTableTracks = 204;
constexpr std::size_t kBlockUnit = 0x100;
constexpr int kTrackCylinder = 0x10;
constexpr int kTrackSide = 0x11;
constexpr int kTrackSizeCode = 0x14;
constexpr int kSectorCount = 0x15;
// Each 8-byte sector entry holds the sector ID R and size code N in bytes 2 and 3, the two FDC
// status bytes in 4 and 5, and in extended files the stored length in 6..7.
constexpr std::size_t kSectorList = 0x18;
constexpr std::size_t kSectorInfo = 8;
// Caps the size code so that 128 << code stays at most 32768 bytes.
constexpr int kMaxSizeCode = 8;
// FDC status bits.
constexpr uint8_t kCrcError = 0x20;         // ST1 and ST2
constexpr uint8_t kMissingMark = 0x01;      // ST1 or ST2: no data field

// Shared by every Say call, so each returned text must be used before the next call overwrites it.
std::array<char, 80> gText;

bool Extended(const uint8_t* data) { return std::memcmp(data, kExtended, kSignatureLength) == 0; }

const char* Say(const char* format, int a, int b) {
  std::snprintf(gText.data(), gText.size(), format, a, b);
  return gText.data();
}

// Offers the sectors of the track block at data[at]; blockEnd is where the
// next block begins. Returns false when the file ends inside the block.
bool ReadBlock(const uint8_t* data, std::size_t size, std::size_t at, std::size_t blockEnd, int cylinder, int side) {
  const uint8_t* t = data + at;
  // When the count byte lies past the end of the file the count is taken as 0, so the list check
  // below reports the cut.
  const int count = Left(size, at) > static_cast<std::size_t>(kSectorCount) ? t[kSectorCount] : 0;
  // Example: 9 sectors give 0x18 + 9 * 8 = 0x60 bytes of header and sector list.
  const std::size_t list = kSectorList + kSectorInfo * count;
  if (Left(size, at) < list) {
    SayCut(at, Say("track %d side %d", cylinder, side));
    return false;
  }
  // A disagreeing block only warns; the cylinder and side taken from the loop order are used.
  if (t[kTrackCylinder] != cylinder || t[kTrackSide] != side)
    SayTrack(diag::kWarn, cylinder, side,
             Say("track block says track %d side %d; its place in the file is trusted", t[kTrackCylinder], t[kTrackSide]));
  // Sector data begins at the header rounded up to whole 256-byte units: 0x60 gives 0x100, and 30
  // sectors (0x108) give 0x200.
  std::size_t pos = at + (list + kInfoBlock - 1) / kInfoBlock * kInfoBlock;
  bool overrun = false;
  for (int s = 0; s < count; ++s) {
    const uint8_t* e = t + kSectorList + kSectorInfo * s;
    // Extended files store each sector's length; standard ones size every sector by the track's
    // code, so code 2 gives 512 bytes.
    const std::size_t stored = Extended(data) ? Word(e + 6) : std::size_t{128} << std::min<int>(t[kTrackSizeCode], kMaxSizeCode);
    const bool noData = stored == 0 || ((e[4] | e[5]) & kMissingMark);
    // At most one logical sector is taken, so only the first kSectorSize bytes of a longer sector
    // matter.
    const std::size_t available = std::min<std::size_t>({Left(size, pos), stored, kSectorSize});
    // A sector counts as cut only when the file ends before the bytes taken; its partial data is
    // offered as CRC-failed and the false result stops the whole decode.
    if (!noData && available < std::min<std::size_t>(stored, kSectorSize)) {
      SayCut(std::min(pos, size), Say("track %d side %d", cylinder, side));
      OfferSector(e[2], e[3], available ? data + pos : nullptr, available, false);
      return false;
    }
    OfferSector(e[2], e[3], noData ? nullptr : data + pos, available, !((e[4] | e[5]) & kCrcError));
    // The position moves by the stored length even for a sector without data, so the next sector's
    // data stays in place.
    pos += stored;
    // Running past the block only warns; the data is still read from where it lies.
    overrun = overrun || pos > blockEnd;
  }
  if (overrun) SayTrack(diag::kWarn, cylinder, side, "sector data runs past the track block");
  return true;
}

}  // namespace

bool ProbeDsk(const uint8_t* data, std::size_t size, const char*) {
  // The file must hold the disk information block and the signature of the first track block,
  // which begins right behind it.
  if (size < kInfoBlock + kTrackInfoLength) return false;
  const bool extended = Extended(data) && std::memcmp(data + kDiskInfoAt, kDiskInfo, sizeof kDiskInfo - 1) == 0;
  if (!extended && std::memcmp(data, kStandard, kSignatureLength) != 0) return false;
  const int sides = data[kSidesByte] & kSidesMask;
  if (sides < 1 || sides > 2 || data[kTracksByte] * sides > kMaxTableTracks) return false;
  return std::memcmp(data + kInfoBlock, kTrackInfo, kTrackInfoLength) == 0;
}

void DecodeDsk(const uint8_t* data, std::size_t size, const char* name) {
  const int cylinders = data[kTracksByte];
  const int sides = data[kSidesByte] & kSidesMask;
  // Only the tracks the command reads are built.
  StartStored(Extended(data) ? "EDSK" : "DSK", name, cylinders, sides);
  BuildWantedOnly();
  // Tracks are walked in file order, sides interleaved within each cylinder, only up to the last
  // one the command needs.
  const int tracks = WantedTracksEnd(cylinders, sides);
  std::size_t at = kInfoBlock;
  for (int i = 0; i < tracks; ++i) {
    const int cylinder = i / sides;
    const int side = i % sides;
    // Extended files give each track's block size in 256-byte units (0x13 gives 4864 bytes);
    // standard ones give one size for every track.
    const std::size_t block = Extended(data) ? data[kTrackSizeTable + i] * kBlockUnit : Word(data + kTrackSizeField);
    if (block == 0) continue;  // not formatted: nothing stored
    // An unformatted track occupies no bytes, so at stays put; that case is handled before this
    // check so trailing unformatted tracks report no cut.
    if (Left(size, at) < kTrackInfoLength) {
      SayCut(std::min(at, size), Say("track %d side %d", cylinder, side));
      break;
    }
    // Unwanted tracks are skipped by their block size without being read.
    if (!WantedTrack(cylinder, side)) {
      at += block;
      continue;
    }
    BeginTrack(cylinder, side);
    bool whole = true;
    if (std::memcmp(data + at, kTrackInfo, kTrackInfoLength) == 0)
      whole = ReadBlock(data, size, at, at + block, cylinder, side);
    else
      SayTrack(diag::kError, cylinder, side, "no track information; read as blank");
    // Every track begun is ended, even a cut one; only afterwards does a cut end the walk.
    EndTrack();
    if (!whole) break;
    at += block;
  }
  FinishStored();
}

}  // namespace image
