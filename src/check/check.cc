#include "check/check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "catalogue/directory.h"
#include "catalogue/entry.h"
#include "catalogue/select.h"
#include "config/settings.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "export/files.h"
#include "export/rules.h"
#include "host/host.h"
#include "image/containers/container.h"
#include "image/geometry.h"
#include "image/mount.h"
#include "image/track.h"

namespace check {

std::vector<Finding> Findings;

namespace {

using catalogue::kEntrySize;
using catalogue::kInfoDescriptor;
using catalogue::kInfoErased;
using catalogue::kInfoFiles;
using catalogue::kInfoFirstSector;
using catalogue::kInfoFirstTrack;
using catalogue::kInfoFree;
using catalogue::kInfoId;
using catalogue::kMaxEntries;
using catalogue::Word;
using image::kSectorsPerTrack;
using image::kSectorSize;

constexpr uint8_t kTrDosId = 0x10;
constexpr uint8_t kFirstDescriptor = 0x16;
constexpr uint8_t kLastDescriptor = 0x19;

constexpr int kFirstFileSector = kSectorsPerTrack;  // an empty disk's first free sector: track 1
constexpr int kSystemSectors = image::kInfoSector + 1;  // catalogue and info sector
constexpr int kMaxSectorIndex = kSectorsPerTrack - 1;
constexpr int8_t kAnaDisk = 1;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr int16_t kNoOwner = -1;
constexpr int16_t kCatalogueOwner = kMaxEntries;
constexpr std::size_t kQuotedSize = 4 * catalogue::kShownNameSize + 3;  // every byte as \xNN, quotes
constexpr std::size_t kWhereSize = 3 * kQuotedSize;

std::array<uint8_t, image::kTrackBytes> Track0;  // the catalogue track as mounted
int Entries = 0;       // slots before the end marker
int DiskSectors = 0;   // sectors of the disk its type describes
int ImageSectors = 0;  // sectors the image holds in whole tracks
std::array<int16_t, image::kMaxLogicalSectors> LiveOwner;    // a live slot using each sector
std::array<int16_t, image::kMaxLogicalSectors> ErasedOwner;  // an erased slot using it

const uint8_t* EntryAt(int slot) { return Track0.data() + slot * kEntrySize; }
const uint8_t* Info() { return Track0.data() + image::kInfoOffset; }
bool Erased(int slot) { return EntryAt(slot)[0] == catalogue::kErasedMarker; }
int FirstLsn(const uint8_t* e) { return e[catalogue::kEntTrack] * kSectorsPerTrack + e[catalogue::kEntSector]; }
int EndLsn(const uint8_t* e) { return FirstLsn(e) + e[catalogue::kEntSectors]; }

__attribute__((format(printf, 5, 6))) Finding& Add(Severity s, const char* what, int slot, int lsn,
                                                    const char* format, ...) {
  Findings.emplace_back();
  Finding& f = Findings.back();
  f.severity = s;
  f.what = what;
  f.slot = slot;
  f.lsn = lsn;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(f.detail.data(), f.detail.size(), format, ap);
  va_end(ap);
  return f;
}

// Bytes in double quotes, every byte outside the printable ASCII range as \xNN.
void Quote(const uint8_t* bytes, std::size_t count, char* out, std::size_t size) {
  std::size_t n = 0;
  auto put = [&](char c) {
    if (n + 1 < size) out[n++] = c;
  };
  put('"');
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t c = bytes[i];
    if (c == '"' || c == '\\') put('\\');
    if (catalogue::Printable(c)) {
      put(static_cast<char>(c));
      continue;
    }
    std::array<char, 5> hex{};
    std::snprintf(hex.data(), hex.size(), "\\x%02X", c);
    for (char h : hex)
      if (h) put(h);
  }
  put('"');
  out[n] = '\0';
}

// name.ext as TR-DOS shows it, quoted; a zero byte in the name is kept too.
void QuotedName(int slot, char* out) {
  const uint8_t* e = EntryAt(slot);
  std::array<uint8_t, catalogue::kShownNameSize> shown{};
  std::size_t n = catalogue::kNameLen;
  while (n > 0 && e[n - 1] == ' ') --n;
  std::memcpy(shown.data(), e, n);
  shown[n++] = '.';
  std::array<char, kExtensionSize> ext{};
  const int extLen = ShownExtension(e, ext.data());
  std::memcpy(shown.data() + n, ext.data(), static_cast<std::size_t>(extLen));
  Quote(shown.data(), n + static_cast<std::size_t>(extLen), out, kQuotedSize);
}

// ---- The image and the info sector -------------------------------------------

void CheckImage() {
  const uint8_t d = Info()[kInfoDescriptor];
  const int diskTracks = DiskSectors / kSectorsPerTrack;
  const int stored = exports::StoredTracks();
  const bool sidesDiffer = image::ContainerKind && image::StoredSides != image::DSd + 1;
  // An image larger than its type loses nothing (TR-DOS never looks beyond
  // the type; 86-cylinder formats are common); stored sides that differ from
  // the type leave a side of the files unread.
  if (d < kFirstDescriptor || d > kLastDescriptor)
    Add(kDamage, "disk-type", kNowhere, kNowhere, "disk type %02Xh is none of 16h..19h", d).place = "info sector";
  else if (sidesDiffer)
    Add(kDamage, "disk-type", kNowhere, kNowhere, "disk type %02Xh gives %d tracks, the image holds %d", d,
        diskTracks, stored).place = "info sector";
  else if (stored > diskTracks)
    Add(kWarning, "disk-type", kNowhere, kNowhere, "disk type %02Xh gives %d tracks, the image holds %d", d,
        diskTracks, stored).place = "info sector";
  if (ImageSectors < DiskSectors && !sidesDiffer)
    Add(kWarning, "image-cut", kNowhere, kNowhere, "the image holds %d of the disk's %d tracks",
        ImageSectors / kSectorsPerTrack, diskTracks).place = "image";
}

// The live slot whose sectors hold lsn, or kNoOwner.
int LiveFileAt(int lsn) {
  for (int slot = 0; slot < Entries; ++slot)
    if (!Erased(slot) && FirstLsn(EntryAt(slot)) <= lsn && lsn < EndLsn(EntryAt(slot))) return slot;
  return kNoOwner;
}

// Whether the next file TR-DOS writes at lsn can run into a live file: the
// place is in track 0, inside a live file or before one.
bool FirstFreeHarms(int lsn) {
  if (lsn < kFirstFileSector || LiveFileAt(lsn) != kNoOwner) return true;
  for (int slot = 0; slot < Entries; ++slot)
    if (!Erased(slot) && FirstLsn(EntryAt(slot)) >= lsn) return true;
  return false;
}

// Counters that disagree with the catalogue lose nothing; a first free
// sector that sends the next write over a live file or the catalogue does.
void CheckInfo() {
  const uint8_t* info = Info();
  int erased = 0;
  int firstFree = kFirstFileSector;
  for (int slot = 0; slot < Entries; ++slot) {
    if (Erased(slot)) ++erased;
    firstFree = std::max(firstFree, EndLsn(EntryAt(slot)));
  }
  const int freeSectors = std::max(0, DiskSectors - firstFree);
  auto add = [](Severity s, const char* what, const char* format, auto... args) {
    Add(s, what, kNowhere, kNowhere, format, args...).place = "info sector";
  };
  if (info[kInfoId] != kTrDosId) add(kWarning, "trdos-id", "TR-DOS id %02Xh, not 10h", info[kInfoId]);
  if (info[kInfoFiles] != Entries)
    add(kWarning, "file-count", "%u files, the catalogue ends after %d entries", info[kInfoFiles], Entries);
  if (info[kInfoErased] != erased)
    add(kWarning, "erased-count", "%u erased files, the catalogue holds %d", info[kInfoErased], erased);
  const int stated = info[kInfoFirstTrack] * kSectorsPerTrack + info[kInfoFirstSector];
  const bool badIndex = info[kInfoFirstSector] > kMaxSectorIndex;
  if (stated != firstFree || badIndex)
    add(badIndex || FirstFreeHarms(stated) ? kDamage : kWarning, "first-free",
        "first free sector %u/%u, the catalogue gives %d/%d (logical track/sector)", info[kInfoFirstTrack],
        info[kInfoFirstSector], firstFree / kSectorsPerTrack, firstFree % kSectorsPerTrack);
  if (Word(info + kInfoFree) != freeSectors)
    add(kWarning, "free-count", "%u free sectors, the catalogue leaves %d", Word(info + kInfoFree), freeSectors);
}

// ---- Catalogue entries and their extents --------------------------------------

void CheckName(int slot) {
  const uint8_t* e = EntryAt(slot);
  bool control = e[catalogue::kEntType] < kFirstPrintable;
  for (int i = 0; i < catalogue::kNameLen; ++i) control = control || e[i] < kFirstPrintable;
  if (control) Add(kWarning, "control-name", slot, kNowhere, "name or type holds control bytes");
  const uint8_t type = e[catalogue::kEntType];
  if (type == 'B' || type == 'C' || type == 'D' || type == '#') return;
  std::array<char, kExtensionSize> ext{};
  std::array<char, kQuotedSize> quoted{};
  const int extLen = ShownExtension(e, ext.data());
  Quote(reinterpret_cast<const uint8_t*>(ext.data()), static_cast<std::size_t>(extLen), quoted.data(), quoted.size());
  Add(kNote, "extension", slot, kNowhere, "extension %s", quoted.data());
}

void CheckLength(int slot) {
  const uint8_t* e = EntryAt(slot);
  const int allocated = e[catalogue::kEntSectors];
  const bool basic = e[catalogue::kEntType] == 'B';
  const unsigned length = basic ? Word(e + catalogue::kEntStart) : Word(e + catalogue::kEntLength);
  const int needed = NeededSectors(e);
  if (needed > allocated)
    Add(kWarning, "short-allocation", slot, kNowhere, "length %u needs %d sectors, %d allocated", length, needed,
        allocated);
  else if (needed < allocated && basic)
    Add(kNote, "loader", slot, kNowhere, "the program needs %d of its %d sectors: code behind it", needed, allocated);
  else if (needed < allocated)
    Add(kNote, "long-allocation", slot, kNowhere, "length %u needs %d of its %d sectors", length, needed, allocated);
}

void CheckExtent(int slot) {
  const uint8_t* e = EntryAt(slot);
  const int first = FirstLsn(e);
  const int end = EndLsn(e);
  if (e[catalogue::kEntSector] > kMaxSectorIndex)
    Add(kDamage, "first-sector", slot, kNowhere, "first sector index %u is over 15", e[catalogue::kEntSector]);
  // Sectors 10 to 16 of track 0 are free for loaders; the first nine are not.
  if (first < kSystemSectors)
    Add(kDamage, "over-catalogue", slot, first, "lies over the catalogue or the info sector");
  else if (first < kFirstFileSector)
    Add(kWarning, "track-zero", slot, first, "starts in the unused rest of track 0");
  if (end > DiskSectors)
    Add(kDamage, "past-last-track", slot, first, "sectors past the disk's last track: %d",
        end - std::max(first, DiskSectors));
  else if (end > ImageSectors)
    Add(kDamage, "past-image-end", slot, first, "sectors past the image's end: %d",
        end - std::max(first, ImageSectors));
}

void MarkOwners(int slot) {
  const uint8_t* e = EntryAt(slot);
  auto& owner = Erased(slot) ? ErasedOwner : LiveOwner;
  const int end = std::min(EndLsn(e), image::kMaxLogicalSectors);
  for (int lsn = FirstLsn(e); lsn < end; ++lsn)
    if (owner[lsn] == kNoOwner) owner[lsn] = static_cast<int16_t>(slot);
}

void CheckOverlaps() {
  for (int j = 1; j < Entries; ++j) {
    for (int i = 0; i < j; ++i) {
      const int lo = std::max(FirstLsn(EntryAt(i)), FirstLsn(EntryAt(j)));
      const int hi = std::min(EndLsn(EntryAt(i)), EndLsn(EntryAt(j)));
      if (lo >= hi) continue;
      const int erased = Erased(i) + Erased(j);
      static constexpr Severity kSeverity[] = {kDamage, kWarning, kNote};
      static constexpr const char* kWhat[] = {"overlap", "overlap-erased", "overlap-erased-only"};
      std::array<char, kQuotedSize> other{};
      QuotedName(i, other.data());
      Add(kSeverity[erased], kWhat[erased], j, lo, "sectors shared with slot %d %s: %d", i, other.data(), hi - lo)
          .other = i;
    }
  }
}

void CheckBehindEnd() {
  for (int slot = Entries + 1; slot < kMaxEntries; ++slot)
    if (EntryAt(slot)[0] != catalogue::kEndMarker)
      Add(kDamage, "entry-after-end", slot, kNowhere, "behind the end marker in slot %d: TR-DOS never sees it",
          Entries);
}

// ---- Sectors the image reader found damaged ----------------------------------

bool SectorStatesKnown() { return image::ContainerKind || config::O_MediaType == kAnaDisk; }

// An AnaDisk dump tells its header disagreements only when read, and a
// container reader may decode a track only when it is asked for: read them all once.
void ReadAllTracks() {
  if (!SectorStatesKnown()) return;
  const int tracks = exports::ReadableTracks();
  for (int t = image::Ltk + 1; t < tracks; ++t)
    if (image::SeekTrk(static_cast<uint8_t>(t)) != 0) break;
}

// Containers keep their states in stored order, an AnaDisk dump in logical order.
uint8_t StateAt(int lsn) {
  if (image::ContainerKind)
    return image::StateOf(static_cast<uint8_t>(lsn / kSectorsPerTrack), static_cast<uint8_t>(lsn % kSectorsPerTrack));
  return image::SectorStates[lsn];
}

// What a damaged sector is to the disk: the catalogue's, a file's or nobody's.
struct SectorUse {
  uint8_t state;
  int16_t owner;  // a slot, kCatalogueOwner or kNoOwner
  bool used;      // by the catalogue or a live file
  bool operator==(const SectorUse& o) const { return state == o.state && owner == o.owner && used == o.used; }
};

SectorUse UseOf(int lsn) {
  const bool system = lsn < kSystemSectors;
  const int16_t owner = system ? kCatalogueOwner : LiveOwner[lsn] != kNoOwner ? LiveOwner[lsn] : ErasedOwner[lsn];
  return {StateAt(lsn), owner, system || LiveOwner[lsn] != kNoOwner};
}

// One line for each run of neighbouring sectors damaged alike, so that a
// misread disk does not bury the report.
void CheckSectors() {
  if (!SectorStatesKnown()) return;
  const int sectors = std::min(ImageSectors, image::kMaxLogicalSectors);
  for (int lsn = 0; lsn < sectors; ++lsn) {
    const SectorUse u = UseOf(lsn);
    if (u.state == image::kSectorGood) continue;
    int run = 1;
    while (lsn + run < sectors && UseOf(lsn + run) == u) ++run;
    const char* use = u.owner == kCatalogueOwner ? ", in the catalogue" : u.owner == kNoOwner ? ", no file uses it" : "";
    const int slot = u.owner == kNoOwner || u.owner == kCatalogueOwner ? kNowhere : u.owner;
    std::array<char, kDetailSize> more{};
    if (run > 1) std::snprintf(more.data(), more.size(), " (%d sectors from here)", run);
    if (u.state == image::kSectorMissing)
      Add(u.used ? kDamage : kWarning, "missing-sector", slot, lsn, "sector missing from the image%s%s", use,
          more.data());
    else if (u.state == image::kSectorBadCrc)
      Add(u.used ? kDamage : kWarning, "crc-error", slot, lsn, "data CRC failed%s%s", use, more.data());
    else
      Add(kWarning, "bad-header", slot, lsn, "sector header disagrees with its place%s%s", use, more.data());
    lsn += run - 1;
  }
}

// What the container reader said about the image as a whole: a bad checksum,
// bytes behind its end, a cut, a part it could not read.
void CheckReader() {
  if (!image::ContainerKind) return;
  for (const image::ReaderReport& r : image::ReaderReports)
    Add(r.level >= diag::kError ? kDamage : kWarning, "reader", kNowhere, kNowhere, "%s", r.text.data()).place =
        "image";
}

// A disk with neither the TR-DOS id nor a disk type and catalogue that hold
// together (a PC disk, say) is one finding: everything else would be noise.
bool CheckTrDos() {
  if (image::TrDosDisk(Track0.data())) return true;
  const uint8_t* info = Info();
  const uint8_t d = info[kInfoDescriptor];
  if (d < kFirstDescriptor || d > kLastDescriptor)
    Add(kDamage, "not-trdos", kNowhere, kNowhere, "no TR-DOS id (%02Xh), disk type %02Xh is none: not a TR-DOS disk",
        info[kInfoId], d).place = "image";
  else
    Add(kDamage, "not-trdos", kNowhere, kNowhere,
        "no TR-DOS id (%02Xh), the catalogue does not fit disk type %02Xh: not a TR-DOS disk", info[kInfoId], d)
        .place = "image";
  return false;
}

// ---- The report ----------------------------------------------------------------

void ListName(int slot, char* out) {
  const uint8_t* e = EntryAt(slot);
  int len = catalogue::kNameLen;
  while (len > 0 && e[len - 1] == ' ') --len;
  std::memcpy(out, e, static_cast<std::size_t>(len));
  out[len] = '\0';
  if (out[0] == static_cast<char>(catalogue::kErasedMarker)) out[0] = '&';
}

bool SlotSelected(int slot) {
  if (slot == kNowhere) return false;
  std::array<char, catalogue::kNameLen + 1> name{};
  ListName(slot, name.data());
  return catalogue::CheckList(name.data());
}

// A file list limits the report to the findings of the files it selects and
// those about the disk as a whole.
bool Selected(const Finding& f) {
  if (!config::FileList || f.slot == kNowhere) return true;
  return SlotSelected(f.slot) || SlotSelected(f.other);
}

// Catalogue entries the file list selects, erased ones too: check reports on them always.
int SelectedEntries() {
  int n = 0;
  for (int slot = 0; slot < Entries; ++slot)
    if (SlotSelected(slot)) ++n;
  return n;
}

}  // namespace

