#include "image/track.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "diag/messages.h"
#include "image/anadisk.h"
#include "image/containers/container.h"
#include "image/geometry.h"

namespace image {
namespace {

using diag::EStat;
using diag::kError;

constexpr int kMsgAccessFailed = 21;
constexpr int kMsgWrongTrack = 22;
constexpr int8_t kAnaDisk = 1;
constexpr int kMsgEof = 0;

// A track of a mounted container, from the decoded disk. A place outside the
// geometry the container stores ends the command as the end of a raw dump does.
// The decoded disk holds a track's sectors one after the other: one copy.
void ServeTrack() {
  const uint8_t* first = SectorAt(Ftk, Fsd, 1);
  if (!first) diag::Say(diag::kFatal, kMsgEof, EStat[diag::kFatal], "GetTrk", BetaDump);
  std::memcpy(TrkBuf.data(), first, kTrackBytes);
}

}  // namespace

void GetTrk(uint8_t LogTk) {
  diag::Trace("GetTrk", "(unsigned char)LogTk=%u\n", LogTk);
  if (LogTk != Ltk) diag::Say(kError, kMsgWrongTrack, EStat[kError], "GetTrk", Ltk, LogTk);
  Ftk = LogTk_to_FysTk(LogTk);
  Fsd = LogTk_to_FysSd(LogTk);
  if (ContainerKind) {
    ServeTrack();
    return;
  }
  // A raw dump holds its sectors in order: an interleave detected on an
  // AnaDisk dump earlier in the shell does not apply to it, only one fixed by -i.
  const bool anaDisk = config::O_MediaType == kAnaDisk;
  const int interleave = anaDisk || config::_FIL_ ? config::O_InterLeave : 0;
  const uint8_t* entry = FscSeq[interleave & (kInterleaves - 1)].data();
  for (int8_t pos = 0; *entry != 0; ++entry, ++pos) {
    if (anaDisk) entry = CheckHeader(FscSeq, entry, pos, LogTk);
    FillBuf(TrkBuf.data() + (*entry - 1) * kSectorSize, kSectorSize);
  }
}

int SeekTrk(uint8_t ReqLtk) {
  diag::Trace("SeekTrk", "(unsigned char)ReqLtk=%u\n", ReqLtk);
  if (ReqLtk == Ltk) return 0;
  if (config::_SMS_) {
    long offset = static_cast<long>(static_cast<uint32_t>(ReqLtk) * TrackSize);
    if (!ContainerKind && std::fseek(BetaDumpFp, offset, SEEK_SET) != 0) {
      diag::Say(kError, kMsgAccessFailed, EStat[kError], "SeekTrk", "Random", ReqLtk, BetaDump);
      return -1;
    }
    Ltk = ReqLtk;
    GetTrk(ReqLtk);
    return 0;
  }
  if (Ltk > ReqLtk) {
    diag::Say(kError, kMsgAccessFailed, EStat[kError], "SeekTrk", "Sequential", ReqLtk, BetaDump);
    return -1;
  }
  while (Ltk < ReqLtk) {
    ++Ltk;
    GetTrk(Ltk);
  }
  return 0;
}

}  // namespace image
