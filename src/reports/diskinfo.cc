/*
 * Prints the di and df reports from a buffer holding the info sector and from the image module's
 * geometry globals. DiskInfo takes only the media descriptor from its buffer. Heads, cylinders and
 * sector counts come from image::Tracks and image::DSd, and a container section is added when one
 * is mounted. VolInfo shows the label, the password and a four-line space breakdown. Each of those
 * lines goes through ShoSpace, which clamps the count and converts sectors to kilobytes.
 */
#include "reports/diskinfo.h"

#include <cstdio>
#include <cstring>

#include "catalogue/select.h"
#include "diag/messages.h"
#include "image/containers/container.h"
#include "image/geometry.h"

namespace reports {
namespace {

constexpr uint8_t kFirstDescriptor = 0x16;
// Index of the Unknown text and the number of known descriptors, so descriptors 0x16 to 0x19 map
// to entries 0 to 3.
constexpr int kUnknownFormat = 4;
constexpr const char* Format[kUnknownFormat + 1] = {"80 tracks, double sided", "40 tracks, double sided",
                                                    "80 tracks, single sided", "40 tracks, single sided",
                                                    "Unknown"};
// Info sector fields.
constexpr int kInfoDescriptor = 0xE3;
constexpr int kInfoFiles = 0xE4;
constexpr int kInfoFree = 0xE5;
constexpr int kInfoPassword = 0xEA;
constexpr int kInfoErased = 0xF4;
constexpr int kInfoLabel = 0xF5;
constexpr int kLabelLen = 9;
constexpr uint16_t kDirectorySectors = 16;
constexpr uint16_t kMaxShownSectors = 9999;
constexpr int kSectorsPerKb = 4;
constexpr std::size_t kStatsSize = 26;   // "in %u files, %u deleted" with three-digit numbers
constexpr std::size_t kCountSize = 15;   // "(%u sectors)" with four digits

// Sectors of the whole logical disk are the per-track count times cylinders times heads: sixteen
// per track, 80 tracks and DSd 1 give 2560.
uint16_t TotalSectors() {
  return static_cast<uint16_t>(image::kSectorsPerTrack * image::Tracks * (image::DSd + 1));
}

// A 9-byte text field of the info sector, closed by a zero byte.
std::array<char, kLabelLen + 1> Field(const uint8_t* p) {
  std::array<char, kLabelLen + 1> text{};
  std::memcpy(text.data(), p, kLabelLen);
  return text;
}

// Counts over every sector the container stores, in its own cylinder and side geometry, which can
// differ from the logical Tracks and DSd.
int DamagedSectors() {
  const int stored = image::StoredCylinders * image::StoredSides * image::kSectorsPerTrack;
  int n = 0;
  for (int i = 0; i < stored; ++i)
    if (image::SectorStates[i] != image::kSectorGood) ++n;
  return n;
}

// What the container itself stores, beside the disk it holds.
void ContainerInfo() {
  std::printf(
      "\nCONTAINER IMAGE\n"
      "---------------\n");
  std::printf("%s%8s\n", "Kind of image..............", image::ContainerKind);
  std::printf("%s%8u\n", "Cylinders as stored........", static_cast<unsigned>(image::StoredCylinders));
  std::printf("%s%8u\n", "Sides as stored............", static_cast<unsigned>(image::StoredSides));
  std::printf("%s%8u\n", "Damaged or missing sectors.", static_cast<unsigned>(DamagedSectors()));
}

}  // namespace

void DiskInfo(const uint8_t* Boots) {
  diag::Trace("DiskInfo", "(unsigned char*)Boots=0x%lx\n", diag::Addr(Boots));
  uint8_t d = Boots[kInfoDescriptor];
  int index = d - kFirstDescriptor;
  // A descriptor below 0x16 makes the index negative. For example 0x17 gives 1, "40 tracks, double
  // sided", while 0x20 gives 10 and falls to Unknown.
  if (index < 0 || index >= kUnknownFormat) index = kUnknownFormat;
  std::printf(
      "\nPHYSICAL DISK INFORMATION                 LOGICAL DISK INFORMATION\n"
      "-------------------------                 ------------------------\n");
  // The raw descriptor is printed in hex even when it maps to Unknown, so an odd value stays
  // visible.
  std::printf("%s%25s       %s%4Xh\n", "Format....", Format[index], "Media descriptor................", d);
  std::printf("%s%4u       %s%5u\n", "Heads..........................", image::DSd + 1u,
              "Total sectors...................", static_cast<unsigned>(TotalSectors()));
  std::printf("%s%4u       %s%5u\n", "Cylinders......................", static_cast<unsigned>(image::Tracks),
              "Bytes per sector................", static_cast<unsigned>(image::kSectorSize));
  std::printf(
      "Starting head..................   0       First sector of directory.......    0\n"
      "Starting cylinder..............   0       Number of sectors on directory..   16\n"
      "Starting sector................   1       Maximum number of dir. entries..  128\n");
  std::printf("%s%4u       %s%5u\n", "Ending head....................", static_cast<unsigned>(image::DSd),
              "First sector of data area.......", static_cast<unsigned>(kDirectorySectors));
  std::printf("%s%4u\n", "Ending cylinder................", image::Tracks - 1u);
  std::printf("Ending sector..................  16\n");
  // Only a mounted container sets ContainerKind, so a raw or AnaDisk dump gets no container
  // section.
  if (image::ContainerKind) ContainerInfo();
}

void VolInfo(const uint8_t* BootSector) {
  diag::Trace("VolInfo", "(unsigned char*)BootSector=0x%lx\n", diag::Addr(BootSector));
  uint16_t total = TotalSectors();
  // The free count is little-endian across two bytes: 0x10 at 0xE5 and 0x09 at 0xE6 give 16 + 2304
  // = 2320.
  uint16_t freeSectors = static_cast<uint16_t>(BootSector[kInfoFree] + 256 * BootSector[kInfoFree + 1]);
  std::array<char, kStatsSize> stats{};
  // Both counts are single bytes of at most three digits each, which kStatsSize is sized for.
  std::snprintf(stats.data(), stats.size(), "in %u files, %u deleted", BootSector[kInfoFiles],
                BootSector[kInfoErased]);
  // Shown as ls shows names: no control byte reaches a terminal.
  std::printf("\n%16s %s\n", "Volume label is:", catalogue::ListedName(Field(BootSector + kInfoLabel).data()));
  std::printf("%16s %s\n\n", "Password is:", catalogue::ListedName(Field(BootSector + kInfoPassword).data()));
  ShoSpace(total, "total");
  // Used space is what neither the free count nor the 16 directory sectors cover: 2560 - 2320 - 16
  // = 224 sectors.
  ShoSpace(static_cast<uint16_t>(total - freeSectors - kDirectorySectors), stats.data());
  ShoSpace(kDirectorySectors, "in directory");
  ShoSpace(freeSectors, "free");
}

void ShoSpace(uint16_t Space, const char* Label) {
  diag::Trace("ShoSpace", "(unsigned)Space=%u (char*)Label=%s\n", static_cast<unsigned>(Space), Label);
  // Clamping keeps the count within the four digits kCountSize allows. For example 2560 sectors
  // show as 640 kb, and anything above 9999 shows as 2499 kb.
  if (Space > kMaxShownSectors) Space = kMaxShownSectors;
  std::array<char, kCountSize> count{};
  std::snprintf(count.data(), count.size(), "(%u sectors)", static_cast<unsigned>(Space));
  std::printf("%3u kb, %14s %s\n", static_cast<unsigned>(Space / kSectorsPerKb), count.data(), Label);
}

}  // namespace reports
