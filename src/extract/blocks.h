// Output headers and tape blocks.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace extract {

constexpr int kTapeHeaderSize = 17;
constexpr int kRS232HeaderSize = 9;
constexpr uint8_t kHeaderFlag = 0x00;
constexpr uint8_t kDataFlag = 0xFF;
// Where a tape header keeps its fields behind the kind byte: a 10-byte name,
// the data block's length and two parameters.
constexpr std::size_t kTapeName = 1;
constexpr std::size_t kTapeNameLen = 10;
constexpr std::size_t kTapeLength = 11;
constexpr std::size_t kTapeParam1 = 13;
constexpr std::size_t kTapeParam2 = 15;
constexpr std::size_t kBlockFraming = 2;  // flag and checksum, counted in a tape block's length

extern std::array<uint8_t, kTapeHeaderSize> Header;
extern uint8_t ChkSum;
extern bool WriteFailed;  // a write to the current host file failed

constexpr int kArrayNameShift = 64;  // file kind * 64 + letter
// The name byte of an array of the given kind under the current letter.
uint8_t ArrayNameByte(int8_t kind);
// Moves the letter on after an array's header (not with -f).
void AdvanceDataChar();

bool WriteBlock(const uint8_t* BlockBuf, std::size_t NoBytes, const char* Action, bool CalcSum);
void MakeFlag(std::size_t BlkLen, uint8_t FlagByte);
void MakeRS232Hd(uint8_t Entry, int8_t SType);
void MakeTapeHd(uint8_t Ntry, int8_t TType);

}  // namespace extract
