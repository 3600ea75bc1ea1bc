/*
 * Turns a kit Disk's catalogue into SCL archives and Hobeta files. LiveFiles reads the 16-byte
 * entries from the start of track 0 and slices out each file's sectors. Scl lays the signature,
 * count, headers and data end to end and closes with SclSum. Hobeta rebuilds a 15-byte header from
 * one ArchivedFile and seals it with HobetaSum.
 */
#include "containers.h"

#include <cstring>

namespace kit {
namespace {

constexpr char kSclSignature[] = "SINCLAIR";
constexpr std::size_t kSignatureLen = 8;
constexpr int kEntSectors = 0x0D;
constexpr int kEntSector = 0x0E;
constexpr int kEntTrack = 0x0F;

void PutDword(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<ArchivedFile> LiveFiles(const Disk& d) {
  std::vector<ArchivedFile> files;
  for (int k = 0; k < kCatalogueEntries; ++k) {
    const uint8_t* e = d.data.data() + k * kEntrySize;
    if (e[0] == 0) break;
    if (e[0] == 1) continue;
    ArchivedFile f;
    std::memcpy(f.header.data(), e, kSclHeaderSize);
    // The start is the linear sector track * 16 + sector; track 1, sector 2 gives byte 4608.
    const std::size_t from = (static_cast<std::size_t>(e[kEntTrack]) * kSectorsPerTrack + e[kEntSector]) * kSectorSize;
    const std::size_t n = static_cast<std::size_t>(e[kEntSectors]) * kSectorSize;
    f.data.assign(d.data.begin() + static_cast<long>(from), d.data.begin() + static_cast<long>(from + n));
    files.push_back(f);
  }
  return files;
}

// For n = 2 this is 8 + 1 + 28 = 37.
std::size_t SclDataOffset(std::size_t n) { return kSignatureLen + 1 + n * kSclHeaderSize; }

uint32_t SclSum(const Bytes& b, std::size_t end) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < end && i < b.size(); ++i) sum += b[i];
  return sum;
}

Bytes Scl(const std::vector<ArchivedFile>& files) {
  Bytes b(kSclSignature, kSclSignature + kSignatureLen);
  // The count is a single byte, so 256 files would be written as 0.
  b.push_back(static_cast<uint8_t>(files.size()));
  for (const ArchivedFile& f : files) b.insert(b.end(), f.header.begin(), f.header.end());
  for (const ArchivedFile& f : files) b.insert(b.end(), f.data.begin(), f.data.end());
  // The sum covers every byte before it and is stored little-endian.
  PutDword(b, SclSum(b, b.size()));
  return b;
}

Bytes Scl(const Disk& d) { return Scl(LiveFiles(d)); }

uint16_t HobetaSum(const uint8_t* header) {
  unsigned sum = 0;
  // Each byte weighs 257 and adds its index; only the low 16 bits of the total are kept.
  for (int i = 0; i < 15; ++i) sum += 257u * header[i] + static_cast<unsigned>(i);
  return static_cast<uint16_t>(sum);
}

Bytes Hobeta(const ArchivedFile& f) {
  // Bytes 0..12 of the entry, then a zero byte and the sector count, make the 15 bytes the
  // checksum covers.
  Bytes b(f.header.begin(), f.header.begin() + kEntSectors);
  b.push_back(0);
  b.push_back(f.header[kEntSectors]);
  const uint16_t sum = HobetaSum(b.data());
  b.push_back(static_cast<uint8_t>(sum & 0xFF));
  b.push_back(static_cast<uint8_t>(sum >> 8));
  b.insert(b.end(), f.data.begin(), f.data.end());
  return b;
}

}  // namespace kit
