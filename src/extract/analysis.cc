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

ArrayShape ShapeOf(const uint8_t* desc, uint16_t totLen) {
  const uint8_t n = desc[0];
  ArrayShape shape{kCode, 0, 1};
  if (n >= kMaxDims) return shape;
  shape.index = 1;
  for (int i = 0; i < n && shape.count <= kMaxElements; ++i) shape.count *= catalogue::Word(desc + 1 + 2 * i);
  if (shape.count > kMaxElements) return shape;
  shape.index = 2;
  const auto elementBytes = static_cast<uint16_t>(totLen - (2 * n + 1));
  // A dimension of size 0 leaves no element length to find: corrupt.
  if (shape.count == 0 || elementBytes % shape.count != 0) return shape;
  shape.index = 3;
  const uint32_t size = elementBytes / shape.count;
  if (size == kNumberSize) shape.kind = kNumArray;
  else if (size == kCharSize) shape.kind = kCharArray;
  return shape;
}

uint8_t GetAType(uint8_t lsp) {
  const catalogue::DirEntry& e = catalogue::Dirty[lsp];
  const uint8_t* desc = image::TrkBuf.data() + e.FLsc * image::kSectorSize;
  diag::Trace("GetAType", "(unsigned char)lsp=%u\n", lsp);
  const ArrayShape shape = ShapeOf(desc, e.TotLen);
  diag::Say(kInfo, 19, EStat[kInfo], "GetAType", e.Filename.data(), static_cast<unsigned>(e.TotLen),
            TypeName[shape.kind], config::O_DataChar, static_cast<unsigned>(shape.count),
            static_cast<unsigned>(desc[0]));
  if (shape.kind == kCode)
    diag::Say(kError, 20, EStat[kError], "GetAType", DataError[shape.index], e.Filename.data());
  return shape.kind;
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
