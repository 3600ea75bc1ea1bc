#include "image/containers/container.h"

#include <algorithm>
#include <bitset>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/entry.h"
#include "diag/messages.h"

namespace image {

const char* ContainerKind = nullptr;
std::vector<ReaderReport> ReaderReports;
uint8_t StoredCylinders = 0;
uint8_t StoredSides = 0;
std::array<uint8_t, kMaxDiskBytes> Disk = {};
std::array<uint8_t, kMaxLogicalSectors> SectorStates = {};
unsigned long DiskGeneration = 0;
TrackSet Wanted = TrackSet().set();
TrackSet Built = TrackSet().set();

namespace {

using diag::EStat;
using diag::kError;
using diag::kWarn;

constexpr int kMsgMissingSector = 50;
constexpr int kMsgBadCrcSector = 51;
constexpr int kMsgIgnoredSectors = 52;
constexpr int kMsgSectorNote = 69;
constexpr int kMsgArchiveCut = 54;  // an SCL or Hobeta file cut short
constexpr int kMsgPadded = 64;      // cut behind a file's own bytes
constexpr int kMsgImageCut = 66;    // a sector-level image cut short
constexpr int kMsgTrackFault = 67;  // a track not read or read as blank
constexpr int kMsgTrackDamage = 120;
constexpr int kMsgImageDamage = 121;

constexpr std::size_t kReaderNameSize = 16;
constexpr std::size_t kTrackTextSize = 320;
constexpr std::size_t kMaxReaderReports = 64;  // a file that says more repeats itself
std::array<char, kReaderNameSize> Reader = {};

// What the reader found wrong on one stored track, reported as one line once
// the image is decoded: a disk that is not TR-DOS, or a protected one, would
// otherwise give a line per sector, thousands in all.
struct TrackDamage {
  uint16_t missing = 0;  // sector IDs 1..16 as bits 0..15
  uint16_t badCrc = 0;
  uint16_t noted = 0;
  const char* note = nullptr;  // what the reader said of the noted sectors
  bool ignored = false;        // sectors of another size or number
};
std::array<TrackDamage, kMaxLogicalTracks> Damage;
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
  Built.set();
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
  Damage.fill(TrackDamage{});
  ReaderReports.clear();
  diag::OnReport = KeepReaderReport;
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
  TrackDamage& t = Damage[static_cast<std::size_t>(cylinder * kMaxSides + side)];
  const auto bit = static_cast<uint16_t>(1u << (sectorId - 1));
  if (state == kSectorMissing) t.missing |= bit;
  else if (state == kSectorBadCrc) t.badCrc |= bit;
}

void IgnoredSectors(int cylinder, int side) {
  if (cylinder < 0 || cylinder >= kMaxCylinders || side < 0 || side >= kMaxSides) return;
  Damage[static_cast<std::size_t>(cylinder * kMaxSides + side)].ignored = true;
}

void NoteSectorFault(int cylinder, int side, int sectorId, const char* what) {
  if (cylinder < 0 || cylinder >= kMaxCylinders || side < 0 || side >= kMaxSides) return;
  if (sectorId < 1 || sectorId > kSectorsPerTrack) return;
  TrackDamage& t = Damage[static_cast<std::size_t>(cylinder * kMaxSides + side)];
  t.noted |= static_cast<uint16_t>(1u << (sectorId - 1));
  t.note = what;
}

namespace {

__attribute__((format(printf, 2, 3))) void Keep(int8_t level, const char* format, ...) {
  if (ReaderReports.size() >= kMaxReaderReports) return;
  ReaderReports.emplace_back();
  ReaderReport& r = ReaderReports.back();
  r.level = level;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(r.text.data(), r.text.size(), format, ap);
  va_end(ap);
}

int Count(uint16_t bits) { return static_cast<int>(std::bitset<kSectorsPerTrack>(bits).count()); }
int FirstId(uint16_t bits) {
  int r = 1;
  while (!(bits & 1)) {
    bits = static_cast<uint16_t>(bits >> 1);
    ++r;
  }
  return r;
}

// "sector 5" or "sectors 1-3, 7": runs of neighbouring IDs as ranges.
void AppendSectors(std::string& text, uint16_t bits) {
  text += Count(bits) == 1 ? "sector " : "sectors ";
  bool firstRun = true;
  for (int r = 0; r < kSectorsPerTrack; ++r) {
    if (!(bits >> r & 1)) continue;
    int end = r;
    while (end + 1 < kSectorsPerTrack && (bits >> (end + 1) & 1)) ++end;
    if (!firstRun) text += ", ";
    text += std::to_string(r + 1);
    if (end > r) text += "-" + std::to_string(end + 1);
    firstRun = false;
    r = end;
  }
}

// One track's line. A track with a single finding keeps the line each
// finding has always had; anything more is said in one line.
void ReportTrack(int cylinder, int side, const TrackDamage& t) {
  const unsigned c = static_cast<unsigned>(cylinder);
  const unsigned sd = static_cast<unsigned>(side);
  const int kinds = (t.missing != 0) + (t.badCrc != 0) + (t.noted != 0) + t.ignored;
  if (kinds == 1 && Count(t.missing) == 1)
    return diag::Say(kError, kMsgMissingSector, EStat[kError], Reader.data(), c, sd,
                     static_cast<unsigned>(FirstId(t.missing)), BetaDump);
  if (kinds == 1 && Count(t.badCrc) == 1)
    return diag::Say(kError, kMsgBadCrcSector, EStat[kError], Reader.data(), c, sd,
                     static_cast<unsigned>(FirstId(t.badCrc)), BetaDump);
  if (kinds == 1 && Count(t.noted) == 1)
    return diag::Say(kWarn, kMsgSectorNote, EStat[kWarn], Reader.data(), c, sd,
                     static_cast<unsigned>(FirstId(t.noted)), BetaDump, t.note);
  if (kinds == 1 && t.ignored) return diag::Say(kWarn, kMsgIgnoredSectors, EStat[kWarn], Reader.data(), c, sd, BetaDump);
  std::string text;
  auto part = [&](uint16_t bits, const char* what) {
    if (!bits) return;
    if (!text.empty()) text += "; ";
    AppendSectors(text, bits);
    text += what;
  };
  part(t.missing, Count(t.missing) == 1 ? " is missing, read as zeros" : " are missing, read as zeros");
  part(t.badCrc, Count(t.badCrc) == 1 ? " failed its data CRC, read as stored" : " failed their data CRC, read as stored");
  if (t.noted) {
    part(t.noted, ": ");
    text += t.note;
  }
  if (t.ignored) text += text.empty() ? "sectors of another size or number ignored" : "; sectors of another size or number ignored";
  const int8_t level = t.missing || t.badCrc ? kError : kWarn;
  diag::Say(level, kMsgTrackDamage, EStat[level], Reader.data(), c, sd, BetaDump, text.c_str());
}

}  // namespace

void ReportDamage() {
  int tracks = 0, missing = 0, badCrc = 0, ignored = 0, noted = 0;
  const char* note = "";
  for (int cylinder = 0; cylinder < kMaxCylinders; ++cylinder)
    for (int side = 0; side < kMaxSides; ++side) {
      const TrackDamage& t = Damage[static_cast<std::size_t>(cylinder * kMaxSides + side)];
      if (!t.missing && !t.badCrc && !t.noted && !t.ignored) continue;
      ReportTrack(cylinder, side, t);
      ++tracks;
      missing += Count(t.missing);
      badCrc += Count(t.badCrc);
      ignored += t.ignored;
      noted += Count(t.noted);
      if (t.note) note = t.note;
    }
  Damage.fill(TrackDamage{});
  // Missing and failed sectors are findings of their own (SectorStates);
  // what else the tracks held is kept for the check as a whole.
  if (ignored) Keep(kWarn, "%d tracks hold sectors of another size or number; ignored", ignored);
  if (noted) Keep(kWarn, "%d sectors: %s", noted, note);
  // One track's line needs no summing up.
  if (tracks < 2) return;
  const int8_t level = missing || badCrc ? kError : kWarn;
  diag::Say(level, kMsgImageDamage, EStat[level], Reader.data(), static_cast<unsigned>(tracks), BetaDump,
            static_cast<unsigned>(missing), static_cast<unsigned>(badCrc));
}

void MarkRange(int first, int last, SectorState state) {
  first = std::max(first, 0);
  last = std::min(last, kMaxLogicalSectors - 1);
  for (int lsn = first; lsn <= last; ++lsn) SectorStates[lsn] = state;
}

const char* ReaderName() { return Reader.data(); }

int WantedTracksEnd(int cylinders, int sides) {
  if (Wanted.all()) return cylinders * sides;
  int end = 0;
  for (int cylinder = 0; cylinder < std::min(cylinders, kMaxCylinders); ++cylinder)
    for (int side = 0; side < sides; ++side)
      if (WantedTrack(cylinder, side)) end = cylinder * sides + side + 1;
  return end;
}

void KeepReaderReport(int8_t level, int MsgNo, const char* text) {
  // Sector and track lines are kept as sector states instead.
  if (MsgNo == kMsgMissingSector || MsgNo == kMsgBadCrcSector || MsgNo == kMsgIgnoredSectors ||
      MsgNo == kMsgSectorNote || MsgNo == kMsgTrackDamage || MsgNo == kMsgImageDamage)
    return;
  // "(LEVEL) Reader: what": only the reader's own, without level and name.
  constexpr std::size_t kLevelPart = 8;
  const std::size_t name = std::strlen(Reader.data());
  if (!ContainerKind || name == 0 || std::strlen(text) < kLevelPart + name + 2) return;
  if (std::strncmp(text + kLevelPart, Reader.data(), name) != 0 || text[kLevelPart + name] != ':') return;
  if (ReaderReports.size() >= kMaxReaderReports) return;
  ReaderReports.emplace_back();
  ReaderReport& r = ReaderReports.back();
  // A cut or a track that could not be read leaves its sectors missing, and
  // the check grades those by what uses them: the message is a warning.
  const bool sectorsTell = MsgNo == kMsgArchiveCut || MsgNo == kMsgPadded || MsgNo == kMsgImageCut ||
                           MsgNo == kMsgTrackFault;
  r.level = sectorsTell ? kWarn : level;
  std::snprintf(r.text.data(), r.text.size(), "%s", text + kLevelPart + name + 2);
  const std::size_t n = std::strlen(r.text.data());
  if (n > 0 && r.text[n - 1] == '\n') r.text[n - 1] = '\0';
}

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

static_assert(kBuiltSides == kMaxSides, "a built disk's logical track is its physical track index");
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
  // Only the tracks the command reads get their files' data: what lies
  // behind the last of them is never written.
  const int end = WantedTracksEnd(kBuiltCylinders, kBuiltSides);
  DiskDirty = std::max(dirty, static_cast<std::size_t>(std::max(end, 1)) * kTrackBytes);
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
  // Only the sectors on tracks the command reads are copied (logical track
  // lsn / 16 is physical track cylinder * 2 + side on this disk).
  for (std::size_t done = 0; done < taken;) {
    const int lsn = BuildPos + static_cast<int>(done / kSectorSize);
    const std::size_t run = std::min(taken - done, static_cast<std::size_t>(kSectorsPerTrack - lsn % kSectorsPerTrack) * kSectorSize);
    if (Wanted[static_cast<std::size_t>(lsn / kSectorsPerTrack)])
      std::copy(data + done, data + done + run, Disk.data() + static_cast<std::size_t>(lsn) * kSectorSize);
    done += run;
  }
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
  Built = Wanted;
  Built.set(0);  // the catalogue track is made here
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
