/*
 * Keeps one TR-DOS disk image whole in the globals Disk, DiskSectors and ImageKind, and makes the
 * catalogue changes TR-DOS makes by writing bytes of that buffer. Format, EmptyArchive, LoadTrd or
 * LoadScl must fill Disk first, because Info, EntryAt and SectorPtr all point into it. Save puts a
 * new entry after the last used slot and its data at the first free sector, then moves the
 * counters on. Erase either gives the last entry's space back or only marks an entry; Pack
 * rebuilds the file area and the counters. Serialise returns the raw sectors, or builds an SCL
 * archive of the live entries for an archive image.
 */
#include "writer/disk.h"

#include <algorithm>
#include <cstring>

#include "catalogue/entry.h"

namespace writer {

// Chooses what Serialise writes back; every loader and formatter sets it.
Kind ImageKind = Kind::kTrd;
std::vector<uint8_t> Disk;
int DiskSectors = 0;

namespace {

using catalogue::kEntrySize;
using catalogue::kInfoErased;
using catalogue::kInfoFiles;
using catalogue::kInfoFirstSector;
using catalogue::kInfoFirstTrack;
using catalogue::kInfoFree;
using catalogue::kMaxEntries;
using catalogue::PutWord;
using catalogue::Word;
using image::kSectorSize;
using image::kSectorsPerTrack;

constexpr int kInfoDescriptorByte = catalogue::kInfoDescriptor;
constexpr int kInfoPassword = 0xEA;  // nine blanks that TR-DOS writes and never reads
constexpr int kPasswordLen = 9;
constexpr uint8_t kArchiveDescriptor = 0x16;
constexpr std::size_t kSclSumSize = 4;

// A logical sector number from the info sector's track and sector bytes: track 1, sector 3 gives
// kSectorsPerTrack + 3.
int FirstFree() { return Info()[kInfoFirstTrack] * kSectorsPerTrack + Info()[kInfoFirstSector]; }

// Splits a logical sector number into the sector and track bytes, the inverse of FirstFree.
void SetFirstFree(int lsn) {
  Info()[kInfoFirstSector] = static_cast<uint8_t>(lsn % kSectorsPerTrack);
  Info()[kInfoFirstTrack] = static_cast<uint8_t>(lsn / kSectorsPerTrack);
}

void SetFree(int sectors) { PutWord(Info() + kInfoFree, static_cast<uint16_t>(sectors)); }

// An entry's first logical sector, worked out the same way as FirstFree.
int FirstOf(const uint8_t* entry) {
  return entry[catalogue::kEntTrack] * kSectorsPerTrack + entry[catalogue::kEntSector];
}

uint8_t* SectorPtr(int lsn) { return Disk.data() + static_cast<std::size_t>(lsn) * kSectorSize; }

// A blank disk of the given size: the info sector as FORMAT leaves it.
void Blank(int sectors, uint8_t descriptor, const std::string& label) {
  DiskSectors = sectors;
  // Info() points into Disk, so the buffer is sized and zeroed before any info byte is written;
  // this also clears anything left from an earlier image.
  Disk.assign(static_cast<std::size_t>(sectors) * kSectorSize, 0);
  uint8_t* info = Info();
  SetFirstFree(kFirstFileSector);
  info[kInfoDescriptorByte] = descriptor;
  // Track 0 holds the catalogue and info sector, so it never counts as free.
  SetFree(sectors - kFirstFileSector);
  info[catalogue::kInfoId] = kTrdosId;
  std::memset(info + kInfoPassword, ' ', kPasswordLen);
  SetLabel(label);
}

}  // namespace

// Pointers from Info and EntryAt hold only until Disk is assigned again.
uint8_t* Info() { return Disk.data() + image::kInfoOffset; }
// Catalogue entries start at byte 0 of the disk, kEntrySize apart; slot is not range-checked.
uint8_t* EntryAt(int slot) { return Disk.data() + slot * kEntrySize; }
// Clamped so a damaged file count cannot send EntryAt past the catalogue.
int Entries() { return std::min<int>(Info()[kInfoFiles], kMaxEntries); }
int FreeSectors() { return Word(Info() + kInfoFree); }

void Format(uint8_t descriptor, const std::string& label) {
  ImageKind = Kind::kTrd;
  // Size from the descriptor: tracks times sides (DoubleSidedOf + 1) times sectors per track.
  Blank(image::TracksOf(descriptor) * (image::DoubleSidedOf(descriptor) + 1) * kSectorsPerTrack, descriptor, label);
}

void EmptyArchive() {
  ImageKind = Kind::kScl;
  // The largest disk an entry's track byte can address, so any archive file has room.
  Blank(kArchiveSectors, kArchiveDescriptor, "");
}

bool LoadTrd(const std::vector<uint8_t>& bytes, std::string* why) {
  // Accepts only whole sectors, from track 0 up to kArchiveSectors; the info sector is not
  // examined here, TrdosInfo is the separate test.
  if (bytes.size() % kSectorSize != 0 || bytes.size() < static_cast<std::size_t>(kFirstFileSector) * kSectorSize ||
      bytes.size() > static_cast<std::size_t>(kArchiveSectors) * kSectorSize) {
    *why = "no raw TR-DOS disk (whole sectors, track 0 at least)";
    return false;
  }
  ImageKind = Kind::kTrd;
  Disk = bytes;
  DiskSectors = static_cast<int>(bytes.size() / kSectorSize);
  return true;
}

bool SclSigned(const std::vector<uint8_t>& b) {
  // At least kSclHeaders bytes, so the count byte at kSclCount can be read.
  return b.size() >= kSclHeaders && std::memcmp(b.data(), kSclSignature, kSclCount) == 0;
}

bool TrdosInfo(const uint8_t* info) {
  return info[catalogue::kInfoId] == kTrdosId && info[kInfoDescriptorByte] >= kFirstDescriptor &&
         info[kInfoDescriptorByte] <= kLastDescriptor;
}

bool SclIsWhole(const std::vector<uint8_t>& b) {
  if (!SclSigned(b)) return false;
  const std::size_t n = b[kSclCount];
  std::size_t end = kSclHeaders + n * kSclHeader;
  if (b.size() < end) return false;
  // Example: two files of 3 and 1 sectors give end = kSclHeaders + 28 + 4 * kSectorSize, and the
  // size must be exactly that plus the four sum bytes.
  for (std::size_t i = 0; i < n; ++i) end += b[kSclHeaders + i * kSclHeader + catalogue::kEntSectors] * kSectorSize;
  if (b.size() != end + kSclSumSize) return false;
  uint32_t sum = catalogue::SclSum(b.data(), end, 0);
  // The stored sum is little-endian; the top byte is widened before the shift so it cannot
  // overflow an int.
  return sum == (b[end] | b[end + 1] << 8 | b[end + 2] << 16 | static_cast<uint32_t>(b[end + 3]) << 24);
}

bool LoadScl(const std::vector<uint8_t>& b, std::string* why) {
  // Called first, so even a refused archive leaves a blank archive image behind.
  EmptyArchive();
  if (!SclSigned(b)) {
    *why = "no SCL archive";
    return false;
  }
  const std::size_t n = b[kSclCount];
  std::size_t data = kSclHeaders + n * kSclHeader;
  if (n > static_cast<std::size_t>(kMaxEntries)) {
    *why = "more files than a catalogue holds";
    return false;
  }
  // Whatever the archive lacks reads as zeros (a cut archive changed on request).
  for (std::size_t i = 0; i < n; ++i) {
    std::array<uint8_t, kSclHeader> h{};
    const std::size_t at = kSclHeaders + i * kSclHeader;
    // A header cut off by the archive's end is copied in part; the rest stays zero.
    if (at < b.size()) std::memcpy(h.data(), b.data() + at, std::min(kSclHeader, b.size() - at));
    NewFile f;
    std::memcpy(f.header.data(), h.data(), kEntryHeader);
    f.sectors = h[catalogue::kEntSectors];
    const std::size_t bytes = static_cast<std::size_t>(f.sectors) * kSectorSize;
    if (data < b.size())
      f.data.assign(b.begin() + static_cast<long>(data),
                    b.begin() + static_cast<long>(std::min(b.size(), data + bytes)));
    data += bytes;
    // Only the address space is checked here, not CanSave, so duplicate names are kept as the
    // archive has them.
    if (FirstFree() + f.sectors > DiskSectors) {
      *why = "more data than a TR-DOS catalogue can address";
      return false;
    }
    Save(f);
    // An erased header is saved as it is and counted in the erased counter.
    if (f.header[0] == catalogue::kErasedMarker) ++Info()[kInfoErased];
  }
  return true;
}

std::vector<uint8_t> Serialise() {
  if (ImageKind == Kind::kTrd) return Disk;
  std::vector<uint8_t> out(kSclSignature, kSclSignature + kSclCount);
  // Placeholder count byte, filled at kSclCount once the live slots are known.
  out.push_back(0);
  std::vector<int> live;
  for (int slot = 0; slot < Entries(); ++slot)
    if (EntryAt(slot)[0] != catalogue::kErasedMarker && EntryAt(slot)[0] != catalogue::kEndMarker) live.push_back(slot);
  out[kSclCount] = static_cast<uint8_t>(live.size());
  // The first kSclHeader bytes of an entry are the header plus its sector count, as an SCL header
  // holds them.
  for (int slot : live) out.insert(out.end(), EntryAt(slot), EntryAt(slot) + kSclHeader);
  for (int slot : live) {
    const uint8_t* e = EntryAt(slot);
    const uint8_t* first = SectorPtr(FirstOf(e));
    out.insert(out.end(), first, first + e[catalogue::kEntSectors] * kSectorSize);
  }
  // The sum covers everything from the signature through the last data byte.
  const uint32_t sum = catalogue::SclSum(out.data(), out.size(), 0);
  for (std::size_t i = 0; i < kSclSumSize; ++i) out.push_back(static_cast<uint8_t>(sum >> (8 * i)));
  return out;
}

int FindFile(const uint8_t* name, uint8_t type) {
  for (int slot = 0; slot < Entries(); ++slot) {
    const uint8_t* e = EntryAt(slot);
    if (e[0] == catalogue::kErasedMarker || e[0] == catalogue::kEndMarker) continue;
    // Only the name and the first type byte are compared; extension letters kept in the start word
    // are not.
    if (std::memcmp(e, name, catalogue::kNameLen) == 0 && e[catalogue::kEntType] == type) return slot;
  }
  return -1;
}

std::string ShownHeader(const uint8_t* header) {
  std::array<char, catalogue::kShownNameSize> shown{};
  catalogue::ShownName(header, shown.data());
  return shown.data();
}

std::string Shown(int slot) { return ShownHeader(EntryAt(slot)); }

Refusal CanSave(const NewFile& f) {
  // The checks run in this order, so a duplicate is reported before any size or room problem.
  if (FindFile(f.header.data(), f.header[catalogue::kEntType]) >= 0) return Refusal::kExists;
  if (f.sectors > kMaxFileSectors) return Refusal::kTooLong;
  if (Info()[kInfoFiles] >= kMaxEntries) return Refusal::kCatalogueFull;
  // Both the free counter and the sectors the disk really holds must allow the file.
  if (f.sectors > FreeSectors() || FirstFree() + f.sectors > DiskSectors) return Refusal::kNoRoom;
  return Refusal::kFits;
}

void Save(const NewFile& f) {
  // The new slot follows every used slot, erased ones included.
  const int slot = Entries();
  const int first = FirstFree();
  uint8_t* e = EntryAt(slot);
  std::memcpy(e, f.header.data(), kEntryHeader);
  e[catalogue::kEntSectors] = static_cast<uint8_t>(f.sectors);
  e[catalogue::kEntSector] = static_cast<uint8_t>(first % kSectorsPerTrack);
  e[catalogue::kEntTrack] = static_cast<uint8_t>(first / kSectorsPerTrack);
  const std::size_t room = static_cast<std::size_t>(f.sectors) * kSectorSize;
  if (room > 0) {
    // The whole room is zeroed first, so the tail of the last sector is zero; data longer than the
    // room is cut.
    std::memset(SectorPtr(first), 0, room);
    if (!f.data.empty()) std::memcpy(SectorPtr(first), f.data.data(), std::min(room, f.data.size()));
  }
  Info()[kInfoFiles] = static_cast<uint8_t>(slot + 1);
  SetFirstFree(first + f.sectors);
  SetFree(FreeSectors() - f.sectors);
}

void Erase(int slot) {
  uint8_t* e = EntryAt(slot);
  // Only the last entry can roll the first free sector and free count back.
  if (slot == Entries() - 1) {
    // The last entry gives its place and space back; bytes 1..15 stay as TR-DOS leaves them.
    e[0] = catalogue::kEndMarker;
    Info()[kInfoFiles] = static_cast<uint8_t>(slot);
    SetFirstFree(FirstOf(e));
    SetFree(FreeSectors() + e[catalogue::kEntSectors]);
    return;
  }
  // Any other entry keeps its space until Pack.
  e[0] = catalogue::kErasedMarker;
  ++Info()[kInfoErased];
}

void Rename(int slot, const uint8_t* name, uint8_t type) {
  // The start and length words are left as they are.
  std::memcpy(EntryAt(slot), name, catalogue::kNameLen);
  EntryAt(slot)[catalogue::kEntType] = type;
}

void SetLabel(const std::string& label) {
  uint8_t* at = Info() + catalogue::kInfoLabel;
  std::memset(at, ' ', catalogue::kLabelLen);
  // The label is blank-padded, and cut at kLabelLen bytes.
  std::memcpy(at, label.data(), std::min<std::size_t>(label.size(), catalogue::kLabelLen));
}

int Pack() {
  const int before = Entries();
  // The live files are taken out first: on a disk whose files do not lie in
  // catalogue order, moving one down could overwrite another still to move.
  std::vector<std::array<uint8_t, kEntrySize>> entries;
  std::vector<uint8_t> data;
  for (int slot = 0; slot < before; ++slot) {
    const uint8_t* e = EntryAt(slot);
    if (e[0] == catalogue::kErasedMarker) continue;
    std::array<uint8_t, kEntrySize> copy{};
    std::memcpy(copy.data(), e, kEntrySize);
    entries.push_back(copy);
    const int first = FirstOf(e);
    // Takes only sectors that lie on the disk: a file at DiskSectors - 2 claiming 5 sectors gives
    // count 2.
    const int count = std::min<int>(e[catalogue::kEntSectors], std::max(0, DiskSectors - first));
    if (count > 0) data.insert(data.end(), SectorPtr(first), SectorPtr(first) + count * kSectorSize);
    // The missing sectors are zero-filled, so the offset into data still moves on by the full
    // claimed size of each file.
    data.resize(data.size() + static_cast<std::size_t>(e[catalogue::kEntSectors] - count) * kSectorSize, 0);
  }
  int next = kFirstFileSector;
  std::size_t from = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::array<uint8_t, kEntrySize>& e = entries[i];
    // A damaged catalogue may claim more than the disk holds: the rest is cut.
    if (next + e[catalogue::kEntSectors] > DiskSectors)
      e[catalogue::kEntSectors] = static_cast<uint8_t>(DiskSectors - next);
    e[catalogue::kEntSector] = static_cast<uint8_t>(next % kSectorsPerTrack);
    e[catalogue::kEntTrack] = static_cast<uint8_t>(next / kSectorsPerTrack);
    std::memcpy(EntryAt(static_cast<int>(i)), e.data(), kEntrySize);
    const std::size_t bytes = static_cast<std::size_t>(e[catalogue::kEntSectors]) * kSectorSize;
    std::memcpy(SectorPtr(next), data.data() + from, bytes);
    from += bytes;
    next += e[catalogue::kEntSectors];
  }
  // The slots the catalogue no longer uses are cleared (TR-DOS leaves stale copies there).
  for (int slot = static_cast<int>(entries.size()); slot < before; ++slot) std::memset(EntryAt(slot), 0, kEntrySize);
  const int live = static_cast<int>(entries.size());
  Info()[kInfoFiles] = static_cast<uint8_t>(live);
  Info()[kInfoErased] = 0;
  SetFirstFree(next);
  const uint8_t d = Info()[kInfoDescriptorByte];
  // For a raw disk the free count follows the descriptor's disk type, not the image length; for an
  // archive it follows the whole addressable disk.
  const int typeSectors =
      ImageKind == Kind::kScl ? DiskSectors : image::TracksOf(d) * (image::DoubleSidedOf(d) + 1) * kSectorsPerTrack;
  SetFree(std::max(0, typeSectors - next));
  // The number of erased entries dropped.
  return before - live;
}

}  // namespace writer
