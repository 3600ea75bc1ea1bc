// The damage reports every container reader relies on: a missing or CRC-failed
// sector once per sector, ignored sectors once per track, whatever the number
// of calls; places outside the stored geometry are neither kept nor reported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image/containers/container.h"
#include "image/geometry.h"

namespace {

TEST(ContainerDamage, EachSectorAndTrackReportedOnce) {
  image::BetaDump = "game.td0";
  image::StartDisk("TD0", 40, 2);
  testing::internal::CaptureStderr();
  for (int pass = 0; pass < 2; ++pass) {
    image::MarkSector(3, 1, 5, image::kSectorMissing);
    image::MarkSector(39, 0, 16, image::kSectorBadCrc);
    image::MarkSector(7, 0, 2, image::kSectorGood);
    image::IgnoredSectors(2, 1);
    image::MarkSector(40, 0, 1, image::kSectorMissing);  // outside: 40 cylinders stored
    image::MarkSector(1, 0, 17, image::kSectorBadCrc);   // no logical place
  }
  // A sector first missing and then found with a bad CRC keeps the later state
  // but is not reported again.
  image::MarkSector(3, 1, 5, image::kSectorBadCrc);
  // Nothing is said until the image is decoded; then a line per track in
  // track order and one for the image (issue 17; each line came at once).
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  image::ReportDamage();
  image::ReportDamage();  // said once
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "(WARN ) ReadTD0: Track 2 side 1 of 'game.td0' holds sectors of another size or number; ignored\n"
            "(ERROR) ReadTD0: Track 3 side 1 sector 5 of 'game.td0' is missing; read as zeros\n"
            "(ERROR) ReadTD0: Track 39 side 0 sector 16 of 'game.td0' failed its data CRC; read as stored\n"
            "(ERROR) ReadTD0: 3 tracks of 'game.td0' damaged: 1 sectors missing, 1 failed their data CRC\n");
  EXPECT_EQ(image::SectorStates[(3 * 2 + 1) * 16 + 4], image::kSectorBadCrc);
  EXPECT_EQ(image::SectorAt(40, 0, 1), nullptr);
  EXPECT_EQ(image::SectorAt(0, 2, 1), nullptr);
  EXPECT_EQ(image::SectorAt(0, 0, 0), nullptr);
  EXPECT_EQ(image::SectorAt(39, 1, 16), image::Disk.data() + (79 * 16 + 15) * 256);
  // A new disk starts with clean states and reports again.
  image::StartDisk("UDI", 80, 2);
  testing::internal::CaptureStderr();
  image::IgnoredSectors(2, 1);
  image::ReportDamage();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "(WARN ) ReadUDI: Track 2 side 1 of 'game.td0' holds sectors of another size or number; ignored\n");
  EXPECT_EQ(image::SectorStates[(3 * 2 + 1) * 16 + 4], image::kSectorGood);
  image::ContainerKind = nullptr;
}

}  // namespace

namespace {

bool ZeroSector(const uint8_t* sector) {
  for (int i = 0; i < image::kSectorSize; ++i)
    if (sector[i] != 0) return false;
  return true;
}

// A disk mounted after another in the same process (the shell) never shows
// the earlier disk's bytes, also where a smaller geometry came in between.
TEST(ContainerDisk, EveryNewDiskStartsWithZeros) {
  image::StartDisk("DSK", 80, 2);
  std::memset(image::SectorAt(0, 0, 1), 0xAA, image::kSectorSize);
  std::memset(image::SectorAt(79, 1, 16), 0x55, image::kSectorSize);
  image::StartDisk("FDI", 40, 1);
  EXPECT_TRUE(ZeroSector(image::SectorAt(0, 0, 1)));
  image::StartDisk("UDI", 80, 2);
  EXPECT_TRUE(ZeroSector(image::SectorAt(0, 0, 1)));
  EXPECT_TRUE(ZeroSector(image::SectorAt(79, 1, 16)));
}

}  // namespace