int ShownExtension(const uint8_t* entry, char* out) {
  catalogue::ShownExtension(entry, out);
  return out[1] ? 3 : 1;  // the second and third letters are printable when present
}

int NeededSectors(const uint8_t* entry) {
  const bool basic = entry[catalogue::kEntType] == 'B';
  const unsigned stored =
      basic ? Word(entry + catalogue::kEntStart) + catalogue::kBasicTrailer : Word(entry + catalogue::kEntLength);
  return static_cast<int>((stored + kSectorSize - 1) / kSectorSize);
}

const char* SeverityWord(Severity s) {
  static constexpr const char* kWords[] = {"note", "warning", "damage"};
  return kWords[s];
}

void PlaceOf(int lsn, int* cylinder, int* side, int* sector) {
  const int track = lsn / kSectorsPerTrack;
  *cylinder = image::DSd ? track / 2 : track;
  *side = image::DSd ? track % 2 : 0;
  *sector = lsn % kSectorsPerTrack + 1;
}

void FormatFinding(const Finding& f, char* out, std::size_t size) {
  std::array<char, kWhereSize> where{};
  std::size_t n = 0;
  auto part = [&](const char* format, auto... args) {
    if (n > 0) n = std::min(n + std::snprintf(where.data() + n, where.size() - n, ", "), where.size() - 1);
    n = std::min(n + std::snprintf(where.data() + n, where.size() - n, format, args...), where.size() - 1);
  };
  if (f.slot != kNowhere) {
    std::array<char, kQuotedSize> name{};
    QuotedName(f.slot, name.data());
    part("slot %d %s", f.slot, name.data());
  }
  if (f.lsn != kNowhere) {
    int cylinder = 0, side = 0, sector = 0;
    PlaceOf(f.lsn, &cylinder, &side, &sector);
    part("track %d side %d sector %d", cylinder, side, sector);
  }
  if (f.place) part("%s", f.place);
  std::snprintf(out, size, "%s: %s: %s: %s", SeverityWord(f.severity), f.what, where.data(), f.detail.data());
}

