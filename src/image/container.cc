/*
 * Holds the decoded disk as one byte array of stored sectors plus one state per sector, for a
 * container reader that must call StartDisk first. The reader fills sectors through SectorAt and
 * flags failures with MarkSector, MarkRange and IgnoredSectors. StateOf later answers by logical
 * track and sector, and treats anything outside the stored geometry as missing. Messages carry the
 * reader name built from the container kind.
 */
#include "image/container.h"

#include <algorithm>
#include <bitset>
#include <cstdio>

#include "diag/messages.h"

namespace image {

const char* ContainerKind = nullptr;
uint8_t StoredCylinders = 0;
uint8_t StoredSides = 0;
std::array<uint8_t, kMaxDiskBytes> Disk = {};
std::array<uint8_t, kMaxLogicalSectors> SectorStates = {};

namespace {

using diag::EStat;
using diag::kError;
using diag::kWarn;

constexpr int kMsgMissingSector = 50;
constexpr int kMsgBadCrcSector = 51;
constexpr int kMsgIgnoredSectors = 52;

constexpr std::size_t kReaderNameSize = 16;
std::array<char, kReaderNameSize> Reader = {};
std::bitset<kMaxLogicalTracks> IgnoredReported;

// Cylinder-major with sides interleaved: cylinder 3, side 1, sector 5 on a two-sided disk gives
// (3*2+1)*16+4 = 116. Anything outside the stored geometry gives -1.
int LogicalSector(int cylinder, int side, int sectorId) {
  if (cylinder < 0 || cylinder >= StoredCylinders || side < 0 || side >= StoredSides) return -1;
  if (sectorId < 1 || sectorId > kSectorsPerTrack) return -1;
  return (cylinder * StoredSides + side) * kSectorsPerTrack + sectorId - 1;
}

}  // namespace

void StartDisk(const char* kind, int cylinders, int sides) {
  ContainerKind = kind;
  std::snprintf(Reader.data(), Reader.size(), "Read%s", kind);
  StoredCylinders = static_cast<uint8_t>(std::clamp(cylinders, 0, kMaxCylinders));
  StoredSides = static_cast<uint8_t>(std::clamp(sides, 1, kMaxSides));
  Disk.fill(0);
  SectorStates.fill(kSectorGood);
  IgnoredReported.reset();
}

uint8_t* SectorAt(int cylinder, int side, int sectorId) {
  const int lsn = LogicalSector(cylinder, side, sectorId);
  return lsn < 0 ? nullptr : Disk.data() + static_cast<std::size_t>(lsn) * kSectorSize;
}

void MarkSector(int cylinder, int side, int sectorId, SectorState state) {
  const int lsn = LogicalSector(cylinder, side, sectorId);
  if (lsn < 0) return;
  // Only the first change away from good is reported, so a sector marked twice gives one line.
  const bool first = SectorStates[lsn] == kSectorGood;
  SectorStates[lsn] = state;
  if (!first) return;
  if (state == kSectorMissing)
    diag::Say(kError, kMsgMissingSector, EStat[kError], Reader.data(), cylinder, side, sectorId, BetaDump);
  else if (state == kSectorBadCrc)
    diag::Say(kError, kMsgBadCrcSector, EStat[kError], Reader.data(), cylinder, side, sectorId, BetaDump);
}

void IgnoredSectors(int cylinder, int side) {
  if (cylinder < 0 || cylinder >= kMaxCylinders || side < 0 || side >= kMaxSides) return;
  // Indexed with kMaxSides rather than StoredSides, so each track keeps its own bit whatever the
  // stored side count.
  const int track = cylinder * kMaxSides + side;
  if (IgnoredReported[track]) return;
  IgnoredReported.set(track);
  diag::Say(kWarn, kMsgIgnoredSectors, EStat[kWarn], Reader.data(), cylinder, side, BetaDump);
}

void MarkRange(int first, int last, SectorState state) {
  // Clamped to the whole array rather than the stored geometry, and no message is given.
  first = std::max(first, 0);
  last = std::min(last, kMaxLogicalSectors - 1);
  for (int lsn = first; lsn <= last; ++lsn) SectorStates[lsn] = state;
}

const char* ReaderName() { return Reader.data(); }

SectorState StateOf(uint8_t LogTk, uint8_t LogSc) {
  // Without a container, every sector counts as good.
  if (!ContainerKind) return kSectorGood;
  const int lsn = LogicalSector(LogTk_to_FysTk(LogTk), LogTk_to_FysSd(LogTk), LogSc + 1);
  return lsn < 0 ? kSectorMissing : static_cast<SectorState>(SectorStates[lsn]);
}

}  // namespace image
