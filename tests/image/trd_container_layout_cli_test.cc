// trd of a sector-level container writes the logical tracks its disk type
// reads, whether or not the container stores as many sides as that type says.
#include <gtest/gtest.h>

#include <string>

#include "disk_builder.h"
#include "run_vemo.h"
#include "sector_images.h"

namespace {

constexpr uint8_t kType80x2 = 0x16;
constexpr uint8_t kType80x1 = 0x18;
constexpr int kCylinders = 80;
constexpr int kInfoDescriptor = 0xE3;

struct LayoutCase {
  const char* what;
  uint8_t builtAs;   // the disk type the tracks are stored by
  uint8_t typedAs;   // the disk type its info sector says
  int sidesRead;     // logical tracks per cylinder the type reads
};

class TrdContainerLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TrdContainerLayout, WritesTheTracksTheDiskTypeReads) {
  const LayoutCase& c = GetParam();
  kit::Disk d = kit::NewDisk(c.builtAs);
  kit::AddCode(d, "code", 32768, kit::Pattern(60000, 3));
  // Every track different, the free ones too, so that a track taken from the
  // wrong place shows.
  const kit::Bytes fill = kit::Pattern(d.data.size(), 9);
  std::copy(fill.begin() + 2 * kit::kTrackBytes, fill.end(), d.data.begin() + 2 * kit::kTrackBytes);
  kit::InfoSector(d)[kInfoDescriptor] = c.typedAs;
  const std::string dir = kit::ScratchDir();
  kit::WriteFile(dir + "/disk.fdi", kit::Fdi(kit::StoreDisk(d)));
  kit::RunOptions opt;
  opt.cwd = dir;
  const kit::Run r = kit::RunVemo({"trd", "-Fdisk.fdi", "out.trd"}, opt);
  const int tracks = kCylinders * c.sidesRead;
  EXPECT_EQ(r.err, "(INFO ) MakeTrd: " + std::to_string(tracks) + " tracks of 'disk.fdi' written to 'out.trd'\n");
  EXPECT_EQ(r.status, 0);
  // Logical track t is cylinder t / sides, side t % sides of the stored disk.
  const int storedSides = d.logicalTracks / kCylinders;
  kit::Bytes expected;
  for (int t = 0; t < tracks; ++t) {
    const int stored = (t / c.sidesRead) * storedSides + t % c.sidesRead;
    const auto from = d.data.begin() + static_cast<long>(stored) * kit::kTrackBytes;
    expected.insert(expected.end(), from, from + kit::kTrackBytes);
  }
  EXPECT_TRUE(kit::ReadBytes(dir + "/out.trd") == expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Layouts, TrdContainerLayout,
                         ::testing::Values(LayoutCase{"double-sided", kType80x2, kType80x2, 2},
                                           LayoutCase{"single-sided", kType80x1, kType80x1, 1},
                                           LayoutCase{"two sides typed as one", kType80x2, kType80x1, 1}));

}  // namespace