void RunChecks() {
  Findings.clear();
  std::memcpy(Track0.data(), image::TrkBuf.data(), Track0.size());
  Entries = 0;
  while (Entries < kMaxEntries && EntryAt(Entries)[0] != catalogue::kEndMarker) ++Entries;
  DiskSectors = image::Tracks * (image::DSd + 1) * kSectorsPerTrack;
  ImageSectors = exports::ReadableTracks() * kSectorsPerTrack;
  LiveOwner.fill(kNoOwner);
  ErasedOwner.fill(kNoOwner);
  ReadAllTracks();

  if (!CheckTrDos()) return;
  CheckImage();
  CheckInfo();
  for (int slot = 0; slot < Entries; ++slot) {
    MarkOwners(slot);
    if (Erased(slot)) continue;
    CheckName(slot);
    CheckLength(slot);
    CheckExtent(slot);
  }
  CheckOverlaps();
  CheckBehindEnd();
  CheckSectors();
  CheckReader();
}

void MakeCheck() {
  RunChecks();
  std::array<int, kDamage + 1> counts{};
  std::array<char, kLineSize> line{};
  for (const Finding& f : Findings) {
    if (!Selected(f)) continue;
    ++counts[f.severity];
    FormatFinding(f, line.data(), line.size());
    std::printf("%s\n", line.data());
  }
  std::printf("summary: damage %d, warnings %d, notes %d\n", counts[kDamage], counts[kWarning], counts[kNote]);
  if (counts[kDamage]) diag::RaiseStatus(diag::kStatusDamage);
  else if (counts[kWarning]) diag::RaiseStatus(diag::kStatusFindings);
  exports::StandardOutputWritten("MakeCheck");  // a report that did not arrive is no success
  // Names that select nothing must not read as a clean disk.
  if (config::FileList && SelectedEntries() == 0) exports::NothingSelected(nullptr, "MakeCheck");
}

}  // namespace check
