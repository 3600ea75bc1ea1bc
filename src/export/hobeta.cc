#include <array>
#include <cstring>

#include "catalogue/entry.h"
#include "config/sources.h"
#include "export/export.h"
#include "export/files.h"
#include "export/rules.h"
#include "image/geometry.h"

namespace exports {
namespace {

constexpr const char* kOperation = "MakeHobeta";
constexpr std::size_t kHeaderSize = 17;
constexpr std::size_t kCopied = 13;        // name, type, start and length as in the catalogue
constexpr std::size_t kSizeLow = 13;       // whole sectors in bytes: low byte 0,
constexpr std::size_t kSizeHigh = 14;      // high byte the sector count
constexpr std::size_t kChecksum = 15;

// One Hobeta file: the header, then every allocated sector as stored.
void WriteHobeta() {
  ReadWhole(kOperation);
  std::array<uint8_t, kHeaderSize> header{};
  std::memcpy(header.data(), File.entry.data(), kCopied);
  header[kSizeLow] = 0;
  header[kSizeHigh] = File.entry[catalogue::kEntSectors];
  const uint16_t sum = catalogue::HobetaChecksum(header.data());
  header[kChecksum] = static_cast<uint8_t>(sum & 0xFF);
  header[kChecksum + 1] = static_cast<uint8_t>(sum >> 8);
  std::array<char, kHostNameSize> name{};
  const std::size_t nameLen = HobetaName(name.data());
  std::FILE* file = OpenTarget(name.data(), nameLen, kOperation);
  if (!file) return;
  WriteTarget(file, header.data(), header.size(), kOperation);
  WriteTarget(file, File.data.data(), File.allocated, kOperation);
  CloseTarget(file, File.shown.data(), kOperation);
}

}  // namespace

void MakeHobeta() {
  if (ForEachFile(WriteHobeta) == 0) NothingSelected(config::TgtDir.data(), kOperation);
}

}  // namespace exports
