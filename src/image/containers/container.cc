#include "image/containers/container.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>

#include "catalogue/entry.h"
#include "diag/messages.h"

namespace image {

const char* ContainerKind = nullptr;
uint8_t StoredCylinders = 0;
uint8_t StoredSides = 0;
std::array<uint8_t, kMaxDiskBytes> Disk = {};
std::array<uint8_t, kMaxLogicalSectors> SectorStates = {};
unsigned long DiskGeneration = 0;
bool FirstTrackOnly = false;
bool DiskPartial = false;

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
// Bytes at the start of Disk that an earlier mount of this process may have
// written; everything behind them is still the zeros the process started with.
std::size_t DiskDirty = 0;

int LogicalSector(int cylinder, int side, int sectorId) {
  if (cylinder < 0 || cylinder >= StoredCylinders || side < 0 || side >= StoredSides) return -1;
  if (sectorId < 1 || sectorId > kSectorsPerTrack) return -1;
  return (cylinder * StoredSides + side) * kSectorsPerTrack + sectorId - 1;
}

}  // namespace

void StartDisk(const char* kind, int cylinders, int sides) {
  ++DiskGeneration;
  DiskPartial = false;
  ContainerKind = kind;
  std::snprintf(Reader.data(), Reader.size(), "Read%s", kind);
  StoredCylinders = static_cast<uint8_t>(std::clamp(cylinders, 0, kMaxCylinders));
  StoredSides = static_cast<uint8_t>(std::clamp(sides, 1, kMaxSides));
  // Only the stored geometry is ever served and written, and only what an
  // earlier mount wrote needs clearing: a command's first mount touches no
  // page it does not fill (a small archive stays cheap).
  const std::size_t sectors = static_cast<std::size_t>(StoredCylinders) * StoredSides * kSectorsPerTrack;
  const std::size_t bytes = sectors * kSectorSize;
  std::fill(Disk.begin(), Disk.begin() + static_cast<long>(std::min(DiskDirty, bytes)), 0);
  DiskDirty = std::max(DiskDirty, bytes);
  std::fill(SectorStates.begin(), SectorStates.begin() + static_cast<long>(sectors), kSectorGood);
  IgnoredReported.reset();
}

uint8_t* SectorAt(int cylinder, int side, int sectorId) {
  const int lsn = LogicalSector(cylinder, side, sectorId);
  return lsn < 0 ? nullptr : Disk.data() + static_cast<std::size_t>(lsn) * kSectorSize;
}

void MarkSector(int cylinder, int side, int sectorId, SectorState state) {
  const int lsn = LogicalSector(cylinder, side, sectorId);
  if (lsn < 0) return;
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
  const int track = cylinder * kMaxSides + side;
  if (IgnoredReported[track]) return;
  IgnoredReported.set(track);
  diag::Say(kWarn, kMsgIgnoredSectors, EStat[kWarn], Reader.data(), cylinder, side, BetaDump);
}

void MarkRange(int first, int last, SectorState state) {
  first = std::max(first, 0);
  last = std::min(last, kMaxLogicalSectors - 1);
  for (int lsn = first; lsn <= last; ++lsn) SectorStates[lsn] = state;
}

const char* ReaderName() { return Reader.data(); }

namespace {

// The place of a logical sector as the track reader finds it (without its
// traces, since the copy driver asks for every sector of every file).
int PlaceOf(uint8_t LogTk, uint8_t LogSc) {
  const int cylinder = DSd ? LogTk / 2 : LogTk;
  const int side = DSd ? LogTk % 2 : 0;
  return LogicalSector(cylinder, side, LogSc + 1);
}

}  // namespace

SectorState StateOf(uint8_t LogTk, uint8_t LogSc) {
  if (!ContainerKind) return kSectorGood;
  const int lsn = PlaceOf(LogTk, LogSc);
  return lsn < 0 ? kSectorMissing : static_cast<SectorState>(SectorStates[lsn]);
}

bool TrackStored(uint8_t LogTk) { return PlaceOf(LogTk, 0) >= 0; }

}  // namespace image

