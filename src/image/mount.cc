#include "image/mount.h"

#include <cstdio>
#include <cstdlib>

#include "catalogue/directory.h"
#include "config/options.h"
#include "config/settings.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "front/shell.h"
#include "host/host.h"
#include "image/anadisk.h"
#include "image/geometry.h"
#include "image/track.h"
#include "util/strings.h"

namespace image {
namespace {

using diag::EStat;
using diag::kDebug;
using diag::kError;
using diag::kFatal;

constexpr int kMsgCannotMount = 10;
constexpr int kMsgCloseError = 12;
constexpr int kMsgNoBuffer = 16;
constexpr int kMsgNotBetaDisk = 37;
constexpr int kMsgFreed = 32;

constexpr uint8_t kFirstDescriptor = 0x16;
constexpr uint8_t kLastDescriptor = 0x19;
// Info sector fields.
constexpr int kInfoDescriptor = 0xE3;
constexpr int kInfoFiles = 0xE4;
constexpr int kInfoErased = 0xF4;

}  // namespace

void MountDisk() {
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
  if (config::_BFO_) {
    config::_BFO_ = 0;
    std::FILE* fp = BetaDumpFp;
    BetaDumpFp = nullptr;
    if (std::fclose(fp) != 0) diag::Say(kError, kMsgCloseError, EStat[kError], "UnMountDisk", "unmount", BetaDump);
  }
  if (config::_FFL_) config::DropFileList("UnMountDisk");
}

void CleanUp() {
  diag::Trace("CleanUp", "NONE\n");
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
