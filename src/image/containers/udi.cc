// UDI images: every track as the raw byte stream the disk controller sees,
// plain or zlib-packed, found sector by sector through the address marks.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "diag/messages.h"
#include "image/containers/crc16.h"
#include "image/containers/formats.h"
#include "image/containers/stored_track.h"

namespace image {
namespace {

constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kCrcSize = 4;
constexpr int kCrcOffsetField = 4;
constexpr int kVersionByte = 8;
constexpr int kCylindersByte = 9;
constexpr int kSidesByte = 10;
constexpr int kExtraHeaderField = 12;
constexpr std::size_t kRecordHeader = 3;        // type, raw length
constexpr std::size_t kPackedHeader = 6;        // F0h, packed length - 1, type, raw length
constexpr uint8_t kMfm = 0x00;
constexpr uint8_t kFm = 0x01;
constexpr uint8_t kMixed = 0x02;      // an FM map follows the clock map
constexpr uint8_t kWeakMfm = 0x80;    // 80h..82h: the same with a weak-byte map appended
constexpr uint8_t kWeakFm = 0x81;
constexpr uint8_t kWeakMixed = 0x82;
constexpr uint8_t kPacked = 0xF0;
constexpr uint32_t kCrc32Polynomial = 0xEDB88320;
constexpr std::size_t kMaxTrack = 0xFFFF;
constexpr std::size_t kMaxClockMap = (kMaxTrack + 7) / 8;
// Address marks.
constexpr uint8_t kSync = 0xA1;
constexpr uint8_t kIdMark = 0xFE;
constexpr uint8_t kDataMark = 0xFB;
constexpr uint8_t kDeletedMark = 0xF8;
constexpr int kSyncBytes = 3;
constexpr int kIdFieldBytes = 4;                // C H R N
constexpr int kCrcBytes = 2;
constexpr int kDataMarkFirst = 10;              // where after the ID mark a data mark may lie
constexpr int kDataMarkLast = 60;
constexpr uint16_t kCrc16Polynomial = 0x1021;
constexpr uint16_t kCrc16Start = 0xFFFF;
constexpr std::size_t kMaxSectorBytes = 128 << 3;  // the controller uses N & 3

enum class Walked { kFits, kCut, kBad };

std::array<uint8_t, kMaxTrack + kMaxClockMap> gUnpacked;  // one packed track, unpacked
std::array<uint8_t, kMaxSectorBytes> gSector;
std::array<char, 64> gText;

// The UDI CRC shifts right keeping the sign bit. Each step is still linear,
// so the eight steps of a byte split into what the low byte brings (a table)
// and the rest shifted right by eight, sign kept: L(x) = T[x & FFh] ^ S8(x).
// With d = register ^ FFFFFFFFh every byte b makes d = L(d ^ b), and eight
// bytes at once make d = L^8(d ^ b0 | b1 << 8 | b2 << 16) ^ L^5(b3) ^ ... ^
// L(b7): L^k of a byte in the low place is table k, and L^8 of the top byte
// (where the sign comes in) table 0.
constexpr int kSlice = 8;
using UdiCrcTables = std::array<std::array<uint32_t, 256>, kSlice + 1>;

constexpr uint32_t SignedShift8(uint32_t c) { return (c >> 8) | ((c & 0x80000000u) ? 0xFF000000u : 0); }

constexpr UdiCrcTables MakeUdiCrcTables() {
  UdiCrcTables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int i = 0; i < 8; ++i) {
      const bool lsb = c & 1;
      c = (c >> 1) | (c & 0x80000000u);
      if (lsb) c ^= kCrc32Polynomial;
    }
    t[1][b] = c;
  }
  for (int k = 2; k <= kSlice; ++k)
    for (uint32_t b = 0; b < 256; ++b) {
      const uint32_t x = t[k - 1][b];
      t[k][b] = t[1][x & 0xFF] ^ SignedShift8(x & 0xFFFFFF00u);
    }
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t x = b << 24;
    for (int k = 0; k < kSlice; ++k) x = t[1][x & 0xFF] ^ SignedShift8(x & 0xFFFFFF00u);
    t[0][b] = x;
  }
  return t;
}
constexpr UdiCrcTables kUdiCrc = MakeUdiCrcTables();

