#include "extract/copy.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/directory.h"
#include "catalogue/scan.h"
#include "config/settings.h"
#include "diag/messages.h"
#include "extract/analysis.h"
#include "extract/blocks.h"
#include "extract/naming.h"
#include "host/host.h"
#include "image/containers/container.h"
#include "image/geometry.h"
#include "image/track.h"
#include "util/strings.h"

namespace extract {

std::array<char, kOutBufSize> OutBuf = {};

namespace {

using catalogue::DirEntry;
using catalogue::Dirty;
using diag::EStat;
using diag::kDebug;
using diag::kError;
using diag::kInfo;
using diag::kWarn;

constexpr int8_t kCp = 3;
constexpr int kMsgDamagedCopy = 60;
constexpr int8_t kTapeImage = 4;
constexpr int kTrackBytes = image::kTrackBytes;
constexpr int kSectorSize = image::kSectorSize;

int AbsSector(uint8_t track, uint8_t sector) { return track * image::kSectorsPerTrack + sector; }

// Data bytes of the current file handed to the writer so far.
uint32_t Passed = 0;

// One part of the file's data, straight from the track buffer; a BASIC
// program's autostart line is looked for on the way.
bool WritePart(uint8_t Dirp, const uint8_t* part, std::size_t count) {
  if (Dirty[Dirp].Type == 'B') PassRunLine(Dirp, Passed, part, count);
  Passed += static_cast<uint32_t>(count);
  return WriteBlock(part, count, "data", true);
}

// An entry that would make the reader leave the track buffer or the disk.
bool DamagedExtent(const DirEntry& e) {
  const int tracks = image::Tracks * (image::DSd + 1);
  return e.FLsc >= image::kSectorsPerTrack || e.FLtk >= tracks || e.LLtk >= tracks || DataRange(e) <= 0;
}

std::string DOSFtemp;  // where DOSFp writes until the file is complete; "" when DOSFname itself

bool OpenHostFile(const char* name) {
  // A name made by the temporary-name operation was created with its stream
  // and is ours; any other file is written beside its name and takes it only
  // once complete, never replacing a file.
  DOSFtemp.clear();
  // A method without collision naming leaves a taken name alone: the file is skipped.
  if (!DOSFcreated) DOSFp = host::NameTaken(name) ? nullptr : host::CreateTempBeside(name, &DOSFtemp);
  if (!DOSFp) {
    diag::Say(kError, 15, EStat[kError], "CopyFile", name);
    return false;
  }
  if (std::setvbuf(DOSFp, OutBuf.data(), _IOFBF, kOutBufSize) != 0)
    diag::Say(kError, 16, EStat[kError], "CopyFile", name);
  return true;
}

// The closed host file takes its name; one whose bytes did not all reach the
// host is removed instead. A name taken meanwhile is never replaced: the file
// then keeps its unique temporary name, which message 26 tells.
void FinishHostFile(bool complete) {
  if (DOSFtemp.empty()) {
    if (complete) host::KeepPending();
    else host::DiscardNew(DOSFname.data());
    return;
  }
  if (!complete) {
    host::DiscardNew(DOSFtemp.c_str());
    return;
  }
  const host::Publish done = host::PublishNew(DOSFtemp.c_str(), DOSFname.data());
  if (done == host::Publish::kDone) return;
  if (done == host::Publish::kFailed) {
    host::DiscardNew(DOSFtemp.c_str());
    diag::Say(kError, 15, EStat[kError], "CopyFile", DOSFname.data());
    return;
  }
  host::KeepPending();
  const std::size_t dirLen = static_cast<std::size_t>(util::basename(DOSFname.data()) - DOSFname.data());
  const std::string wanted = DOSFname.data() + dirLen;
  const std::string kept = std::string(DOSFname.data(), dirLen) + util::basename(DOSFtemp.c_str());
  std::memcpy(DOSFname.data(), kept.c_str(), kept.size() + 1);
  diag::Say(kWarn, 26, EStat[kWarn], "PatchName", DOSFname.data() + dirLen, wanted.c_str());
}

void WriteHeader(uint8_t Dirp, int8_t FType) {
  switch (config::O_ConverType) {
    case 1: MakeRS232Hd(Dirp, FType); break;
    case 2:
    case 3:
    case kTapeImage: MakeTapeHd(Dirp, FType); break;
    default: break;
  }
}

bool CloseDOSFile() {
  std::FILE* fp = DOSFp;
  DOSFp = nullptr;
  return host::CloseNew(fp) == 0;
}

// Buffered bytes fail only when they reach the file: a failed flush is a
// failed write of the file's last blocks, reported like any other.
void FlushDOSFile() {
  if (std::fflush(DOSFp) == 0 || WriteFailed) return;
  WriteFailed = true;
  diag::Say(kError, 17, EStat[kError], "WriteBlock", "data", DOSFname.data());
}

// The file's data, track after track; false when the reader could not move on.
bool WriteData(uint8_t Dirp) {
  const DirEntry& e = Dirty[Dirp];
  uint16_t BaseAddr = static_cast<uint16_t>(e.FLsc * kSectorSize);
  Passed = 0;
  StartRunLine();
  if (config::_TF2_) MakeFlag(static_cast<std::size_t>(DataRange(e)), kDataFlag);
  if (e.LLtk != image::Ltk) {
    BaseAddr = FastTrk(Dirp, BaseAddr);
    if (e.LLtk != image::Ltk) return false;
  }
  const auto Bytes = static_cast<std::size_t>((e.LLsc + 1) * kSectorSize - (BaseAddr + e.NEG));
  if (WritePart(Dirp, image::TrkBuf.data() + BaseAddr, Bytes))
    diag::Say(kDebug, 18, EStat[kDebug], "CopyFile", static_cast<unsigned>(Bytes), image::Ltk,
              static_cast<unsigned>(BaseAddr), DOSFname.data());
  if (config::_TF2_ && WriteBlock(&ChkSum, 1, "checksum", false))
    diag::Say(kDebug, 28, EStat[kDebug], "CopyFile", "data", DOSFname.data(), ChkSum);
  return true;
}

// A damaged catalogue entry gets an empty host file and a warning.
int CopyDamaged(uint8_t Dirp) {
  const DirEntry& e = Dirty[Dirp];
  const int8_t FType = e.Type == 'B' ? kBasic : kCode;
  const char* name = GetName(e.Filename.data(), static_cast<uint8_t>(FType));
  if (!name || !OpenHostFile(name)) return -1;
  diag::Say(kWarn, diag::kMsgDamagedExtent, EStat[kWarn], "CopyFile", e.Filename.data());
  WriteFailed = !CloseDOSFile();
  if (WriteFailed) diag::Say(kError, 12, EStat[kError], "CopyFile", "clos", DOSFname.data());
  FinishHostFile(!WriteFailed);
  return 0;
}

// A copied file whose data came in part from damaged or missing sectors of a
// container says so, naming the first such sector.
void SayCopied(const DirEntry& e, const char* name) {
  int damaged = 0;
  int first = 0;
  if (image::ContainerKind && !DamagedExtent(e)) {
    for (int abs = AbsSector(e.FLtk, e.FLsc); abs <= AbsSector(e.LLtk, e.LLsc); ++abs) {
      const auto track = static_cast<uint8_t>(abs / image::kSectorsPerTrack);
      const auto sector = static_cast<uint8_t>(abs % image::kSectorsPerTrack);
      if (image::StateOf(track, sector) == image::kSectorGood) continue;
      if (damaged++ == 0) first = abs;
    }
  }
  if (damaged == 0) diag::Say(kInfo, 14, EStat[kInfo], "MakeCopy", name, DOSFname.data());
  else
    diag::Say(kWarn, kMsgDamagedCopy, EStat[kWarn], "MakeCopy", name, DOSFname.data(), damaged,
              first / image::kSectorsPerTrack, first % image::kSectorsPerTrack);
}

}  // namespace

long DataRange(const DirEntry& e) {
  return static_cast<long>(AbsSector(e.LLtk, e.LLsc) + 1 - AbsSector(e.FLtk, e.FLsc)) * kSectorSize - e.NEG;
}

void CloseHostFile() {
  if (!DOSFp) return;
  // What reached the host before a failed read is kept; a failed write is not.
  const bool closed = CloseDOSFile();
  FinishHostFile(closed && !WriteFailed);
}

void MakeCopy() {
  diag::Trace("MakeCopy", "NONE\n");
  if (config::O_ConverType == kTapeImage) config::_TF2_ = 1;
  catalogue::MakeDir(kCp);
  for (uint8_t x = 0; x < catalogue::Dp; ++x) {
    const char* name = Dirty[x].Filename.data();
    switch (CopyFile(x)) {
      case 0: SayCopied(Dirty[x], name); break;
      case -1: diag::Say(kWarn, 4, EStat[kWarn], "MakeCopy", name); break;
      default: diag::Say(kError, diag::kMsgIncomplete, EStat[kError], "MakeCopy", name, DOSFname.data()); break;
    }
  }
}

int CopyFile(uint8_t Dirp) {
  diag::Trace("CopyFile", "(unsigned char)Dirp=%u\n", Dirp);
  const DirEntry& e = Dirty[Dirp];
  if (DamagedExtent(e)) return CopyDamaged(Dirp);
  if (image::SeekTrk(e.FLtk) != 0) return -1;
  const int8_t FType = GetFType(Dirp);
  const char* name = GetName(e.Filename.data(), static_cast<uint8_t>(FType));
  if (!name || !OpenHostFile(name)) return -1;
  WriteFailed = false;
  WriteHeader(Dirp, FType);
  const bool reached = WriteData(Dirp);
  if (reached && e.Type == 'B') RunLine(Dirp);
  FlushDOSFile();
  bool closed = CloseDOSFile();
  if (!closed) diag::Say(kError, 12, EStat[kError], "CopyFile", "clos", DOSFname.data());
  FinishHostFile(closed && !WriteFailed);
  // A file whose bytes did not all reach the host is never reported copied.
  return reached && closed && !WriteFailed ? 0 : 1;
}

uint16_t FastTrk(uint8_t Lp, uint16_t Base) {
  std::size_t Count = kTrackBytes - Base;
  const uint8_t* pos = image::TrkBuf.data() + Base;
  diag::Trace("FastTrk", "(unsigned char)Lp=%u (unsigned)Base=%u\n", Lp, static_cast<unsigned>(Base));
  while (Dirty[Lp].LLtk > image::Ltk) {
    if (WritePart(Lp, pos, Count))
      diag::Say(kDebug, 18, EStat[kDebug], "FastTrk", static_cast<unsigned>(Count), image::Ltk,
                static_cast<unsigned>(Base), DOSFname.data());
    Base = 0;
    pos = image::TrkBuf.data();
    Count = kTrackBytes;
    // A failed move (random seek) ends this file's copy instead of writing
    // the same track again for ever.
    if (image::SeekTrk(static_cast<uint8_t>(image::Ltk + 1)) != 0) break;
  }
  return 0;
}

}  // namespace extract
