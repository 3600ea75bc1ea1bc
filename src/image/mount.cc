#include "image/mount.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/directory.h"
#include "catalogue/entry.h"
#include "catalogue/select.h"
#include "config/options.h"
#include "config/settings.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "front/shell.h"
#include "host/host.h"
#include "image/anadisk.h"
#include "image/containers/container.h"
#include "image/containers/formats.h"
#include "image/geometry.h"
#include "image/track.h"
#include "util/strings.h"

namespace image {
namespace {

using diag::EStat;
using diag::kDebug;
using diag::kError;
using diag::kFatal;
using diag::kInfo;
using diag::kWarn;

constexpr int kMsgCannotMount = 10;
constexpr int kMsgCloseError = 12;
constexpr int kMsgNoBuffer = 16;
constexpr int kMsgNotBetaDisk = 37;
constexpr int kMsgFreed = 32;
constexpr int kMsgAmbiguous = 59;
constexpr int kMsgGuessedRaw = 127;
constexpr int8_t kAnaDisk = 1;

constexpr uint8_t kFirstDescriptor = 0x16;
constexpr uint8_t kLastDescriptor = 0x19;
// Info sector fields.
constexpr int kInfoDescriptor = 0xE3;
constexpr int kInfoFiles = 0xE4;
constexpr int kInfoErased = 0xF4;
constexpr int kInfoId = 0xE7;
constexpr uint8_t kTrdosId = 0x10;
constexpr int kCatalogueEntries = 128;
constexpr int kEntryBytes = 16;
// The largest container worth reading whole: a UDI of 128 cylinders, two
// sides, with room to spare. Larger files can only be raw or AnaDisk dumps.
constexpr std::size_t kMaxContainerBytes = 4u << 20;

constexpr int kMsgTooLarge = 135;

// The disk of the last container decoded without a word, kept for the shell's
// next line while the same file stays mounted unchanged: path, size and
// modification time, and the -M in force (it settles ambiguous files).
struct KeptDisk {
  std::string path;
  host::FileStamp stamp;
  int8_t media = 0;
  const char* kind = nullptr;       // null: nothing kept
  unsigned long generation = 0;     // DiskGeneration right after its decoding
};
KeptDisk Kept;
bool GuessedRaw = false;  // -M0 taken for this mount only, by the file's content
Reach Reaching = Reach::kWhole;  // what the mounting command reads

// A raw dump whose info sector and catalogue hold together: whole sectors,
// the TR-DOS id, a known disk type and every entry up to the end marker
// inside the disk that type describes.
bool LooksLikeTrd(const uint8_t* d, std::size_t size) {
  if (size % kSectorSize != 0 || size < static_cast<std::size_t>(kInfoOffset + kSectorSize)) return false;
  return d[kInfoOffset + kInfoId] == kTrdosId && CatalogueFits(d);
}

// The extensions each kind is known by, for settling ambiguity.
bool NamedAs(const char* kind, const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (!dot) return false;
  if (std::strcmp(kind, "Hobeta") == 0) return dot[1] == '$' || dot[1] == '!';
  std::size_t n = 0;
  for (; kind[n] && dot[1 + n]; ++n)
    if (std::tolower(static_cast<unsigned char>(kind[n])) != std::tolower(static_cast<unsigned char>(dot[1 + n])))
      return false;
  return kind[n] == '\0' && dot[1 + n] == '\0';
}

// The container format of the file's content, whatever -M says, or null. A
// file that passes a container's checks and is also a sane raw TR-DOS disk is
// ambiguous: the name decides (the container's own extension makes it that
// container, anything else a raw dump), and the choice is reported.
const ContainerFormat* Recognise(const uint8_t* d, std::size_t size, const char* name, bool quiet) {
  for (int i = 0; i < kFormatCount; ++i) {
    const ContainerFormat& f = Formats[i];
    if (!f.probe(d, size, name)) continue;
    if (config::O_MediaType != 0 || !LooksLikeTrd(d, size)) return &f;
    const bool container = NamedAs(f.kind, name);
    if (!quiet)
      diag::Say(kWarn, kMsgAmbiguous, EStat[kWarn], "MountDisk", name, f.kind, container ? f.kind : "a raw dump");
    return container ? &f : nullptr;
  }
  return nullptr;
}

// Reads n bytes from the start of the open dump file into a buffer that is
// not cleared first; null when the file holds fewer (it changed meanwhile).
std::unique_ptr<uint8_t[]> ReadFront(std::size_t n) {
  std::unique_ptr<uint8_t[]> buf(new uint8_t[n ? n : 1]);
  if (std::fseek(BetaDumpFp, 0, SEEK_SET) != 0 || std::fread(buf.get(), 1, n, BetaDumpFp) != n) return nullptr;
  return buf;
}

// A file too large to hold whole is still told by its content: its start is
// probed as if the file were cut there. Such a container is refused (FATAL),
// never read as a raw or AnaDisk dump.
void RefuseLargeContainer(std::size_t size) {
  const std::unique_ptr<uint8_t[]> front = ReadFront(kMaxContainerBytes);
  const ContainerFormat* f = front ? Recognise(front.get(), kMaxContainerBytes, BetaDump, true) : nullptr;
  if (f)
    diag::Say(kFatal, kMsgTooLarge, EStat[kFatal], "MountDisk", f->kind, config::O_BetaDump.data(),
              static_cast<unsigned long>(size), static_cast<unsigned long>(kMaxContainerBytes));
}

// The name the file list is matched against: the catalogue name without its
// trailing blanks, an erased file's first byte shown as '&'.
void ListedNameOf(const uint8_t* entry, char* out) {
  std::memcpy(out, entry, catalogue::kNameLen);
  out[catalogue::kNameLen] = '\0';
  for (int i = catalogue::kNameLen - 1; i >= 0 && out[i] == ' '; --i) out[i] = '\0';
  if (out[0] == static_cast<char>(catalogue::kErasedMarker)) out[0] = '&';
}

// The physical tracks a file command reads on the disk whose logical track 0
// is given: track 0, and the tracks of every entry the file list selects
// (erased ones and those behind the end marker too: a few tracks more cost
// less than a file read from tracks never built). An entry's extent reaches
// as far as its sector count or its lengths say, whichever is more. Every
// track when the disk type is unknown.
TrackSet FileTracks(const uint8_t* track0) {
  const uint8_t type = track0[kInfoOffset + kInfoDescriptor];
  if (type < kFirstDescriptor || type > kLastDescriptor) return TrackSet().set();
  const bool doubleSided = DoubleSidedOf(type) != 0;
  TrackSet set;
  set.set(0);
  for (int k = 0; k < kCatalogueEntries; ++k) {
    const uint8_t* e = track0 + k * kEntryBytes;
    std::array<char, catalogue::kNameLen + 1> name{};
    ListedNameOf(e, name.data());
    if (!catalogue::CheckList(name.data())) continue;
    const int first = e[catalogue::kEntTrack] * kSectorsPerTrack + e[catalogue::kEntSector];
    const bool basic = e[catalogue::kEntType] == 'B';
    const unsigned length = std::max(Word(e + catalogue::kEntLength), basic ? Word(e + catalogue::kEntStart) : 0u);
    const int byLength = static_cast<int>(length / kSectorSize) + 1;
    const int last = first + std::max<int>(e[catalogue::kEntSectors], byLength);
    for (int track = first / kSectorsPerTrack; track <= last / kSectorsPerTrack; ++track) {
      const int cylinder = doubleSided ? track / 2 : track;
      const int side = doubleSided ? track % 2 : 0;
      if (cylinder < kMaxCylinders) set.set(static_cast<std::size_t>(TrackIndex(cylinder, side)));
    }
  }
  return set;
}

// Decodes the container with every message held back: for a file command,
// its catalogue, before the tracks it needs are known.
void DecodeQuietly(const ContainerFormat* f, const uint8_t* data, std::size_t size) {
  const int8_t level = config::O_DbgLvl;
  config::O_DbgLvl = kFatal + 1;
  f->decode(data, size, BetaDump);
  config::O_DbgLvl = level;
}

// Decodes the open dump file into the decoded disk when its content is a
// container; otherwise leaves it at its start for the track reader. The file
// is opened once: its head, then its whole, are read through the mount's stream.
void MountContainer() {
  ContainerKind = nullptr;
  host::FileStamp stamp;
  if (!host::StampOf(BetaDumpFp, &stamp)) return;  // FIFOs and devices are raw or AnaDisk dumps
  std::array<uint8_t, kHeadBytes> head{};
  const std::size_t got = std::fread(head.data(), 1, head.size(), BetaDumpFp);
  std::fseek(BetaDumpFp, 0, SEEK_SET);
  if (!MaybeContainer(head.data(), got, BetaDump)) return;
  const std::size_t size = static_cast<std::size_t>(stamp.size);
  if (size > kMaxContainerBytes) {
    RefuseLargeContainer(size);
    std::fseek(BetaDumpFp, 0, SEEK_SET);
    return;
  }
  if (Kept.kind && Kept.generation == DiskGeneration && Kept.stamp == stamp && Kept.media == config::O_MediaType &&
      Kept.path == config::O_BetaDump.data()) {
    if (Reaching == Reach::kFiles) Wanted = FileTracks(Disk.data());
    if ((Wanted & ~Built).none()) {
      ContainerKind = Kept.kind;
      return;
    }
  }
  Kept.kind = nullptr;
  const std::unique_ptr<uint8_t[]> whole = ReadFront(size);
  if (!whole || std::fgetc(BetaDumpFp) != EOF) {  // the file changed while it was read: take it as it is now
    std::fseek(BetaDumpFp, 0, SEEK_SET);
    return;
  }
  unsigned long raised = diag::Raised;
  const ContainerFormat* f = Recognise(whole.get(), size, BetaDump, false);
  if (f && Reaching == Reach::kFiles) {
    // The catalogue first, then the tracks of the files it selects.
    Wanted.reset();
    Wanted.set(0);
    const unsigned long before = diag::Raised;
    DecodeQuietly(f, whole.get(), size);
    raised += diag::Raised - before;  // held back, so not said
    Wanted = FileTracks(Disk.data());
  }
  if (f) f->decode(whole.get(), size, BetaDump);
  else std::fseek(BetaDumpFp, 0, SEEK_SET);
  // Only a disk decoded without a word is kept: a damaged one is decoded again
  // on the next line, which reports its damage as a fresh process would.
  if (f && ContainerKind && diag::Raised == raised)
    Kept = {config::O_BetaDump.data(), stamp, config::O_MediaType, ContainerKind, DiskGeneration};
}

// The first 8 bytes as the header of an AnaDisk dump's first sector:
// cylinder 0, side 0, ID track 0, a sector ID 1..16.
bool PlausibleAnaHeader(const uint8_t* h) {
  return h[0] == 0 && h[1] == 0 && h[2] == 0 && h[4] >= 1 && h[4] <= kSectorsPerTrack;
}

void GuessRaw() {
  GuessedRaw = false;
  if (ContainerKind || !FoundRaw(config::O_BetaDump.data())) return;
  GuessedRaw = true;
  config::O_MediaType = 0;
  TrackSize = kTrackBytes;
  diag::Say(kInfo, kMsgGuessedRaw, EStat[kInfo], "MountDisk", BetaDump);
}

}  // namespace

bool CatalogueFits(const uint8_t* track0) {
  const uint8_t type = track0[kInfoOffset + kInfoDescriptor];
  if (type < kFirstDescriptor || type > kLastDescriptor) return false;
  const int sectors = TracksOf(type) * (DoubleSidedOf(type) + 1) * kSectorsPerTrack;
  for (int k = 0; k < kCatalogueEntries; ++k) {
    const uint8_t* e = track0 + k * kEntryBytes;
    if (e[0] == 0) break;
    const int first = e[catalogue::kEntTrack] * kSectorsPerTrack + e[catalogue::kEntSector];
    if (e[catalogue::kEntSector] >= kSectorsPerTrack || first + e[catalogue::kEntSectors] > sectors) return false;
  }
  return true;
}

// Without -M from any source, a file that cannot be an AnaDisk dump (its
// first header is implausible, or it is no whole number of sector records)
// but is a consistent raw TR-DOS disk is read raw: a forgotten -M0 must not
// misread every .trd. An explicit -M1 and every real AnaDisk dump are left alone.
bool FoundRaw(const char* path) {
  if (config::_MTG_ || config::O_MediaType != kAnaDisk) return false;
  long size = 0;
  std::array<uint8_t, kTrackBytes> head{};
  if (!host::FileSize(path, &size) || size < kInfoOffset + kSectorSize) return false;
  if (host::ReadStart(path, head.data(), head.size()) < static_cast<std::size_t>(kInfoOffset + kSectorSize))
    return false;
  const long record = kAnaHeaderSize + kSectorSize;
  const bool anaDisk = PlausibleAnaHeader(head.data()) && size % record == 0;
  return !anaDisk && size % kSectorSize == 0 && head[kInfoOffset + kInfoId] == kTrdosId && CatalogueFits(head.data());
}

bool TrDosDisk(const uint8_t* track0) {
  return track0[kInfoOffset + kInfoId] == kTrdosId || CatalogueFits(track0);
}

const char* ContainerOf(const char* path) {
  std::array<uint8_t, kHeadBytes> head{};
  const std::size_t got = host::ReadStart(path, head.data(), head.size());
  if (!MaybeContainer(head.data(), got, util::basename(path))) return nullptr;
  long size = 0;
  if (!host::FileSize(path, &size)) return nullptr;
  // A file too large to hold is told by its start, as the mount tells it.
  std::vector<uint8_t> d(std::min(static_cast<std::size_t>(size), kMaxContainerBytes));
  if (host::ReadStart(path, d.data(), d.size()) != d.size()) return nullptr;
  const ContainerFormat* f = Recognise(d.data(), d.size(), util::basename(path), true);
  return f ? f->kind : nullptr;
}

void MountDisk(Reach reach) {
  diag::Trace("MountDisk", "NONE\n");
  Ltk = 0;
  TrackSize = config::O_MediaType == 1 ? kAnaTrackBytes : kTrackBytes;
  config::CheckDumpName("MountDisk");
  BetaDumpFp = host::OpenFile(config::O_BetaDump.data(), "rb");
  if (!BetaDumpFp) diag::Say(kFatal, kMsgCannotMount, EStat[kFatal], "MountDisk", config::O_BetaDump.data());
  if (std::setvbuf(BetaDumpFp, reinterpret_cast<char*>(InpBuf.data()), _IOFBF, TrackSize) != 0)
    diag::Say(kError, kMsgNoBuffer, EStat[kError], "MountDisk", config::O_BetaDump.data());
  config::_BFO_ = 1;
  BetaDump = util::basename(config::O_BetaDump.data());
  Reaching = reach;
  Wanted.reset();
  if (reach == Reach::kTrackZero) Wanted.set(0);
  else Wanted.set();
  MountContainer();
  Wanted.set();
  GuessRaw();
  GetTrk(0);
  const uint8_t* info = TrkBuf.data() + kInfoOffset;
  uint8_t d = info[kInfoDescriptor];
  if (d < kFirstDescriptor || d > kLastDescriptor)
    diag::Say(kError, kMsgNotBetaDisk, EStat[kError], "MountDisk", BetaDump, d);
  Tracks = TracksOf(d);
  DSd = DoubleSidedOf(d);
  catalogue::BDp = static_cast<uint8_t>(config::_SEF_ ? info[kInfoFiles] : info[kInfoFiles] - info[kInfoErased]);
  catalogue::Dp = 0;
}

void UnMountDisk() {
  diag::Trace("UnMountDisk", "NONE\n");
  if (GuessedRaw) {
    GuessedRaw = false;
    config::O_MediaType = kAnaDisk;
  }
  if (config::_BFO_) {
    config::_BFO_ = 0;
    std::FILE* fp = BetaDumpFp;
    BetaDumpFp = nullptr;
    ContainerKind = nullptr;
    if (std::fclose(fp) != 0) diag::Say(kError, kMsgCloseError, EStat[kError], "UnMountDisk", "unmount", BetaDump);
  }
  if (config::_FFL_) config::DropFileList("UnMountDisk");
}

void CleanUp() {
  diag::Trace("CleanUp", "NONE\n");
  Wanted.set();
  config::_TF2_ = config::_FSL_ = config::_ASC_ = config::_SEF_ = config::_FDC_ = config::_LNG_ = 0;
  config::O_DataType = 3;
  if (config::_FPC_) {
    const unsigned long old = diag::Addr(front::PendCall);
    std::free(front::PendCall);
    front::PendCall = nullptr;
    config::_FPC_ = 0;
    diag::Say(kDebug, kMsgFreed, EStat[kDebug], "CleanUp", old, "internal call");
  }
  if (config::_FFL_ || config::_BFO_) UnMountDisk();
  config::DropFileList("CleanUp");
}

}  // namespace image