uint32_t UdiCrc(const uint8_t* p, std::size_t n) {
  uint32_t d = 0;
  for (; n >= kSlice; n -= kSlice, p += kSlice) {
    const uint32_t x = d ^ (p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16);
    d = kUdiCrc[8][x & 0xFF] ^ kUdiCrc[7][x >> 8 & 0xFF] ^ kUdiCrc[6][x >> 16 & 0xFF] ^ kUdiCrc[0][x >> 24] ^
        kUdiCrc[5][p[3]] ^ kUdiCrc[4][p[4]] ^ kUdiCrc[3][p[5]] ^ kUdiCrc[2][p[6]] ^ kUdiCrc[1][p[7]];
  }
  for (; n > 0; --n, ++p) {
    const uint32_t x = d ^ *p;
    d = kUdiCrc[1][x & 0xFF] ^ SignedShift8(x & 0xFFFFFF00u);
  }
  return d ^ 0xFFFFFFFFu;
}

constexpr Crc16Tables kCrc16Tables = MakeCrc16Tables(kCrc16Polynomial);
// The sync bytes every mark's CRC begins with.
constexpr uint8_t kSyncRun[kSyncBytes] = {kSync, kSync, kSync};
const unsigned kCrc16AfterSync = Crc16(kCrc16Tables, kSyncRun, kSyncBytes, kCrc16Start);

// ---- One raw track ---------------------------------------------------------------
const uint8_t* gRaw = nullptr;    // raw track bytes
std::size_t gLength = 0;          // and their number
bool gCircular = true;            // a whole track: bytes past the end continue at its start
const uint8_t* gMarks = nullptr;  // clock-mark bitmap, or null to accept unmarked syncs

// Raw byte i; false past the end of a track that was cut off.
bool Has(std::size_t i) { return gCircular || i < gLength; }
// The place of raw byte i on the circular track (a division only past the end).
std::size_t Wrapped(std::size_t i) { return i < gLength ? i : i % gLength; }
uint8_t At(std::size_t i) { return Has(i) ? gRaw[Wrapped(i)] : 0; }
bool Marked(std::size_t i) {
  i = Wrapped(i);
  return !gMarks || ((gMarks[i / 8] >> (i % 8)) & 1);
}
// A mark byte behind three sync bytes at position i.
bool MarkAt(std::size_t i, uint8_t mark) {
  if (!Has(i) || At(i) != mark) return false;
  if (!gCircular && i < kSyncBytes) return false;
  for (int k = 1; k <= kSyncBytes; ++k) {
    const std::size_t j = i >= static_cast<std::size_t>(k) ? i - k : i + gLength - k;  // before the start: from the end
    if (At(j) != kSync || !Marked(j)) return false;
  }
  return true;
}

uint16_t FieldCrc(std::size_t mark, std::size_t bytes) {
  if (mark + bytes < gLength)  // the usual case: the field does not wrap
    return static_cast<uint16_t>(Crc16(kCrc16Tables, gRaw + mark, bytes + 1, kCrc16AfterSync));
  unsigned crc = kCrc16AfterSync;
  for (std::size_t k = 0; k <= bytes; ++k) {
    const uint8_t b = At(mark + k);
    crc = Crc16(kCrc16Tables, &b, 1, crc);
  }
  return static_cast<uint16_t>(crc);
}

uint16_t StoredCrc(std::size_t at) { return static_cast<uint16_t>(At(at) << 8 | At(at + 1)); }

// Copies n raw bytes from position from: a whole track continues at its
// start, a cut one gives zeros past its end.
void CopyRaw(std::size_t from, std::size_t n, uint8_t* out) {
  while (n > 0 && gCircular) {
    const std::size_t at = from % gLength;
    const std::size_t chunk = std::min(n, gLength - at);
    std::memcpy(out, gRaw + at, chunk);
    out += chunk;
    from += chunk;
    n -= chunk;
  }
  if (n == 0) return;
  const std::size_t have = std::min(n, Left(gLength, from));
  std::memcpy(out, gRaw + from, have);
  std::memset(out + have, 0, n - have);
}

