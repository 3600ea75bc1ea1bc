#include "extract/analysis.h"

#include <array>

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
constexpr uint32_t kRunLineOffset = 2;  // behind program and variables: 80h AAh, then the line
constexpr std::size_t kRunLineBytes = 2;
constexpr uint8_t kAllSeen = (1u << kRunLineBytes) - 1;

// The autostart line's bytes as found so far (bit i of RunSeen: byte i).
std::array<uint8_t, kRunLineBytes> RunBytes = {};
uint8_t RunSeen = 0;

// Where the line stands, counted from the program's first byte: behind the
// length the catalogue gives, whatever the allocation holds behind it.
uint32_t RunLineAt(const catalogue::DirEntry& e) { return e.CatTotLen + kRunLineOffset; }

// The bytes still missing, when they lie in the track now in the buffer.
void TakeFromTrack(const catalogue::DirEntry& e) {
  for (std::size_t i = 0; i < kRunLineBytes; ++i) {
    const uint32_t pos = e.FLsc * static_cast<uint32_t>(image::kSectorSize) + RunLineAt(e) + i;
    if (RunSeen & (1u << i) || e.FLtk + pos / image::kTrackBytes != image::Ltk) continue;
    RunBytes[i] = image::TrkBuf[pos % image::kTrackBytes];
    RunSeen |= static_cast<uint8_t>(1u << i);
  }
}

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

void StartRunLine() { RunSeen = 0; }

void PassRunLine(uint8_t Ndx, uint32_t offset, const uint8_t* part, std::size_t count) {
  const uint32_t at = RunLineAt(catalogue::Dirty[Ndx]);
  for (std::size_t i = 0; i < kRunLineBytes; ++i) {
    if (at + i < offset || at + i - offset >= count) continue;
    RunBytes[i] = part[at + i - offset];
    RunSeen |= static_cast<uint8_t>(1u << i);
  }
}

// The line is read at the catalogue length + 2. For an entry whose length and
// allocation agree that is right behind the data, in the last track, which is
// still in the buffer; unless it lies in the next track (message 24). Behind
// a program with code after it in the same allocation it lies inside the data,
// which the copy passed on its way. Outside the allocation there is no line.
void RunLine(uint8_t Ndx) {
  diag::Trace("RunLine", "(unsigned char)Ndx=%u\n", Ndx);
  const catalogue::DirEntry& e = catalogue::Dirty[Ndx];
  if (RunLineAt(e) + kRunLineBytes <= e.Sectors * static_cast<uint32_t>(image::kSectorSize)) TakeFromTrack(e);
  else RunSeen = 0;
  if (RunSeen != kAllSeen) {
    diag::Say(kWarn, 24, EStat[kWarn], "RunLine", e.Filename.data());
    return;
  }
  diag::Say(kInfo, 25, EStat[kInfo], "RunLine", e.Filename.data(),
            static_cast<unsigned>(catalogue::Word(RunBytes.data())));
}

}  // namespace extract
