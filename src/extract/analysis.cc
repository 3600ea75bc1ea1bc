#include "extract/analysis.h"

#include "catalogue/directory.h"
#include "config/settings.h"
#include "diag/messages.h"
#include "image/geometry.h"

namespace extract {
namespace {

using diag::EStat;
using diag::kError;
using diag::kInfo;
using diag::kWarn;

constexpr const char* TypeName[] = {"", "numeric", "character", "invalid"};
constexpr const char* DataError[] = {"Too many dimensions", "Too many elements", "Corrupt data", "Unknown type"};
constexpr uint8_t kMaxDims = 128;
constexpr uint32_t kMaxElements = 65536;
constexpr uint16_t kNumberSize = 5;
constexpr uint16_t kCharSize = 1;
constexpr int kAutostartOffset = 258;  // from the last data sector's start, before NEG

}  // namespace

int8_t GetFType(uint8_t Didx) {
  diag::Trace("GetFType", "(unsigned char)Didx=%u\n", Didx);
  switch (catalogue::Dirty[Didx].Type) {
    case 'B': return kBasic;
    case 'D': return config::O_DataType == kCode ? static_cast<int8_t>(GetAType(Didx)) : config::O_DataType;
    default: return kCode;
  }
}

uint8_t GetAType(uint8_t lsp) {
  const catalogue::DirEntry& e = catalogue::Dirty[lsp];
  const uint8_t* desc = image::TrkBuf.data() + e.FLsc * image::kSectorSize;
  const uint8_t n = desc[0];
  uint8_t result = kCode;
  int index = 0;
  uint32_t count = 1;
  diag::Trace("GetAType", "(unsigned char)lsp=%u\n", lsp);
  do {
    if (n >= kMaxDims) break;
    index = 1;
    for (int i = 0; i < n && count <= kMaxElements; ++i) count *= catalogue::Word(desc + 1 + 2 * i);
    if (count > kMaxElements) break;
    index = 2;
    const auto elementBytes = static_cast<uint16_t>(e.TotLen - (2 * n + 1));
    // A dimension of size 0 leaves no element length to find: corrupt.
    if (count == 0 || elementBytes % count != 0) break;
    index = 3;
    const uint32_t size = elementBytes / count;
    if (size == kNumberSize) result = kNumArray;
    else if (size == kCharSize) result = kCharArray;
  } while (false);
  diag::Say(kInfo, 19, EStat[kInfo], "GetAType", e.Filename.data(), static_cast<unsigned>(e.TotLen),
            TypeName[result], config::O_DataChar, static_cast<unsigned>(count), static_cast<unsigned>(n));
  if (result == kCode) diag::Say(kError, 20, EStat[kError], "GetAType", DataError[index], e.Filename.data());
  return result;
}

void RunLine(uint8_t Ndx) {
  diag::Trace("RunLine", "(unsigned char)Ndx=%u\n", Ndx);
  const catalogue::DirEntry& e = catalogue::Dirty[Ndx];
  if (e.NEG < catalogue::kBasicTrailer && e.LLsc == image::kSectorsPerTrack - 1) {
    diag::Say(kWarn, 24, EStat[kWarn], "RunLine", e.Filename.data());
    return;
  }
  const uint8_t* p = image::TrkBuf.data() + e.LLsc * image::kSectorSize + kAutostartOffset - e.NEG;
  diag::Say(kInfo, 25, EStat[kInfo], "RunLine", e.Filename.data(), static_cast<unsigned>(catalogue::Word(p)));
}

}  // namespace extract
