/*
 * Gathers the sectors that sector-level readers offer into the decoded TR-DOS disk, keeping one
 * copy per logical sector and recording its state in gFound. A reader calls StartStored,
 * optionally BuildWantedOnly, then BeginTrack, its OfferSector calls and EndTrack for each stored
 * track, and FinishStored last. OfferSector and SectorWanted act on the track named by the latest
 * BeginTrack. FinishStored turns gFound into sector marks, and the Say functions name the reader
 * and image recorded by StartStored.
 */
#include "image/containers/stored_track.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "diag/messages.h"

namespace image {
namespace {

using diag::EStat;
using diag::kError;
using diag::kWarn;

constexpr int kMsgChecksum = 65;
constexpr int kMsgCut = 66;
constexpr int kMsgTrack = 67;
constexpr int kMsgUnsupported = 68;
constexpr int kMsgTooLarge = 70;

// What the decoding found of each logical sector: nothing yet, or the state of
// the copy kept.
constexpr uint8_t kNotFound = 0xFF;

const char* gOp = "";    // operation named in messages: the reader's
const char* gName = "";  // base name of the image
int gCylinder = 0;       // the track being filled
int gSide = 0;
int gIgnored = 0;        // its sectors the TR-DOS view cannot use
bool gSubset = false;    // only the wanted tracks are built
std::array<uint8_t, kMaxLogicalSectors> gFound = {};

// R counts from 1, so sector 1 of cylinder 0 side 0 maps to index 0; each caller gets here only
// with R from 1 to kSectorsPerTrack.
int Index(int cylinder, int side, int r) {
  return (cylinder * StoredSides + side) * kSectorsPerTrack + r - 1;
}

}  // namespace

void StartStored(const char* kind, const char* name, int cylinders, int sides) {
  StartDisk(kind, cylinders, sides);
  gOp = ReaderName();
  gName = name;
  // A sector never offered stays kNotFound and is marked missing by FinishStored.
  gFound.fill(kNotFound);
  gSubset = false;
  BeginTrack(0, 0);
  if (cylinders > kMaxCylinders) SayTooLarge(cylinders);
}

void BuildWantedOnly() {
  gSubset = true;
  Built = Wanted;
}

void BeginTrack(int cylinder, int side) {
  gCylinder = cylinder;
  gSide = side;
  gIgnored = 0;
}

bool SectorWanted(int r, int n) {
  // Once a place holds a good copy, later copies are unwanted, so readers need not expand them.
  return TrDosSector(r, n) && SectorAt(gCylinder, gSide, r) && gFound[Index(gCylinder, gSide, r)] != kSectorGood;
}

void OfferSector(int r, int n, const uint8_t* data, std::size_t available, bool crcGood) {
  if (!TrDosSector(r, n)) {
    // It has no place in the disk; the count only feeds EndTrack's report.
    ++gIgnored;
    return;
  }
  uint8_t* sector = SectorAt(gCylinder, gSide, r);
  if (!sector) return;  // beyond the cylinders VEMO keeps
  uint8_t& found = gFound[Index(gCylinder, gSide, r)];
  SectorState state = kSectorGood;
  if (!data) state = kSectorMissing;
  else if (!crcGood || available < static_cast<std::size_t>(kSectorSize)) state = kSectorBadCrc;
  // A later copy replaces the kept one only when it is good and the kept one is not.
  if (found != kNotFound && (found == kSectorGood || state != kSectorGood)) return;
  found = state;
  // Zeroing first leaves zeros past a cut copy's available bytes, and a copy with null data all
  // zeros.
  std::memset(sector, 0, kSectorSize);
  if (data) std::memcpy(sector, data, std::min(available, static_cast<std::size_t>(kSectorSize)));
}

void EndTrack() {
  if (gIgnored > 0) IgnoredSectors(gCylinder, gSide);
  gIgnored = 0;
}

void FinishStored() {
  for (int cylinder = 0; cylinder < StoredCylinders; ++cylinder)
    for (int side = 0; side < StoredSides; ++side) {
      // In subset mode, tracks not built are neither marked nor reported.
      if (gSubset && !WantedTrack(cylinder, side)) continue;
      for (int r = 1; r <= kSectorsPerTrack; ++r) {
        const uint8_t found = gFound[Index(cylinder, side, r)];
        // A good copy needs no mark; any other keeps the state OfferSector stored.
        if (found == kNotFound) MarkSector(cylinder, side, r, kSectorMissing);
        else if (found != kSectorGood) MarkSector(cylinder, side, r, static_cast<SectorState>(found));
      }
    }
  ReportDamage();
}

void SayChecksum(const char* what, int digits, unsigned long stored, unsigned long calculated) {
  diag::Say(kWarn, kMsgChecksum, EStat[kWarn], gOp, what, gName, digits, stored, digits, calculated);
}

void SayCut(std::size_t offset, const char* where) {
  diag::Say(kError, kMsgCut, EStat[kError], gOp, gName, static_cast<unsigned long>(offset), where);
}

void SayTrack(int level, int cylinder, int side, const char* what) {
  diag::Say(static_cast<int8_t>(level), kMsgTrack, EStat[level], gOp, static_cast<unsigned>(cylinder),
            static_cast<unsigned>(side), gName, what);
}

void SaySector(int r, int cylinder, int side, const char* what) { NoteSectorFault(cylinder, side, r, what); }

void SayTooLarge(int cylinders) {
  diag::Say(kWarn, kMsgTooLarge, EStat[kWarn], gOp, gName, static_cast<unsigned>(cylinders),
            static_cast<unsigned>(kMaxCylinders));
}

void SayUnsupported(const char* what) {
  diag::Say(kError, kMsgUnsupported, EStat[kError], gOp, gName, what);
}

}  // namespace image
