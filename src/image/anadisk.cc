/*
 * Reads an AnaDisk dump through FillBuf, checks each sector header against the expected cylinder,
 * side and sector, and records the outcome per logical sector with NoteSector. The expected sector
 * comes from a pointer into one row of FscSeq. On logical track 0, a header sector that differs
 * from it may select another interleave row instead. GetILeave adopts that row into
 * config::O_InterLeave, so later comparisons follow that order. Each mismatch is reported as an
 * error, and a short read of the dump at the fatal level.
 */
#include "image/anadisk.h"

#include <cstdio>

#include "config/settings.h"
#include "diag/messages.h"
#include "image/containers/container.h"

namespace image {
namespace {

// Sector 1 at position 0; each further sector n positions on, or at the next
// free position after that one.
constexpr InterleaveTable MakeSequences() {
  InterleaveTable table{};
  for (int i = 0; i < kInterleaves; ++i) {
    bool taken[kSectorsPerTrack] = {};
    int pos = 0;
    for (int sector = 1; sector <= kSectorsPerTrack; ++sector) {
      while (taken[pos]) pos = (pos + 1) % kSectorsPerTrack;
      table[i][pos] = static_cast<uint8_t>(sector);
      taken[pos] = true;
      // Each next sector lands i+1 positions on. For row 1 (step 2), sectors 1 to 8 take positions
      // 0, 2, ... 14; the next step wraps to the taken 0, so sector 9 takes 1, and so on.
      pos = (pos + i + 1) % kSectorsPerTrack;
    }
    table[i][kSectorsPerTrack] = 0;
  }
  return table;
}

using diag::EStat;
using diag::kDebug;
using diag::kError;
using diag::kFatal;

constexpr int kMsgEof = 0;
constexpr int kMsgReadError = 1;
constexpr int kMsgBadHeader = 2;
constexpr int kMsgHeaderSeen = 3;
constexpr int kMsgInterleave = 23;

// Header bytes that are examined.
constexpr int kHdrCylinder = 0;
constexpr int kHdrSide = 1;
constexpr int kHdrIdTrack = 2;
constexpr int kHdrSector = 4;

void BadHeader(const char* name, const char* what, unsigned got, const char* calc, unsigned want) {
  diag::Say(kError, kMsgBadHeader, EStat[kError], name, what, got, calc, want);
}

}  // namespace

const InterleaveTable FscSeq = MakeSequences();
std::array<uint8_t, kAnaTrackBytes> InpBuf = {};

// A short read, whether at end of file or through an error, is reported at the fatal level with
// the dump's name; the buffer then holds only what fread delivered.
void FillBuf(uint8_t* buf, int No) {
  diag::Trace("FillBuf", "(unsigned char*)buf=0x%lx (int)No=%d\n", diag::Addr(buf), No);
  std::size_t got = std::fread(buf, 1, static_cast<std::size_t>(No), BetaDumpFp);
  if (got == static_cast<std::size_t>(No)) return;
  int msg = std::feof(BetaDumpFp) ? kMsgEof : kMsgReadError;
  diag::Say(kFatal, msg, EStat[kFatal], "FillBuf", BetaDump);
}

const uint8_t* CheckHeader(const InterleaveTable& SecTable, const uint8_t* BufP, int8_t BufN, uint8_t LogTk) {
  diag::Trace("CheckHeader", "(char**)SecTable=0x%lx (char*)BufP=0x%lx (char) BufN=%u (unsigned char)LogTk=%u\n",
              diag::Addr(&SecTable), diag::Addr(BufP), static_cast<unsigned>(static_cast<uint8_t>(BufN)), LogTk);
  std::array<uint8_t, kAnaHeaderSize> HdrBuf;
  FillBuf(HdrBuf.data(), kAnaHeaderSize);
  // Three separate checks: the cylinder byte against the header's own track byte, the cylinder
  // against Ftk, and the side against Fsd. Each failing check gives its own line.
  const bool trackIdBad = HdrBuf[kHdrCylinder] != HdrBuf[kHdrIdTrack];
  const bool cylinderBad = HdrBuf[kHdrCylinder] != Ftk;
  const bool sideBad = HdrBuf[kHdrSide] != Fsd;
  if (trackIdBad) BadHeader("CheckHeader", "Fys. track", HdrBuf[kHdrCylinder], "Log. track", HdrBuf[kHdrIdTrack]);
  if (cylinderBad) BadHeader("CheckHeader", "Fys. track", HdrBuf[kHdrCylinder], "Calc. track", Ftk);
  if (sideBad) BadHeader("CheckHeader", "Fys. side", HdrBuf[kHdrSide], "Calc. side", Fsd);
  // Only on logical track 0 may a differing sector number choose another interleave; on any other
  // track it is just reported.
  if (HdrBuf[kHdrSector] != *BufP) {
    if (LogTk != 0) BadHeader("CheckHeader", "Fys. sector", HdrBuf[kHdrSector], "Calc. sector", *BufP);
    else BufP = GetILeave(SecTable, HdrBuf[kHdrSector], BufP, BufN);
  }
  // Kept for the disk check; on track 0 a sector number that the interleave
  // detection explains is no disagreement.
  const bool bad = trackIdBad || cylinderBad || sideBad || HdrBuf[kHdrSector] != *BufP;
  // Logical track 3 with sector 5 gives the index 3*16+4 = 52.
  NoteSector(LogTk * kSectorsPerTrack + *BufP - 1, bad ? kSectorBadHeader : kSectorGood);
  diag::Say(kDebug, kMsgHeaderSeen, EStat[kDebug], "CheckHeader", Ftk, Fsd, *BufP, HdrBuf[kHdrCylinder],
            HdrBuf[kHdrSide], HdrBuf[kHdrSector], (*BufP - 1) * kSectorSize);
  return BufP;
}

// Unless config::_FIL_ is set, the first row whose entry at position Seq equals the header's
// sector is adopted. For example, Seq 1 with sector 9 skips row 0 (which holds 2 there) and
// matches row 1, so O_InterLeave becomes 1 and the message says 2. With no match, or with _FIL_
// set, the mismatch is reported and OrgP is kept.
const uint8_t* GetILeave(const InterleaveTable& Table, uint8_t SecHd, const uint8_t* OrgP, int8_t Seq) {
  diag::Trace("GetILeave", "(char**)Table=0x%lx (unsigned char)SecHd=%u (char*)OrgP=0x%lx (char)Seq=%d\n",
              diag::Addr(&Table), SecHd, diag::Addr(OrgP), Seq);
  if (!config::_FIL_) {
    for (int x = 0; x < kInterleaves; ++x) {
      if (Table[x][Seq] != SecHd) continue;
      diag::Say(kDebug, kMsgInterleave, EStat[kDebug], "GetILeave", x + 1);
      config::O_InterLeave = static_cast<int8_t>(x);
      return &Table[x][Seq];  // the same position in the adopted sequence
    }
  }
  BadHeader("GetILeave", "Fys. sector", SecHd, "Calc. sector", *OrgP);
  return OrgP;
}

}  // namespace image
