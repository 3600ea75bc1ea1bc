#include "image/convert.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "host/host.h"
#include "image/containers/container.h"
#include "image/geometry.h"
#include "image/mount.h"
#include "image/track.h"

namespace image {
namespace {

using diag::EStat;
using diag::kError;
using diag::kFatal;
using diag::kInfo;
using diag::kWarn;

constexpr int kMsgCannotOpen = 15;
constexpr int kMsgWriteError = 17;
constexpr int kMsgWritten = 61;
constexpr int kMsgShortDisk = 62;
constexpr int kMsgDamageWritten = 63;
constexpr int kMsgLargerDisk = 124;
constexpr int kMsgNotTrDos = 125;
constexpr int kMsgNoNames = 126;
// Info sector fields.
constexpr int kInfoDescriptor = 0xE3;
constexpr int kInfoId = 0xE7;

// Logical tracks the mounted file can give: those inside the geometry a
// container stores, or the whole tracks of a raw or AnaDisk dump.
int AvailableTracks() {
  if (ContainerKind) {
    int n = 0;
    while (n < kMaxLogicalTracks && TrackStored(static_cast<uint8_t>(n))) ++n;
    return n;
  }
  long size = 0;
  return host::FileSize(config::O_BetaDump.data(), &size) ? static_cast<int>(size / TrackSize) : 0;
}

// The decoded disk of a container that stores as many sides as the disk type
// says holds the logical tracks one after the other, as a .trd does: the
// tracks read are written from there and their states counted there.
bool DiskInOrder() { return ContainerKind && StoredSides == DSd + 1; }

int DamagedSectors(int tracks) {
  if (DiskInOrder())
    return static_cast<int>(std::count_if(SectorStates.begin(), SectorStates.begin() + tracks * kSectorsPerTrack,
                                          [](uint8_t state) { return state != kSectorGood; }));
  int damaged = 0;
  for (int t = 0; t < tracks; ++t)
    for (int s = 0; s < kSectorsPerTrack; ++s)
      if (StateOf(static_cast<uint8_t>(t), static_cast<uint8_t>(s)) != kSectorGood) ++damaged;
  return damaged;
}

}  // namespace

// The whole disk is read before the target is made, so that a read that ends
// the command leaves no half-written .trd behind.
void MakeTrd() {
  diag::Trace("MakeTrd", "NONE\n");
  const char* target = config::TgtFile.data();
  // trd takes the whole disk: a word before the target was meant as something else.
  if (config::FileList)
    diag::Say(kFatal, kMsgNoNames, EStat[kFatal], "MakeTrd", "trd", config::FileList[0]);
  if (host::Exists(target)) diag::Say(kFatal, diag::kMsgTargetExists, EStat[kFatal], "MakeTrd", target);
  // A .trd of a disk that TR-DOS cannot read (a PC disk) would be a file of zeros.
  if (!TrDosDisk(TrkBuf.data()))
    diag::Say(kFatal, kMsgNotTrDos, EStat[kFatal], "MakeTrd", BetaDump, TrkBuf[kInfoOffset + kInfoId],
              TrkBuf[kInfoOffset + kInfoDescriptor]);
  const int disk = Tracks * (DSd + 1);
  int tracks = std::min(AvailableTracks(), kMaxLogicalTracks);
  if (tracks < disk) diag::Say(kWarn, kMsgShortDisk, EStat[kWarn], "MakeTrd", BetaDump, tracks, disk);
  // Disks of up to 86 cylinders exist and emulators read them: every track
  // the image holds is kept, whatever the disk type says.
  if (tracks > disk) diag::Say(kInfo, kMsgLargerDisk, EStat[kInfo], "MakeTrd", BetaDump, tracks, disk);
  // Every track is still read through the track reader, which reports what
  // it finds; a disk in order needs no copy of what it serves.
  const bool inOrder = DiskInOrder();
  std::vector<uint8_t> out;
  if (!inOrder) out.reserve(static_cast<std::size_t>(tracks) * kTrackBytes);
  int read = 0;
  for (; read < tracks; ++read) {
    if (SeekTrk(static_cast<uint8_t>(read)) != 0) break;
    if (!inOrder) out.insert(out.end(), TrkBuf.begin(), TrkBuf.end());
  }
  const uint8_t* bytes = inOrder ? Disk.data() : out.data();
  const std::size_t size = static_cast<std::size_t>(read) * kTrackBytes;
  // Written beside the target and given its name only when complete: a
  // failed write leaves no partial .trd that would refuse the next run.
  std::string temp;
  std::FILE* fp = host::CreateTempBeside(target, &temp);
  if (!fp) diag::Say(kFatal, kMsgCannotOpen, EStat[kFatal], "MakeTrd", target);
  // One write of the whole disk: a stream buffer would only copy it again.
  std::setvbuf(fp, nullptr, _IONBF, 0);
  const bool written = std::fwrite(bytes, 1, size, fp) == size;
  if (host::CloseNew(fp) != 0 || !written) {
    host::DiscardNew(temp.c_str());
    diag::Say(kError, kMsgWriteError, EStat[kError], "MakeTrd", "tracks", target);
    diag::RaiseStatus(diag::kStatusIncomplete);
    return;
  }
  const host::Publish published = host::PublishNew(temp.c_str(), target);
  if (published != host::Publish::kDone) {
    host::DiscardNew(temp.c_str());
    const int msg = published == host::Publish::kTaken ? diag::kMsgTargetExists : kMsgCannotOpen;
    diag::Say(kFatal, msg, EStat[kFatal], "MakeTrd", target);
    return;
  }
  const unsigned done = static_cast<unsigned>(read);
  if (const int damaged = DamagedSectors(static_cast<int>(done))) {
    diag::Say(kWarn, kMsgDamageWritten, EStat[kWarn], "MakeTrd", damaged, BetaDump);
    diag::RaiseStatus(diag::kStatusIncomplete);
  }
  diag::Say(kInfo, kMsgWritten, EStat[kInfo], "MakeTrd", done, BetaDump, target);
}

}  // namespace image