// Reads the sector whose ID mark lies at id; returns where the search for
// the next ID goes on: behind the data field the controller read, behind a
// good ID without one, or at the next byte after an ID it does not take.
std::size_t ReadSector(std::size_t id) {
  if (!Has(id + kIdFieldBytes + kCrcBytes)) return id + 1;  // the ID was cut off
  if (FieldCrc(id, kIdFieldBytes) != StoredCrc(id + 1 + kIdFieldBytes)) return id + 1;  // not an ID the controller takes
  const int r = At(id + 3);
  const int n = At(id + 4);
  for (std::size_t d = id + kDataMarkFirst; d <= id + kDataMarkLast && Has(d); ++d) {
    const uint8_t b = At(d);
    if (b != kIdMark && b != kDataMark && b != kDeletedMark) continue;  // no mark byte: no mark
    if (MarkAt(d, kIdMark)) break;
    if (!MarkAt(d, kDataMark) && !MarkAt(d, kDeletedMark)) continue;
    const std::size_t bytes = std::size_t{128} << (n & 3);
    const std::size_t next = d + 1 + bytes + kCrcBytes;
    // Only a sector that can change the decoded disk is copied and checked;
    // the others are counted (those the TR-DOS view cannot use) or dropped
    // (a place that already holds a good copy, or beyond the kept cylinders).
    if (!SectorWanted(r, n)) {
      if (!TrDosSector(r, n)) OfferSector(r, n, nullptr, 0, false);
      return next;
    }
    CopyRaw(d + 1, bytes, gSector.data());
    const bool whole = Has(d + bytes + kCrcBytes);
    const std::size_t available = whole ? bytes : gLength - (d + 1);
    OfferSector(r, n, gSector.data(), available, whole && FieldCrc(d, bytes) == StoredCrc(d + 1 + bytes));
    return next;
  }
  OfferSector(r, n, nullptr, 0, false);
  return id + 1 + kIdFieldBytes + kCrcBytes;
}

// Offers the sectors of a raw track; a cut track (circular unset) is read
// up to its end only.
void ReadTrack(const uint8_t* raw, std::size_t length, const uint8_t* marks, bool circular = true) {
  gRaw = raw;
  gLength = length;
  gMarks = marks;
  gCircular = circular;
  // Writers that flag no mark byte at all leave the syncs to be taken as they are.
  if (gMarks && std::all_of(marks, marks + (length + 7) / 8, [](uint8_t b) { return b == 0; })) gMarks = nullptr;
  if (length == 0) return;
  std::size_t i = 0;
  while (i < length) {
    const void* next = std::memchr(raw + i, kIdMark, length - i);
    if (!next) break;
    i = static_cast<std::size_t>(static_cast<const uint8_t*>(next) - raw);
    i = MarkAt(i, kIdMark) ? ReadSector(i) : i + 1;
  }
}

// ---- The file ----------------------------------------------------------------------
std::size_t DataEnd(const uint8_t* data, std::size_t size) {
  return std::min<std::size_t>(Dword(data + kCrcOffsetField), size);
}
std::size_t FirstTrack(const uint8_t* data) { return kHeaderSize + Dword(data + kExtraHeaderField); }

// Length of the track record at data[at], or 0 when its header is cut or its
// type has no known length.
std::size_t RecordLength(const uint8_t* data, std::size_t end, std::size_t at) {
  if (Left(end, at) < kRecordHeader) return 0;
  const uint8_t type = data[at];
  const std::size_t length = Word(data + at + 1);
  if (type == kPacked) return Left(end, at) < kPackedHeader ? 0 : kPackedHeader + length + 1;
  const std::size_t map = (length + 7) / 8;
  const std::size_t plain = kRecordHeader + length + map;
  if (type == kMfm || type == kFm) return plain;
  if (type == kMixed || type == kWeakMfm || type == kWeakFm) return plain + map;
  if (type == kWeakMixed) return plain + 2 * map;
  return 0;
}

// Walks the declared tracks: do they fit before the CRC, run into the end of a
// cut file, or make no sense?
Walked Walk(const uint8_t* data, std::size_t size) {
  const std::size_t end = DataEnd(data, size);
  const bool cut = end < Dword(data + kCrcOffsetField);
  const int tracks = (data[kCylindersByte] + 1) * (data[kSidesByte] + 1);
  std::size_t at = FirstTrack(data);
  for (int t = 0; t < tracks; ++t) {
    if (Left(end, at) < kPackedHeader && (Left(end, at) < kRecordHeader || data[at] == kPacked))
      return cut ? Walked::kCut : Walked::kBad;
    const std::size_t length = RecordLength(data, end, at);
    if (length == 0) return Walked::kBad;
    at += length;
  }
  if (at <= end) return Walked::kFits;
  return cut ? Walked::kCut : Walked::kBad;
}

bool Header(const uint8_t* data, std::size_t size) {
  return size >= kHeaderSize + kCrcSize && data[kVersionByte] == 0 && data[kSidesByte] <= 1 &&
         (std::memcmp(data, "UDI!", 4) == 0 || std::memcmp(data, "udi!", 4) == 0);
}

bool CrcGood(const uint8_t* data, std::size_t size) {
  const std::size_t end = Dword(data + kCrcOffsetField);
  return end == size - kCrcSize && UdiCrc(data, end) == Dword(data + end);
}

