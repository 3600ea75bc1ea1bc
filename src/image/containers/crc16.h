// The CRC-16 of the floppy formats (most significant bit first, no
// reflection), eight bytes a step. Table k gives what a byte does to the
// register when k more bytes follow it; the register's two bytes act as the
// first two bytes of the step.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace image {

constexpr int kByteValues = 256;
constexpr int kCrc16Step = 8;
using Crc16Tables = std::array<std::array<uint16_t, kByteValues>, kCrc16Step>;

constexpr Crc16Tables MakeCrc16Tables(uint16_t polynomial) {
  Crc16Tables t{};
  for (unsigned b = 0; b < kByteValues; ++b) {
    unsigned crc = b << 8;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? (crc << 1 ^ polynomial) & 0xFFFF : (crc << 1) & 0xFFFF;
    t[0][b] = static_cast<uint16_t>(crc);
  }
  for (int k = 1; k < kCrc16Step; ++k)
    for (unsigned b = 0; b < kByteValues; ++b)
      t[k][b] = static_cast<uint16_t>((t[k - 1][b] & 0xFF) << 8 ^ t[0][t[k - 1][b] >> 8]);
  return t;
}

// The register after shifting n bytes through it from crc.
inline unsigned Crc16(const Crc16Tables& t, const uint8_t* p, std::size_t n, unsigned crc) {
  for (; n >= kCrc16Step; n -= kCrc16Step, p += kCrc16Step) {
    const unsigned x = crc ^ (static_cast<unsigned>(p[0]) << 8 | p[1]);
    crc = static_cast<unsigned>(t[7][x >> 8] ^ t[6][x & 0xFF] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^
                                t[1][p[6]] ^ t[0][p[7]]);
  }
  for (; n > 0; --n, ++p) crc = (crc << 8 & 0xFFFF) ^ t[0][(crc >> 8) ^ *p];
  return crc;
}

}  // namespace image
