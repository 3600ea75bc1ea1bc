// Hobeta files: one TR-DOS file behind a 17-byte header with a checksum. The
// file becomes a TR-DOS disk holding it alone.
#include <array>
#include <cstring>

#include "catalogue/entry.h"
#include "diag/messages.h"
#include "image/containers/formats.h"

namespace image {
namespace {

using diag::EStat;
using diag::kError;
using diag::kWarn;

constexpr int kMsgBadSum = 53;
constexpr int kMsgCut = 54;
constexpr int kMsgTrailing = 55;
constexpr int kMsgOddByte = 58;
constexpr int kMsgPadded = 64;

constexpr std::size_t kHobetaHeader = 17;
constexpr int kZeroByte = 0x0D;    // low byte of the rounded size: always 0
constexpr int kCountByte = 0x0E;   // the sector count
constexpr int kChecksum = 0x0F;    // word over bytes 0..14
constexpr int kBasicTrailer = 4;

bool SumMatches(const uint8_t* data) { return catalogue::HobetaChecksum(data) == Word(data + kChecksum); }
std::size_t Capacity(const uint8_t* data) { return static_cast<std::size_t>(data[kCountByte]) * kSectorSize; }

// ".$c", ".!B", ".$c1": the names Hobeta files are given by the tools that write them.
bool HobetaName(const char* name) {
  const char* dot = name ? std::strrchr(name, '.') : nullptr;
  return dot && (dot[1] == '$' || dot[1] == '!') && dot[2] != '\0';
}

// A sector count that fits the file's own length, as TR-DOS allocates it.
bool CountFits(const uint8_t* data) {
  const unsigned count = data[kCountByte];
  if (data[catalogue::kEntType] == 'B') {
    const unsigned total = Word(data + catalogue::kEntStart);
    return count >= (total + kSectorSize - 1) / kSectorSize && count <= (total + kBasicTrailer + kSectorSize - 1) / kSectorSize;
  }
  return count == (Word(data + catalogue::kEntLength) + kSectorSize - 1) / kSectorSize;
}

}  // namespace

// The checksum is the evidence; without it only a Hobeta name and a header
// that is sane in every other respect make a Hobeta file. Offset 0Dh must be
// zero, since a raw dump's first catalogue entry holds its sector count there.
// Extra bytes behind the data are allowed only when the name says Hobeta.
bool ProbeHobeta(const uint8_t* data, std::size_t size, const char* name) {
  if (size < kHobetaHeader) return false;
  const bool named = HobetaName(name);
  const bool summed = SumMatches(data);
  if (!summed && !(named && data[kZeroByte] == 0 && data[kCountByte] != 0 && CountFits(data))) return false;
  if (data[kZeroByte] != 0 && !named) return false;
  return size - kHobetaHeader <= Capacity(data) || named;
}

// A bad checksum, an odd byte 0Dh and extra bytes are warnings; a file cut
// before its own length ends is read up to the cut, its later sectors marked
// missing; one cut only in the slack of its last sector is merely padded.
void DecodeHobeta(const uint8_t* data, std::size_t size, const char* name) {
  StartFileDisk("Hobeta");
  if (!SumMatches(data))
    diag::Say(kWarn, kMsgBadSum, EStat[kWarn], ReaderName(), "Hobeta", BetaDump,
              static_cast<unsigned long>(catalogue::HobetaChecksum(data)),
              static_cast<unsigned long>(Word(data + kChecksum)));
  if (data[kZeroByte] != 0) diag::Say(kWarn, kMsgOddByte, EStat[kWarn], ReaderName(), BetaDump, data[kZeroByte]);
  const std::size_t have = size - kHobetaHeader;
  std::array<char, catalogue::kShownNameSize> shown{};
  catalogue::ShownName(data, shown.data());
  const Placed placed = AddFile(data, data[kCountByte], data + kHobetaHeader, have);
  if (placed == Placed::kCut)
    diag::Say(kError, kMsgCut, EStat[kError], ReaderName(), "Hobeta", BetaDump,
              static_cast<unsigned long>(Capacity(data) - have), shown.data());
  else if (placed == Placed::kPadded)
    diag::Say(kWarn, kMsgPadded, EStat[kWarn], ReaderName(), "Hobeta", BetaDump,
              static_cast<unsigned long>(Capacity(data) - have), shown.data());
  if (have > Capacity(data))
    diag::Say(kWarn, kMsgTrailing, EStat[kWarn], ReaderName(), "Hobeta", BetaDump,
              static_cast<unsigned long>(have - Capacity(data)));
  FinishFileDisk(name);
}

}  // namespace image
