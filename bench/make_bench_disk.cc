// Writes the benchmark disk: an 80-track double-sided TR-DOS disk whose 128
// catalogue slots are all used and whose data area is full to the last
// sector, as a raw dump and as an AnaDisk dump, and on request as an SCL
// archive, a Teledisk image with advanced compression ("td") and a UDI image,
// then plain Teledisk ("TD"), FDI, DSK and Extended DSK images.
// Programs, CODE blocks and numeric and character arrays take turns, 14 to
// 26 sectors each; every sixteenth file is a screen (6912 bytes, 27 sectors).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "containers.h"
#include "disk_builder.h"
#include "sector_images.h"

namespace {

constexpr int kFiles = kit::kCatalogueEntries;
constexpr int kLogicalTracks = 160;  // 80 cylinders, two sides
constexpr int kDataSectors = (kLogicalTracks - 1) * kit::kSectorsPerTrack;  // all but the catalogue track
constexpr int kMinSectors = 14;
constexpr int kSizeSpread = 13;
constexpr int kSizeStep = 5;
constexpr int kKinds = 4;
constexpr uint16_t kCodeStart = 32768;
constexpr uint16_t kArrayStart = 40000;
constexpr uint16_t kAutostart = 10;
constexpr int kNumberSize = 5;
constexpr int kArrayHeader = 3;   // one dimension: count byte and one word
constexpr int kBasicTrailer = 4;
constexpr int kProgramVars = 20;  // bytes of variables behind the program
constexpr int kShortTail = 97;    // how far a last sector may stay unused
constexpr int kNameBuf = 16;
// Command-line places of the optional outputs.
constexpr int kSclArg = 3;
constexpr int kTd0Arg = 4;
constexpr int kUdiArg = 5;
constexpr int kPlainTd0Arg = 6;
constexpr int kFdiArg = 7;
constexpr int kDskArg = 8;
constexpr int kEdskArg = 9;
constexpr int kLastArg = kEdskArg;
constexpr int kScreenEvery = 16;
constexpr int kScreenBytes = 6912;
constexpr int kScreenSectors = 27;
constexpr uint16_t kScreenStart = 16384;

bool IsScreen(int i) { return i % kScreenEvery == 1; }

// Sector counts of the files: spread around the mean, then evened out one
// sector at a time so that they add up to the data area exactly.
std::array<int, kFiles> SectorCounts() {
  std::array<int, kFiles> n{};
  int total = 0;
  for (int i = 0; i < kFiles; ++i) total += n[i] = IsScreen(i) ? kScreenSectors : kMinSectors + (i * kSizeStep) % kSizeSpread;
  for (int i = 0; total != kDataSectors; i = (i + 1) % kFiles) {
    if (IsScreen(i)) continue;
    const int step = total < kDataSectors ? 1 : -1;
    n[i] += step;
    total += step;
  }
  return n;
}

std::string NameOf(const char* stem, int i) {
  char name[kNameBuf];
  std::snprintf(name, sizeof name, "%s%03d", stem, i);
  return name;
}

void AddOne(kit::Disk& d, int i, int sectors) {
  const int room = sectors * kit::kSectorSize;
  const int tail = i % kShortTail;
  const auto seed = static_cast<uint8_t>(i);
  if (IsScreen(i)) {
    kit::AddCode(d, NameOf("scr", i), kScreenStart, kit::Pattern(kScreenBytes, seed));
    return;
  }
  switch (i % kKinds) {
    case 0: {
      const kit::Bytes program = kit::Pattern(static_cast<std::size_t>(room - kBasicTrailer - tail), seed);
      kit::AddBasic(d, NameOf("prog", i), program, static_cast<uint16_t>(program.size() - kProgramVars),
                    kAutostart);
      break;
    }
    case 1:
      kit::AddCode(d, NameOf("code", i), kCodeStart, kit::Pattern(static_cast<std::size_t>(room - tail), seed));
      break;
    case 2: {
      const int count = (room - kArrayHeader) / kNumberSize;
      kit::AddArray(d, NameOf("nums", i), kArrayStart, {static_cast<uint16_t>(count)},
                    kit::Pattern(static_cast<std::size_t>(count * kNumberSize), seed));
      break;
    }
    default: {
      const int count = room - kArrayHeader - tail;
      kit::AddArray(d, NameOf("text", i), kArrayStart, {static_cast<uint16_t>(count)},
                    kit::Pattern(static_cast<std::size_t>(count), seed));
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < kSclArg || argc > kLastArg + 1) {
    std::fprintf(stderr,
                 "usage: make_bench_disk RAW.trd ANADISK.ana [ARCHIVE.scl [PACKED.td0 [IMAGE.udi [PLAIN.td0 "
                 "[IMAGE.fdi [IMAGE.dsk [IMAGE.edsk]]]]]]]\n");
    return 2;
  }
  kit::Disk d = kit::NewDisk(0x16, "BENCH");
  const std::array<int, kFiles> sectors = SectorCounts();
  for (int i = 0; i < kFiles; ++i) AddOne(d, i, sectors[i]);
  if (d.nextTrack != d.logicalTracks || d.nextSector != 0) {
    std::fprintf(stderr, "make_bench_disk: disk not full (track %d, sector %d)\n", d.nextTrack, d.nextSector);
    return 1;
  }
  kit::WriteFile(argv[1], kit::RawDump(d));
  kit::WriteFile(argv[2], kit::AnaDump(d));
  if (argc > kSclArg) kit::WriteFile(argv[kSclArg], kit::Scl(d));
  if (argc <= kTd0Arg) return 0;
  const kit::StoredDisk stored = kit::StoreDisk(d);
  kit::WriteFile(argv[kTd0Arg], kit::Td0(stored, true));
  if (argc > kUdiArg) kit::WriteFile(argv[kUdiArg], kit::Udi(stored));
  // As PC tools store it (ID H = side), so that dsktrans reads them too.
  const kit::StoredDisk pc = kit::StoreDisk(d, 1, true);
  if (argc > kPlainTd0Arg) kit::WriteFile(argv[kPlainTd0Arg], kit::Td0(pc, false));
  if (argc > kFdiArg) kit::WriteFile(argv[kFdiArg], kit::Fdi(pc));
  if (argc > kDskArg) kit::WriteFile(argv[kDskArg], kit::Dsk(pc, false));
  if (argc > kEdskArg) kit::WriteFile(argv[kEdskArg], kit::Dsk(pc, true));
  return 0;
}
