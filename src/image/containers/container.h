// Container images (SCL, Hobeta, TD0, UDI, FDI, EDSK): each is decoded once,
// at mount, into the logical view that the track reader then serves.
#pragma once
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/geometry.h"

namespace image {

constexpr int kMaxCylinders = 128;  // the largest TR-DOS extension seen
constexpr int kMaxSides = 2;
constexpr int kMaxLogicalTracks = kMaxCylinders * kMaxSides;
constexpr int kMaxLogicalSectors = kMaxLogicalTracks * kSectorsPerTrack;
constexpr std::size_t kMaxDiskBytes = static_cast<std::size_t>(kMaxLogicalTracks) * kTrackBytes;

// What became of one logical sector while its container was decoded.
enum SectorState : uint8_t {
  kSectorGood = 0,
  kSectorMissing,    // not in the image: zero-filled
  kSectorBadCrc,     // data kept as stored, its CRC failed
  kSectorBadHeader,  // an AnaDisk header disagreed with the calculated place
};

// ---- The decoded disk, valid while a container is mounted --------------------
extern const char* ContainerKind;  // "SCL", "Hobeta", "TD0", ...; null for raw and AnaDisk dumps
extern uint8_t StoredCylinders;    // cylinders as the container stores them
extern uint8_t StoredSides;        // sides as the container stores them
extern std::array<uint8_t, kMaxDiskBytes> Disk;                 // logical sectors in LSN order
extern std::array<uint8_t, kMaxLogicalSectors> SectorStates;    // one SectorState a logical sector
extern unsigned long DiskGeneration;  // counts the disks started: tells a kept disk from a newer one
// Physical tracks, one bit per cylinder * kMaxSides + side.
using TrackSet = std::bitset<kMaxLogicalTracks>;
inline int TrackIndex(int cylinder, int side) { return cylinder * kMaxSides + side; }
// The tracks the mounting command will read (every track unless it reads
// its catalogue or some of its files alone): a reader whose tracks can be
// found without decoding those before them builds these alone, one whose
// tracks lie in one stream stops behind the last of them.
extern TrackSet Wanted;
// The tracks the decoded disk holds built; the others read as zeros and
// report nothing, so only a command that reads none of them may use it.
extern TrackSet Built;
// Whether a reader builds this track for the mounting command.
inline bool WantedTrack(int cylinder, int side) {
  return cylinder >= 0 && cylinder < kMaxCylinders && side >= 0 && side < kMaxSides && Wanted[TrackIndex(cylinder, side)];
}
// One past the last track, in the order cylinder * sides + side, that a
// reader storing sides sides needs to look at for the mounting command.
int WantedTracksEnd(int cylinders, int sides);

// A container reader. Probe tells by content (never by a signature alone)
// whether the bytes are its format; Decode fills the decoded disk, reporting
// damage as it goes. Both get the whole file and its base name.
struct ContainerFormat {
  const char* kind;
  bool (*probe)(const uint8_t* data, std::size_t size, const char* name);
  void (*decode)(const uint8_t* data, std::size_t size, const char* name);
};

// ---- For the readers ---------------------------------------------------------
// Little-endian fields of the container headers; the caller has checked the size.
inline unsigned Word(const uint8_t* p) { return p[0] | p[1] << 8; }
inline unsigned long Dword(const uint8_t* p) {
  return static_cast<unsigned long>(Word(p)) | static_cast<unsigned long>(Word(p + 2)) << 16;
}
// Empties the decoded disk and sets the stored geometry (clamped to the maxima).
void StartDisk(const char* kind, int cylinders, int sides);
// The logical sector of a physical cylinder, side and sector ID R (1..16), or
// null when the place lies outside the stored geometry.
uint8_t* SectorAt(int cylinder, int side, int sectorId);
// Records what became of a sector; a missing or CRC-failed sector is reported
// (ERROR, naming track, side and sector) the first time it is marked so.
void MarkSector(int cylinder, int side, int sectorId, SectorState state);
// Records what became of a logical sector of an AnaDisk dump as it is read,
// silently: the reader has printed its own messages already.
void NoteSector(int lsn, SectorState state);
// Records that the track held sectors the logical view has no place for (a
// size other than 256 bytes or an ID outside 1..16).
void IgnoredSectors(int cylinder, int side);
// Records what the reader found wrong with one sector beyond its state.
void NoteSectorFault(int cylinder, int side, int sectorId, const char* what);
// Reports what MarkSector, IgnoredSectors and NoteSectorFault recorded: one
// line per damaged track, naming its sectors, and a closing line for the image
// when more than one track was damaged. Called once the image is decoded.
void ReportDamage();
// Marks logical sectors first..last (in Disk order) without a message of their
// own, for a reader that has reported the damage as a whole (a cut archive).
void MarkRange(int first, int last, SectorState state);

// ---- Building a TR-DOS disk from files (SCL, Hobeta) -------------------------
// Files are laid one after the other from logical track 1 on an empty 80-track
// double-sided disk, each with its catalogue entry, as TR-DOS itself would.
constexpr int kBuiltCylinders = 80;
constexpr int kBuiltSides = 2;
constexpr int kMaxFiles = 128;  // catalogue entries of a TR-DOS disk
constexpr int kHeaderBytes = 13;  // name, type, start, length: what every header copies
enum class Placed : uint8_t {
  kWhole,    // every data byte was there
  kPadded,   // the data ended after the file's own bytes; the rest of its sectors are zeros
  kCut,      // the file's own bytes were cut; the sectors from the cut on are marked missing
  kNoRoom,   // the disk is full or has all its entries: left out
};
void StartFileDisk(const char* kind);
// Adds one file from its header (kHeaderBytes), sector count and the have bytes
// of data that the container holds for it (at most sectors * 256 are taken).
Placed AddFile(const uint8_t* header, uint8_t sectors, const uint8_t* data, std::size_t have);
// Fills the info sector: first free place, 80 tracks double-sided, counts,
// free sectors, the TR-DOS id and as label the container's base name without
// its extension (up to 8 bytes, blank-padded).
void FinishFileDisk(const char* name);

// ---- For the rest of VEMO ----------------------------------------------------
// The reader's own messages about the image as a whole (checksums, bytes
// behind its end, cuts, parts not read), kept for the disk check.
constexpr std::size_t kReportSize = 160;
struct ReaderReport {
  int8_t level;                          // diag::kWarn or diag::kError
  std::array<char, kReportSize> text;    // the message without level, reader name and newline
};
extern std::vector<ReaderReport> ReaderReports;  // of the container mounted last
// Listens to every message (diag::OnReport) and keeps the reader's own.
void KeepReaderReport(int8_t level, int MsgNo, const char* text);
// The name under which the mounted container's messages appear: "ReadSCL", ...
const char* ReaderName();
// What became of logical sector LogSc of logical track LogTk of the mounted
// disk under its geometry; always good for raw and AnaDisk dumps.
SectorState StateOf(uint8_t LogTk, uint8_t LogSc);
// Whether the mounted container stores logical track LogTk (under the disk's geometry).
bool TrackStored(uint8_t LogTk);

}  // namespace image
