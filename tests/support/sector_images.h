// Writes a kit::Disk as the sector-level containers real floppies are kept
// in: Teledisk (plain and packed), UDI (plain and zlib tracks), FDI, DSK and
// Extended DSK. The disk first becomes a list of stored tracks, which a test
// may damage (drop or duplicate sectors, fail CRCs, change sizes) before it
// is written. Test code only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disk_builder.h"

namespace kit {

// One sector as a floppy controller found it.
struct StoredSector {
  uint8_t c = 0, h = 0, r = 1, n = 1;  // ID field
  Bytes data;                          // 128 << n bytes unless damaged on purpose
  bool crcError = false;               // the data CRC failed
  bool noData = false;                 // an ID without a data field
};

struct StoredTrack {
  int cylinder = 0;
  int side = 0;
  std::vector<StoredSector> sectors;  // in the order they pass the head
};

struct StoredDisk {
  int cylinders = 0;
  int sides = 0;
  std::vector<StoredTrack> tracks;  // the order Teledisk writes them in; others write by place
  std::size_t rawTrackBytes = 6250;  // UDI tracks are filled up to this length with gap bytes
};

// The disk's logical tracks as physical ones, sectors in interleave n:1
// order, ID H = side when headIsSide (PC tools) else 0 (TR-DOS).
StoredDisk StoreDisk(const Disk& d, int interleave = 1, bool headIsSide = false);
// The track at a place, or null.
StoredTrack* FindTrack(StoredDisk& s, int cylinder, int side);

// ---- Writers ------------------------------------------------------------------
// Teledisk: packed ("td") or plain ("TD"); a comment block when comment is
// not empty. Data blocks use whichever of the three encodings fits.
Bytes Td0(const StoredDisk& s, bool packed, const std::string& comment = "");
// The "td" body packer: LZSS + adaptive Huffman; literals only when !matches.
Bytes Lzh(const Bytes& in, bool matches = true);
uint16_t TelediskCrc(const uint8_t* p, std::size_t n, uint16_t crc = 0);
// UDI: raw MFM tracks (6250 bytes with marks), zlib-packed (F0h) when packed.
Bytes Udi(const StoredDisk& s, bool packed = false, std::size_t extraHeader = 0);
uint32_t UdiCrc(const uint8_t* p, std::size_t n);
// One raw MFM track as the controller sees it, and its mark bitmap.
void MfmTrack(const StoredTrack& t, std::size_t length, Bytes& raw, Bytes& marks);
Bytes Fdi(const StoredDisk& s);
Bytes Dsk(const StoredDisk& s, bool extended);

}  // namespace kit
