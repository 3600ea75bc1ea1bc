/*
 * Builds the in-memory directory from the catalogue track in image::TrkBuf, for listing or
 * copying. MakeDir walks the 16-byte entries up to the end marker and hands each live one (erased
 * ones too when _SEF_ is set) to MakeEntry. MakeEntry decodes the entry into the next free slot of
 * Dirty, derives its last sector and NEG from its type, and checks its sector count with
 * CheckLength. It then applies the file list and, for ls, prints the entry. Dp advances only for
 * entries the list keeps, while each rejected entry lowers BDp, so the two counts can be compared
 * at the end.
 */
#include "catalogue/scan.h"

#include <cstdio>
#include <cstring>

#include "catalogue/directory.h"
#include "catalogue/select.h"
#include "config/settings.h"
#include "diag/messages.h"
#include "image/geometry.h"

namespace catalogue {
namespace {

using diag::EStat;
using diag::kError;
using diag::kWarn;

constexpr int8_t kLs = 0;
constexpr uint8_t kSnapshotSectors = 192;  // a 48K memory image
constexpr int kSectorSize = image::kSectorSize;

// Catalogue entry fields.
constexpr int kOffType = 8;
constexpr int kOffWord9 = 9;
constexpr int kOffWord11 = 11;
constexpr int kOffSectors = 13;
constexpr int kOffSector = 14;
constexpr int kOffTrack = 15;

// Splits an absolute sector into logical track and sector; with 16 sectors a track, 37 gives track
// 2, sector 5.
void SetLast(DirEntry& e, uint16_t abs) {
  e.LLtk = static_cast<uint8_t>(abs / image::kSectorsPerTrack);
  e.LLsc = static_cast<uint8_t>(abs % image::kSectorsPerTrack);
}

// Bytes left unused in the last sector: a length of 600 leaves 600 & FFh = 88 bytes, so NEG is 256
// - 88 = 168, and a length of 512 gives 0, not 256.
uint8_t NegOf(uint16_t length) { return static_cast<uint8_t>((kSectorSize - (length & 0xFF)) % kSectorSize); }

}  // namespace

void MakeDir(int8_t Cmd) {
  diag::Trace("MakeDir", "(char)Cmd=%u\n", static_cast<unsigned>(static_cast<uint8_t>(Cmd)));
  if (Cmd == kLs && config::_LNG_) PrintLongHeader();
  const uint8_t* cat = image::TrkBuf.data();
  for (int n = 0; n < kMaxEntries; ++n) {
    const uint8_t* entry = cat + n * kEntrySize;
    if (entry[0] == kEndMarker) break;
    // The first byte of a live entry is above both markers; _SEF_ lets erased entries through as
    // well.
    if (entry[0] > kErasedMarker || config::_SEF_) {
      MakeEntry(entry, Cmd);
      continue;
    }
    std::array<char, kNameLen> name{};
    // Byte 0 holds the erased marker, so the warning names the file by bytes 1..7, trailing blanks
    // cut.
    std::memcpy(name.data(), entry + 1, kNameLen - 1);
    for (int i = kNameLen - 2; i >= 0 && name[i] == ' '; --i) name[i] = '\0';
    diag::Say(kWarn, 9, EStat[kWarn], "MakeDir", name.data());
  }
  // Reports whether the disk claims more or fewer files than the scan stored.
  if (BDp != Dp)
    diag::Say(kError, 5, EStat[kError], "MakeDir", BDp > Dp ? "more" : "less", static_cast<unsigned>(BDp),
              static_cast<unsigned>(Dp));
}

void MakeEntry(const uint8_t* BDirp, int8_t Command) {
  const uint8_t sectors = BDirp[kOffSectors];
  // Last absolute sector of the allocation: first track 1, sector 0 and 3 sectors give 16 + 0 + 3
  // - 1 = 18.
  uint16_t LAsc = static_cast<uint16_t>(BDirp[kOffTrack] * image::kSectorsPerTrack + BDirp[kOffSector] + sectors - 1);
  diag::Trace("MakeEntry", "(unsigned char*)BDirp=0x%lx (char)Command=%u\n", diag::Addr(BDirp),
              static_cast<unsigned>(static_cast<uint8_t>(Command)));
  // The slot at Dp is filled before the file list is checked; a rejected entry leaves it to be
  // overwritten by the next one, which is why Dirty has a spare slot.
  DirEntry& e = Dirty[Dp];
  std::memcpy(e.Filename.data(), BDirp, kNameLen);
  e.Filename[kNameLen] = '\0';
  for (int i = kNameLen - 1; i >= 0 && e.Filename[i] == ' '; --i) e.Filename[i] = '\0';
  e.Type = BDirp[kOffType];
  e.FLtk = BDirp[kOffTrack];
  e.FLsc = BDirp[kOffSector];
  SetLast(e, LAsc);
  e.Address = Word(BDirp + kOffWord9);
  e.Length = Word(BDirp + kOffWord11);
  e.CatTotLen = Word(BDirp + kOffWord9);
  e.Sectors = sectors;
  const uint16_t wholeSectors = static_cast<uint16_t>(sectors * kSectorSize);
  switch (e.Type) {
    case 'B':
      // For BASIC, word 9 is program plus variables, so NEG and TotLen come from it, and the load
      // address is the fixed BASIC start.
      e.NEG = NegOf(Word(BDirp + kOffWord9));
      e.TotLen = Word(BDirp + kOffWord9);
      e.Address = kBasicAddress;
      // When fewer than 4 bytes are spare, the trailer takes the last sector: a 254-byte program
      // has NEG 2 and fills 2 sectors, but its bytes end in the first, so the last sector moves
      // back one.
      if (e.NEG < kBasicTrailer) SetLast(e, --LAsc);
      break;
    case 'C':
      e.NEG = 0;
      e.TotLen = e.Length = wholeSectors;
      // 192 sectors is the size of a 48K memory image, which gets a warning.
      if (sectors == kSnapshotSectors) diag::Say(kWarn, 27, EStat[kWarn], "MakeEntry", e.Filename.data());
      break;
    case 'D':
      e.NEG = NegOf(e.Length);
      e.TotLen = e.Length;
      break;
    default:
      // An unknown type is reported and then handled as code of whole sectors.
      diag::Say(kError, 6, EStat[kError], "MakeEntry", e.Type, e.Filename.data());
      e.Type = 'C';
      e.NEG = 0;
      e.TotLen = e.Length = wholeSectors;
      break;
  }
  CheckLength(BDirp, Dp, LAsc);
  if (e.Filename[0] == static_cast<char>(kErasedMarker)) e.Filename[0] = '&';
  // Rejected names lower BDp so that MakeDir's final comparison counts only selected files.
  if (!CheckList(e.Filename.data())) {
    --BDp;
    return;
  }
  if (Command == kLs) {
    // The long listing gets the catalogue's raw words, not the adjusted Address and Length.
    if (config::_LNG_) DirInfo(Dp, Word(BDirp + kOffWord9), Word(BDirp + kOffWord11), sectors);
    else std::printf("%s\n", ListedName(e.Filename.data()));
  }
  ++Dp;
}

void CheckLength(const uint8_t* BDndx, uint8_t DirEnt, uint16_t AbSec) {
  DirEntry& e = Dirty[DirEnt];
  uint16_t CalcLen = static_cast<uint16_t>(e.Type == 'B' ? e.TotLen + kBasicTrailer : e.TotLen);
  diag::Trace("CheckLength", "(unsigned char*)BDndx=0x%lx (unsigned char)DirEnt=%u (unsigned)AbSec=%u\n",
              diag::Addr(BDndx), DirEnt, static_cast<unsigned>(AbSec));
  // Rounds up to whole sectors: a BASIC total of 600 plus the 4-byte trailer is 604, which needs 3
  // sectors.
  CalcLen = static_cast<uint16_t>(CalcLen / kSectorSize + (CalcLen % kSectorSize ? 1 : 0));
  const uint8_t sectors = BDndx[kOffSectors];
  if (CalcLen == sectors) return;
  diag::Say(kError, 7, EStat[kError], "CheckLength", e.Filename.data(), static_cast<unsigned>(CalcLen),
            static_cast<unsigned>(sectors));
  // With _FSL_, the allocation wins: the length becomes whole sectors and NEG 0.
  if (!config::_FSL_) return;
  const bool basicShort = e.Type == 'B' && e.NEG < kBasicTrailer;
  e.TotLen = e.Length = static_cast<uint16_t>(sectors * kSectorSize);
  e.NEG = 0;
  // Adds back the sector that MakeEntry took off for a short BASIC trailer, since the whole
  // allocation is now file data.
  SetLast(e, basicShort ? static_cast<uint16_t>(AbSec + 1) : AbSec);
  diag::Say(kWarn, 8, EStat[kWarn], "CheckLength", e.Filename.data(), static_cast<unsigned>(e.Length));
}

}  // namespace catalogue
