// Writers of SCL archives and Hobeta files, from a disk built with the kit or
// from bytes given directly. Test and tool code only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disk_builder.h"

namespace kit {

constexpr std::size_t kSclHeaderSize = 14;
constexpr std::size_t kHobetaHeaderSize = 17;

// One file of an archive: the first 14 bytes of its catalogue entry (name,
// type, start, length, sector count) and its data (sector count * 256 bytes).
struct ArchivedFile {
  std::array<uint8_t, kSclHeaderSize> header{};
  Bytes data;
};

// The live files of a disk (up to the end marker, erased ones left out), in
// catalogue order, with their sectors as the disk holds them.
std::vector<ArchivedFile> LiveFiles(const Disk& d);
// "SINCLAIR", the count, the headers, the data and the byte sum.
Bytes Scl(const std::vector<ArchivedFile>& files);
Bytes Scl(const Disk& d);
// Offset of the data of the files in an archive of n files, and of its sum.
std::size_t SclDataOffset(std::size_t n);
// The 17-byte header with its checksum, then the data.
Bytes Hobeta(const ArchivedFile& f);
// The byte sum of an archive and the Hobeta checksum, as the formats define them.
uint32_t SclSum(const Bytes& b, std::size_t end);
uint16_t HobetaSum(const uint8_t* header);

}  // namespace kit
