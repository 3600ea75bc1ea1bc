#include "image/container.h"

#include <algorithm>

namespace image {

const char* ContainerKind = nullptr;
uint8_t StoredCylinders = 0;
uint8_t StoredSides = 0;
std::array<uint8_t, kMaxDiskBytes> Disk = {};
std::array<uint8_t, kMaxLogicalSectors> SectorStates = {};

namespace {

int LogicalSector(int cylinder, int side, int sectorId) {
  if (cylinder < 0 || cylinder >= StoredCylinders || side < 0 || side >= StoredSides) return -1;
  if (sectorId < 1 || sectorId > kSectorsPerTrack) return -1;
  return (cylinder * StoredSides + side) * kSectorsPerTrack + sectorId - 1;
}

}  // namespace

void StartDisk(const char* kind, int cylinders, int sides) {
  ContainerKind = kind;
  StoredCylinders = static_cast<uint8_t>(std::clamp(cylinders, 0, kMaxCylinders));
  StoredSides = static_cast<uint8_t>(std::clamp(sides, 1, kMaxSides));
  Disk.fill(0);
  SectorStates.fill(kSectorGood);
}

uint8_t* SectorAt(int cylinder, int side, int sectorId) {
  const int lsn = LogicalSector(cylinder, side, sectorId);
  return lsn < 0 ? nullptr : Disk.data() + static_cast<std::size_t>(lsn) * kSectorSize;
}

void MarkSector(int cylinder, int side, int sectorId, SectorState state) {
  const int lsn = LogicalSector(cylinder, side, sectorId);
  if (lsn >= 0) SectorStates[lsn] = state;
}

void NoteSector(int lsn, SectorState state) {
  if (lsn >= 0 && lsn < kMaxLogicalSectors) SectorStates[lsn] = state;
}

}  // namespace image
