// SCL archives: "SINCLAIR", a file count, 14-byte headers, the files' sectors
// one after the other and a 32-bit byte sum. The files become a TR-DOS disk.
#include <algorithm>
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
constexpr int kMsgNoSum = 56;
constexpr int kMsgNoRoom = 57;

constexpr char kSignature[] = "SINCLAIR";
constexpr std::size_t kSignatureLen = sizeof kSignature - 1;
constexpr std::size_t kCountOffset = kSignatureLen;
constexpr std::size_t kHeadersOffset = kCountOffset + 1;
constexpr std::size_t kSclHeaderBytes = 14;
constexpr std::size_t kSumBytes = 4;

std::size_t DataOffset(unsigned files) { return kHeadersOffset + files * kSclHeaderBytes; }
const uint8_t* Header(const uint8_t* data, unsigned k) { return data + kHeadersOffset + k * kSclHeaderBytes; }
uint8_t SectorsOf(const uint8_t* header) { return header[catalogue::kEntSectors]; }

std::size_t DataBytes(const uint8_t* data, unsigned files) {
  std::size_t sectors = 0;
  for (unsigned k = 0; k < files; ++k) sectors += SectorsOf(Header(data, k));
  return sectors * kSectorSize;
}

void ReportSum(const uint8_t* data, std::size_t size, std::size_t end) {
  if (size < end + kSumBytes) {
    diag::Say(kWarn, kMsgNoSum, EStat[kWarn], ReaderName(), "SCL", BetaDump);
    return;
  }
  const uint32_t sum = catalogue::SclSum(data, end, 0);
  const uint32_t stored = Word(data + end) | (static_cast<uint32_t>(Word(data + end + 2)) << 16);
  if (sum != stored)
    diag::Say(kWarn, kMsgBadSum, EStat[kWarn], ReaderName(), "SCL", BetaDump, static_cast<unsigned long>(sum),
              static_cast<unsigned long>(stored));
  if (size > end + kSumBytes)
    diag::Say(kWarn, kMsgTrailing, EStat[kWarn], ReaderName(), "SCL", BetaDump,
              static_cast<unsigned long>(size - end - kSumBytes));
}

}  // namespace

// Strict signature, at most a catalogue's worth of files, every header inside
// the file with a name and a sector count; how much data follows only decides
// how healthy the archive is (a cut one still gives its complete files).
bool ProbeScl(const uint8_t* data, std::size_t size, const char*) {
  if (size < kHeadersOffset || std::memcmp(data, kSignature, kSignatureLen) != 0) return false;
  const unsigned files = data[kCountOffset];
  if (files > static_cast<unsigned>(kMaxFiles) || DataOffset(files) > size) return false;
  for (unsigned k = 0; k < files; ++k) {
    const uint8_t* h = Header(data, k);
    if (h[catalogue::kEntName] == 0) return false;
    if (SectorsOf(h) == 0 && Word(h + catalogue::kEntLength) != 0) return false;
  }
  return true;
}

// A damaged archive gives all it can: a bad sum or trailing bytes are warnings
// and the files stay as stored; a cut archive gives its complete files whole,
// the cut one up to the cut (the rest zeros, its sectors marked missing) and
// the ones after it as empty sectors marked missing, so that cp names them.
void DecodeScl(const uint8_t* data, std::size_t size, const char* name) {
  StartFileDisk("SCL");
  const unsigned files = data[kCountOffset];
  std::size_t offset = DataOffset(files);
  bool cutReported = false;
  for (unsigned k = 0; k < files; ++k) {
    const uint8_t* h = Header(data, k);
    const std::size_t have = offset < size ? size - offset : 0;
    const Placed placed = AddFile(h, SectorsOf(h), data + std::min(offset, size), have);
    std::array<char, catalogue::kShownNameSize> shown{};
    catalogue::ShownName(h, shown.data());
    if (placed == Placed::kNoRoom) {
      diag::Say(kError, kMsgNoRoom, EStat[kError], ReaderName(), shown.data(), "SCL", BetaDump);
    } else if (placed != Placed::kWhole && !cutReported) {
      cutReported = true;
      const std::size_t end = DataOffset(files) + DataBytes(data, files) + kSumBytes;
      diag::Say(kError, kMsgCut, EStat[kError], ReaderName(), "SCL", BetaDump,
                static_cast<unsigned long>(end - size), shown.data());
    }
    offset += static_cast<std::size_t>(SectorsOf(h)) * kSectorSize;
  }
  if (!cutReported) ReportSum(data, size, offset);
  FinishFileDisk(name);
}

}  // namespace image
