/*
 * Reads catalogue files whole from the mounted image for the export commands. ForEachFile copies
 * the catalogue into Catalogue, walks its entries in slot order, skips erased entries (unless
 * _SEF_) and names the file list rejects, and calls ReadFile before each visit, so a visitor finds
 * the entry, both names and the sector bytes in File. ReadFile pulls sectors through Fetch, which
 * moves the shared track buffer TrkBuf and image::Ltk; that is why the catalogue is copied before
 * any file is read. ReadableTracks and StoredTracks size the image from a container's geometry or
 * from the dump's file size.
 */
#include "export/files.h"

#include <cstring>

#include "catalogue/select.h"
#include "config/settings.h"
#include "host/host.h"
#include "image/containers/container.h"
#include "image/track.h"

namespace exports {

FileInHand File;
std::array<uint8_t, kCatalogueBytes> Catalogue = {};

namespace {

using catalogue::kEntrySize;

void NameOf(const uint8_t* entry, char* out) {
  std::memcpy(out, entry, catalogue::kNameLen);
  out[catalogue::kNameLen] = '\0';
  // Strips trailing blanks back to the last non-blank; a name of all blanks ends up empty.
  for (int i = catalogue::kNameLen - 1; i >= 0 && out[i] == ' '; --i) out[i] = '\0';
  if (out[0] == static_cast<char>(catalogue::kErasedMarker)) out[0] = '&';
}

// Brings a logical track into TrkBuf. Files need not lie in catalogue order,
// so a track behind the current one is fetched by random seek.
bool Fetch(int track) {
  if (track == image::Ltk) return true;
  const uint8_t keep = config::_SMS_;
  // Seeking backward turns _SMS_ on for this one call so SeekTrk seeks randomly; the previous
  // value is restored whatever SeekTrk returns.
  if (track < image::Ltk) config::_SMS_ = 1;
  const int got = image::SeekTrk(static_cast<uint8_t>(track));
  config::_SMS_ = keep;
  return got == 0;
}

bool Damaged(int lsn) {
  // Sector states exist only for container images, so a raw or AnaDisk dump never counts as
  // damaged here.
  return image::ContainerKind && lsn < image::kMaxLogicalSectors && image::SectorStates[lsn] != image::kSectorGood;
}

}  // namespace

int ReadableTracks() {
  const int disk = image::Tracks * (image::DSd + 1);
  int stored = disk;
  if (image::ContainerKind) {
    stored = image::StoredCylinders * image::StoredSides;
  } else {
    long size = 0;
    if (host::FileSize(config::O_BetaDump.data(), &size)) stored = static_cast<int>(size / image::TrackSize);
  }
  // The smaller count wins; when the file size cannot be read, stored stays at the disk's own
  // count.
  return stored < disk ? stored : disk;
}

int StoredTracks() {
  if (image::ContainerKind) return image::StoredCylinders * image::StoredSides;
  long size = 0;
  if (!host::FileSize(config::O_BetaDump.data(), &size)) return ReadableTracks();
  // Rounds up, so a dump two and a half tracks long counts 3 here, where ReadableTracks counts 2.
  return static_cast<int>((size + image::TrackSize - 1) / image::TrackSize);
}

bool ReadFile(int slot) {
  const uint8_t* entry = Catalogue.data() + slot * kEntrySize;
  File.slot = slot;
  std::memcpy(File.entry.data(), entry, kEntrySize);
  NameOf(entry, File.name.data());
  catalogue::ShownName(entry, File.shown.data());
  if (entry[0] == catalogue::kErasedMarker) File.shown[0] = '&';  // as ls shows it
  const int sectors = entry[catalogue::kEntSectors];
  // Logical sector number: track times kSectorsPerTrack plus sector; each lsn then splits back
  // into a track to fetch and an offset in TrkBuf.
  const int first = entry[catalogue::kEntTrack] * image::kSectorsPerTrack + entry[catalogue::kEntSector];
  File.allocated = static_cast<std::size_t>(sectors) * image::kSectorSize;
  File.read = 0;
  File.damaged = false;
  const int tracks = ReadableTracks();
  for (int i = 0; i < sectors; ++i) {
    const int lsn = first + i;
    const int track = lsn / image::kSectorsPerTrack;
    // Stops at the first track that is past the readable ones or fails to load; File.read then
    // holds only the bytes of the sectors before it.
    if (track >= tracks || !Fetch(track)) return false;
    std::memcpy(File.data.data() + File.read, image::TrkBuf.data() + (lsn % image::kSectorsPerTrack) * image::kSectorSize,
                image::kSectorSize);
    File.read += image::kSectorSize;
    File.damaged = File.damaged || Damaged(lsn);
  }
  return true;
}

int ForEachFile(void (*visit)()) {
  // Reading files moves TrkBuf on: keep the catalogue as mounted.
  if (image::Ltk != 0) Fetch(0);
  std::memcpy(Catalogue.data(), image::TrkBuf.data(), kCatalogueBytes);
  int visited = 0;
  for (int slot = 0; slot < catalogue::kMaxEntries; ++slot) {
    const uint8_t* entry = Catalogue.data() + slot * kEntrySize;
    if (entry[0] == catalogue::kEndMarker) break;
    if (entry[0] == catalogue::kErasedMarker && !config::_SEF_) continue;
    std::array<char, catalogue::kNameLen + 1> name{};
    NameOf(entry, name.data());
    if (!catalogue::CheckList(name.data())) continue;
    ReadFile(slot);
    visit();
    ++visited;
  }
  return visited;
}

}  // namespace exports
