/*
 * Writes the header block and framed tape blocks of each extracted file into the host stream
 * DOSFp. MakeRS232Hd and MakeTapeHd fill the shared Header array from a catalogue entry and pass
 * it to WriteBlock. WriteBlock sets WriteFailed on a short write and, when _TF2_ is set, XORs the
 * written bytes into ChkSum. With _TF2_, MakeFlag starts each block with its length and flag byte
 * and seeds ChkSum with that flag, so the checksum byte written after a header covers both the
 * flag and the header. An array header takes its name byte from O_DataChar, which AdvanceDataChar
 * then moves on.
 */
#include "extract/blocks.h"

#include <cstdio>
#include <cstring>

#include "catalogue/directory.h"
#include "config/settings.h"
#include "diag/messages.h"
#include "extract/analysis.h"
#include "extract/copy.h"
#include "extract/naming.h"

namespace extract {

// Shared header buffer; an RS232 header uses only its first kRS232HeaderSize bytes.
std::array<uint8_t, kTapeHeaderSize> Header = {};
// Running XOR of the current block: seeded by MakeFlag and written as the block's last byte.
uint8_t ChkSum = 0;
bool WriteFailed = false;

namespace {

using catalogue::PutWord;
using diag::EStat;
using diag::kDebug;
using diag::kError;

// Two little-endian length bytes followed by the flag byte.
constexpr int kFlagBlockSize = 3;
constexpr int kNameField = 10;
constexpr uint16_t kNoAutostart = 0x8000;

// The data length a header announces: the bytes the copy writes behind it.
// That is TotLen when the catalogue's length and allocation agree; for an
// entry whose allocation holds more (a loader with its code behind it) it is
// the whole range, so that a receiver or a tape loader takes all of it.
uint16_t DataLength(const catalogue::DirEntry& e) { return static_cast<uint16_t>(DataRange(e)); }

}  // namespace

// Kind times 64 plus the letter's code, truncated to a byte; for example kind 1 with letter 'A'
// (65) gives 64 + 65 = 129.
uint8_t ArrayNameByte(int8_t kind) {
  return static_cast<uint8_t>(kind * kArrayNameShift + static_cast<uint8_t>(config::O_DataChar));
}

// With _FDC_ set the letter stays fixed; otherwise it steps through 'A' to 'Z' and wraps from 'Z'
// back to 'A'.
void AdvanceDataChar() {
  if (config::_FDC_) return;
  config::O_DataChar = static_cast<int8_t>(config::O_DataChar + 1);
  if (config::O_DataChar > 'Z') config::O_DataChar = 'A';
}

bool WriteBlock(const uint8_t* BlockBuf, std::size_t NoBytes, const char* Action, bool CalcSum) {
  diag::Trace("WriteBlock", "(unsigned char*)BlockBuf=0x%lx (size_t)NoBytes=%u (char*)Action=%s (char)CalcSum=%s\n",
              diag::Addr(BlockBuf), static_cast<unsigned>(NoBytes), Action, CalcSum ? "TRUE" : "FALSE");
  // A short write marks the file failed and returns before any checksum, so ChkSum never counts
  // bytes that did not reach the stream.
  if (std::fwrite(BlockBuf, 1, NoBytes, DOSFp) != NoBytes) {
    WriteFailed = true;
    diag::Say(kError, 17, EStat[kError], "WriteBlock", Action, DOSFname.data());
    return false;
  }
  // Flag and checksum writes pass false: MakeFlag seeds ChkSum directly, and XORing the flag a
  // second time would cancel it.
  if (config::_TF2_ && CalcSum) {
    // A local sum: the global could alias the block and be stored per byte.
    uint8_t sum = ChkSum;
    for (std::size_t i = 0; i < NoBytes; ++i) sum ^= BlockBuf[i];
    ChkSum = sum;
  }
  return true;
}

void MakeFlag(std::size_t BlkLen, uint8_t FlagByte) {
  diag::Trace("MakeFlag", "(size_t)BlkLen=%u (unsigned char)FlagByte=%u\n", static_cast<unsigned>(BlkLen), FlagByte);
  // The block length counts the flag and the checksum byte: a 17-byte header gives 19, written low
  // byte first as 0x13, 0x00.
  const auto length = static_cast<uint16_t>(BlkLen + 2);
  ChkSum = FlagByte;
  const uint8_t flag[kFlagBlockSize] = {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8), FlagByte};
  // The result is ignored here; a failure is still recorded in WriteFailed.
  WriteBlock(flag, kFlagBlockSize, "flag", false);
}

void MakeRS232Hd(uint8_t Entry, int8_t SType) {
  diag::Trace("MakeRS232Hd", "(unsigned char)Entry=%u (char)SType=%u\n", Entry,
              static_cast<unsigned>(static_cast<uint8_t>(SType)));
  const catalogue::DirEntry& e = catalogue::Dirty[Entry];
  // Fields the entry type does not set keep 0xFF. The layout is byte 0 the kind, bytes 1-2 the
  // data length, bytes 3-4 the address, and bytes 5-6 the BASIC length or, at byte 5, an array's
  // name byte.
  std::memset(Header.data(), 0xFF, kRS232HeaderSize);
  PutWord(&Header[1], DataLength(e));
  PutWord(&Header[3], e.Address);
  Header[0] = static_cast<uint8_t>(SType);
  if (e.Type == 'B') {
    PutWord(&Header[5], e.Length);
  } else if (e.Type == 'D') {
    // A code-kind 'D' entry keeps 0xFF at byte 5, but the letter still advances.
    if (SType != kCode) Header[5] = ArrayNameByte(SType);
    AdvanceDataChar();
  }
  WriteBlock(Header.data(), kRS232HeaderSize, "RS232 header", false);
}

void MakeTapeHd(uint8_t Ntry, int8_t TType) {
  diag::Trace("MakeTapeHd", "(unsigned char)Ntry=%u (char)TType=%u\n", Ntry,
              static_cast<unsigned>(static_cast<uint8_t>(TType)));
  const catalogue::DirEntry& e = catalogue::Dirty[Ntry];
  // The flag block comes first, so that ChkSum restarts from kHeaderFlag before the header bytes
  // are folded in.
  if (config::_TF2_) MakeFlag(kTapeHeaderSize, kHeaderFlag);
  Header.fill(0);
  // Pads the ten-byte name field with spaces; only Headname's bytes before its terminator are
  // copied over them.
  std::memset(&Header[1], ' ', kNameField);
  std::memcpy(&Header[1], Headname.data(), std::strlen(Headname.data()));
  PutWord(&Header[11], DataLength(e));
  Header[0] = static_cast<uint8_t>(TType);
  // BASIC gets "no autostart" as parameter 1 and the program length as parameter 2; code gets its
  // address as parameter 1; an array gets its name byte in parameter 1's high byte.
  if (e.Type == 'B') {
    PutWord(&Header[13], kNoAutostart);
    PutWord(&Header[15], e.Length);
  } else if (e.Type == 'C') {
    PutWord(&Header[13], e.Address);
  } else if (e.Type == 'D') {
    if (TType != kCode) Header[14] = ArrayNameByte(TType);
    else PutWord(&Header[13], e.Address);
    AdvanceDataChar();
  }
  WriteBlock(Header.data(), kTapeHeaderSize, "tape header", true);
  // Without tape framing the header has no checksum byte.
  if (!config::_TF2_) return;
  if (WriteBlock(&ChkSum, 1, "checksum", false))
    diag::Say(kDebug, 28, EStat[kDebug], "MakeTapeHd", "header", DOSFname.data(), ChkSum);
}

}  // namespace extract