namespace image {
namespace {

constexpr int kBuiltSectors = kBuiltCylinders * kBuiltSides * kSectorsPerTrack;  // 2560
constexpr int kFirstDataSector = kSectorsPerTrack;                                // track 1, sector 0
constexpr int kEntryBytes = 16;
using catalogue::kEntLength;
using catalogue::kEntSector;
using catalogue::kEntSectors;
using catalogue::kEntStart;
using catalogue::kEntTrack;
using catalogue::kEntType;
// Info sector fields written here.
constexpr int kInfoFreeSector = 0xE1;
constexpr int kInfoFreeTrack = 0xE2;
constexpr int kInfoDescriptor = 0xE3;
constexpr int kInfoFiles = 0xE4;
constexpr int kInfoFree = 0xE5;
constexpr int kInfoId = 0xE7;
constexpr int kInfoPassword = 0xEA;
constexpr int kPasswordLen = 9;
constexpr int kInfoDeleted = 0xF4;
constexpr int kInfoLabel = 0xF5;
constexpr int kLabelLen = 8;
constexpr uint8_t kDescriptor80x2 = 0x16;
constexpr uint8_t kTrdosId = 0x10;
constexpr uint8_t kDeletedMark = 0x01;
constexpr int kBasicTrailer = 4;  // 80h AAh and the autostart line behind a program

int BuildPos = kFirstDataSector;  // next free logical sector
int BuildFiles = 0;
int BuildDeleted = 0;

// The bytes that belong to the file itself; the rest of its last sector is slack.
std::size_t OwnBytes(const uint8_t* header, std::size_t capacity) {
  const std::size_t own = header[kEntType] == 'B' ? Word(header + kEntStart) + kBasicTrailer : Word(header + kEntLength);
  return std::min(own, capacity);
}

}  // namespace

void StartFileDisk(const char* kind) {
  const std::size_t dirty = DiskDirty;
  StartDisk(kind, kBuiltCylinders, kBuiltSides);
  // For a command that reads the catalogue track alone no file's data is written.
  if (FirstTrackOnly) DiskDirty = std::max<std::size_t>(dirty, kTrackBytes);
  BuildPos = kFirstDataSector;
  BuildFiles = 0;
  BuildDeleted = 0;
}

Placed AddFile(const uint8_t* header, uint8_t sectors, const uint8_t* data, std::size_t have) {
  if (BuildFiles >= kMaxFiles || BuildPos + sectors > kBuiltSectors) return Placed::kNoRoom;
  uint8_t* entry = Disk.data() + static_cast<std::size_t>(BuildFiles) * kEntryBytes;
  std::copy(header, header + kHeaderBytes, entry);
  entry[kEntSectors] = sectors;
  entry[kEntSector] = static_cast<uint8_t>(BuildPos % kSectorsPerTrack);
  entry[kEntTrack] = static_cast<uint8_t>(BuildPos / kSectorsPerTrack);
  const std::size_t capacity = static_cast<std::size_t>(sectors) * kSectorSize;
  const std::size_t taken = std::min(have, capacity);
  // A command that reads the catalogue track alone needs no file's data.
  if (!FirstTrackOnly) std::copy(data, data + taken, Disk.data() + static_cast<std::size_t>(BuildPos) * kSectorSize);
  Placed placed = Placed::kWhole;
  if (taken < capacity) {
    placed = taken >= OwnBytes(header, capacity) ? Placed::kPadded : Placed::kCut;
    if (placed == Placed::kCut)
      MarkRange(BuildPos + static_cast<int>(taken / kSectorSize), BuildPos + sectors - 1, kSectorMissing);
  }
  if (header[0] == kDeletedMark) ++BuildDeleted;
  ++BuildFiles;
  BuildPos += sectors;
  return placed;
}

void FinishFileDisk(const char* name) {
  DiskPartial = FirstTrackOnly;
  const char* dot = std::strrchr(name, '.');
  const std::size_t labelLen = dot && dot != name ? static_cast<std::size_t>(dot - name) : std::strlen(name);
  uint8_t* info = Disk.data() + kInfoOffset;
  info[kInfoFreeSector] = static_cast<uint8_t>(BuildPos % kSectorsPerTrack);
  info[kInfoFreeTrack] = static_cast<uint8_t>(BuildPos / kSectorsPerTrack);
  info[kInfoDescriptor] = kDescriptor80x2;
  info[kInfoFiles] = static_cast<uint8_t>(BuildFiles);
  const int freeSectors = kBuiltSectors - BuildPos;
  info[kInfoFree] = static_cast<uint8_t>(freeSectors & 0xFF);
  info[kInfoFree + 1] = static_cast<uint8_t>(freeSectors >> 8);
  info[kInfoId] = kTrdosId;
  std::fill(info + kInfoPassword, info + kInfoPassword + kPasswordLen, ' ');
  info[kInfoDeleted] = static_cast<uint8_t>(BuildDeleted);
  std::fill(info + kInfoLabel, info + kInfoLabel + kLabelLen, ' ');
  std::copy(name, name + std::min<std::size_t>(labelLen, kLabelLen), info + kInfoLabel);
}

void NoteSector(int lsn, SectorState state) {
  if (lsn >= 0 && lsn < kMaxLogicalSectors) SectorStates[lsn] = state;
}

}  // namespace image
