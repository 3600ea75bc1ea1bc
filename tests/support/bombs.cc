/*
 * Builds two kinds of oversized disk images for tests. Td0Bomb fills a two-sided StoredDisk with
 * tracks of 254 sectors, each 128 << sizeCode bytes of E5h, and adds tracks until the estimated
 * size passes the requested byte count before handing it to Td0. UdiBomb writes a UDI image byte
 * by byte. Its header's size field is patched once all tracks are in. Each cylinder and side gets
 * a 65535-byte raw track of repeated ID fields with their CRCs, compressed with zlib. The image
 * ends with the CRC from UdiCrc over everything before it.
 */
#include "bombs.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "sector_images.h"

namespace kit {
namespace {

constexpr int kBombSectors = 254;
constexpr std::size_t kTd0SectorBytes = 13;  // header 6, length 2, method and one pair 5
// Raw bytes per UDI track, the largest length Put16 can hold.
constexpr std::size_t kRawTrack = 0xFFFF;
constexpr int kIdSectors = 16;

void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// The controller's CRC-16 (CCITT, from FFFFh) over the bytes.
unsigned Ccitt(const Bytes& b) {
  unsigned crc = 0xFFFF;
  for (uint8_t v : b) {
    crc ^= static_cast<unsigned>(v) << 8;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? (crc << 1 ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
  }
  return crc;
}

}  // namespace

Bytes Td0Bomb(int sizeCode, std::size_t bytes, bool packed) {
  StoredDisk s;
  s.sides = 2;
  const std::size_t perTrack = kBombSectors * kTd0SectorBytes + 4;
  // perTrack = 254 × 13 + 4 = 3306; for bytes = 10000 this gives 10000 / 3306 + 1 = 4 tracks, and
  // never fewer than one.
  const std::size_t tracks = bytes / perTrack + 1;
  for (std::size_t t = 0; t < tracks; ++t) {
    StoredTrack track;
    track.cylinder = static_cast<int>(t / 2 % 80);
    track.side = static_cast<int>(t % 2);
    for (int r = 1; r <= kBombSectors; ++r) {
      StoredSector sec;
      sec.c = static_cast<uint8_t>(track.cylinder);
      sec.h = static_cast<uint8_t>(track.side);
      sec.r = static_cast<uint8_t>(r);
      sec.n = static_cast<uint8_t>(sizeCode);
      sec.data.assign(std::size_t{128} << sizeCode, 0xE5);
      track.sectors.push_back(sec);
    }
    s.tracks.push_back(track);
  }
  // Cylinders count the tracks in pairs plus one, capped at 80: 4 tracks gives 3.
  s.cylinders = static_cast<int>(std::min<std::size_t>(tracks / 2 + 1, 80));
  return Td0(s, packed);
}

Bytes UdiBomb(int cylinders, int sizeCode) {
  Bytes b = {'U', 'D', 'I', '!'};
  Put32(b, 0);
  b.insert(b.end(), {0, static_cast<uint8_t>(cylinders - 1), 1, 0});
  Put32(b, 0);
  for (int c = 0; c < cylinders; ++c)
    for (int h = 0; h < 2; ++h) {
      Bytes raw;
      // Adds 14-byte ID blocks while one more fits: 4681 blocks fill 65534 bytes, leaving one 4Eh
      // byte of padding.
      for (int k = 0; raw.size() + 14 <= kRawTrack; ++k) {
        Bytes id = {0xA1, 0xA1, 0xA1, 0xFE, static_cast<uint8_t>(c), static_cast<uint8_t>(h),
                    static_cast<uint8_t>(k % kIdSectors + 1), static_cast<uint8_t>(sizeCode)};
        const unsigned crc = Ccitt(id);
        id.push_back(static_cast<uint8_t>(crc >> 8));
        id.push_back(static_cast<uint8_t>(crc & 0xFF));
        id.insert(id.end(), {0xA1, 0xA1, 0xA1, 0xFB});
        raw.insert(raw.end(), id.begin(), id.end());
      }
      raw.resize(kRawTrack, 0x4E);
      Bytes plain = raw;
      plain.resize(raw.size() + (raw.size() + 7) / 8, 0);  // no mark flagged: the syncs count as they are
      uLongf n = compressBound(static_cast<uLong>(plain.size()));
      Bytes z(n);
      if (compress2(z.data(), &n, plain.data(), static_cast<uLong>(plain.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib");
      z.resize(n);
      b.push_back(0xF0);
      Put16(b, static_cast<unsigned>(z.size() - 1));
      b.push_back(0);
      Put16(b, static_cast<unsigned>(raw.size()));
      b.insert(b.end(), z.begin(), z.end());
    }
  const uint32_t end = static_cast<uint32_t>(b.size());
  b[4] = static_cast<uint8_t>(end & 0xFF);
  b[5] = static_cast<uint8_t>(end >> 8 & 0xFF);
  b[6] = static_cast<uint8_t>(end >> 16 & 0xFF);
  b[7] = static_cast<uint8_t>(end >> 24);
  Put32(b, UdiCrc(b.data(), b.size()));
  return b;
}

}  // namespace kit