void SayTrackType(int cylinder, int side, uint8_t type) {
  std::snprintf(gText.data(), gText.size(), "track type %02Xh not read", type);
  SayTrack(diag::kError, cylinder, side, gText.data());
}

// A packed record: the raw track and its mark bitmap, deflated.
void ReadPacked(const uint8_t* record, std::size_t length, int cylinder, int side) {
  if (record[3] != kMfm) return SayTrackType(cylinder, side, record[3]);
  const std::size_t raw = Word(record + 4);
  uLongf unpacked = static_cast<uLongf>(gUnpacked.size());
  const int z = uncompress(gUnpacked.data(), &unpacked, record + kPackedHeader, static_cast<uLong>(length - kPackedHeader));
  if (z != Z_OK || unpacked < raw) return SayTrack(diag::kError, cylinder, side, "packed track does not unpack; not read");
  const bool marks = unpacked >= raw + (raw + 7) / 8;
  ReadTrack(gUnpacked.data(), raw, marks ? gUnpacked.data() + raw : nullptr);
}

}  // namespace

bool ProbeUdi(const uint8_t* data, std::size_t size, const char*) {
  if (!Header(data, size) || Left(size, FirstTrack(data)) < kCrcSize) return false;
  if (data[0] == 'u') return CrcGood(data, size);
  if (Dword(data + kCrcOffsetField) == size - kCrcSize) return Walk(data, size) == Walked::kFits || CrcGood(data, size);
  // A cut image: the declared size runs past the file, the tracks up to the cut agree.
  return Dword(data + kCrcOffsetField) > size - kCrcSize && Walk(data, size) == Walked::kCut;
}

void DecodeUdi(const uint8_t* data, std::size_t size, const char* name) {
  const int cylinders = data[kCylindersByte] + 1;
  const int sides = data[kSidesByte] + 1;
  if (data[0] == 'u') {
    StartStored("UDI", name, 0, sides);
    SayUnsupported("the packed UDI variant");
    return;
  }
  // Only the records of the tracks the command reads are built (every record
  // can be found without unpacking those before it).
  StartStored("UDI", name, cylinders, sides);
  BuildWantedOnly();
  const int tracks = WantedTracksEnd(cylinders, sides);
  const std::size_t end = DataEnd(data, size);
  if (end == size - kCrcSize && !CrcGood(data, size))
    SayChecksum("CRC32", 8, Dword(data + end), UdiCrc(data, end));
  std::size_t at = FirstTrack(data);
  for (int t = 0; t < tracks; ++t) {
    const int cylinder = t / sides;
    const int side = t % sides;
    const bool headerCut = Left(end, at) < kRecordHeader || (data[at] == kPacked && Left(end, at) < kPackedHeader);
    const std::size_t length = headerCut ? 0 : RecordLength(data, end, at);
    if (!headerCut && length == 0) {
      SayTrackType(cylinder, side, data[at]);
      break;  // the length of an unknown record is unknown too
    }
    if (headerCut || Left(end, at) < length) {
      std::snprintf(gText.data(), gText.size(), "track %d side %d", cylinder, side);
      SayCut(at, gText.data());
      // What the cut record still holds of a plain track is read.
      if (!headerCut && data[at] == kMfm) {
        BeginTrack(cylinder, side);
        const std::size_t raw = std::min<std::size_t>(Word(data + at + 1), Left(end, at + kRecordHeader));
        ReadTrack(data + at + kRecordHeader, raw, nullptr, false);
        EndTrack();
      }
      break;
    }
    if (!WantedTrack(cylinder, side)) {
      // Not read by the command: its record is only stepped over.
    } else if (cylinder >= StoredCylinders) {
      // Beyond the cylinders kept (reported once): nothing of it could be kept.
      if (data[at] == kPacked && data[at + 3] != kMfm) SayTrackType(cylinder, side, data[at + 3]);
      else if (data[at] != kMfm && data[at] != kPacked) SayTrackType(cylinder, side, data[at]);
    } else if (data[at] == kMfm) {
      BeginTrack(cylinder, side);
      const std::size_t raw = Word(data + at + 1);
      ReadTrack(data + at + kRecordHeader, raw, data + at + kRecordHeader + raw);
      EndTrack();
    } else if (data[at] == kPacked) {
      BeginTrack(cylinder, side);
      ReadPacked(data + at, length, cylinder, side);
      EndTrack();
    } else {
      SayTrackType(cylinder, side, data[at]);
    }
    at += length;
  }
  FinishStored();
}

}  // namespace image
