// Small images that ask a reader for much work: the worst cases of the
// sector-level readers, for the tests and the benchmark. Test code only.
#pragma once
#include <cstddef>

#include "disk_builder.h"

namespace kit {

// A Teledisk image of tracks of 254 sectors, each declared 128 << sizeCode
// bytes and stored as one repeated byte pair (13 bytes a sector), with IDs
// r = 1..254; tracks are added until the image holds about bytes bytes.
// Plain ("TD") or packed ("td").
Bytes Td0Bomb(int sizeCode, std::size_t bytes, bool packed);
// A UDI image of cylinders cylinders on two sides whose zlib-packed raw tracks
// of 65535 bytes repeat one 14-byte pattern: an ID field with a good CRC, then
// a data mark, so that every ID's data field holds the next dozens of IDs.
// IDs are C = cylinder, H = side, R = 1..16 in turn, N = sizeCode.
Bytes UdiBomb(int cylinders, int sizeCode);

}  // namespace kit
