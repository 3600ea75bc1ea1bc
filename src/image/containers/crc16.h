// The CRC-16 of the floppy formats (most significant bit first, no
// reflection), two bytes a step: the second table gives what a byte does to
// the register when one more byte follows it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace image {

constexpr int kByteValues = 256;
using Crc16Tables = std::array<std::array<uint16_t, kByteValues>, 2>;

constexpr Crc16Tables MakeCrc16Tables(uint16_t polynomial) {
  Crc16Tables t{};
  for (unsigned b = 0; b < kByteValues; ++b) {
    unsigned crc = b << 8;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? (crc << 1 ^ polynomial) & 0xFFFF : (crc << 1) & 0xFFFF;
    t[0][b] = static_cast<uint16_t>(crc);
  }
  for (unsigned b = 0; b < kByteValues; ++b)
    t[1][b] = static_cast<uint16_t>((t[0][b] & 0xFF) << 8 ^ t[0][t[0][b] >> 8]);
  return t;
}

// The register after shifting n bytes through it from crc.
inline unsigned Crc16(const Crc16Tables& t, const uint8_t* p, std::size_t n, unsigned crc) {
  for (; n >= 2; n -= 2, p += 2) {
    const unsigned x = crc ^ (static_cast<unsigned>(p[0]) << 8 | p[1]);
    crc = static_cast<unsigned>(t[1][x >> 8] ^ t[0][x & 0xFF]);
  }
  if (n > 0) crc = (crc << 8 & 0xFFFF) ^ t[0][(crc >> 8) ^ *p];
  return crc;
}

}  // namespace image
