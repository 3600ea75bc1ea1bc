// UDI images: every track as the raw byte stream the disk controller sees,
// plain or zlib-packed, found sector by sector through the address marks.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "diag/messages.h"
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
// so eight of them split into what the low byte brings (a table) and the
// rest shifted right by eight, sign kept.
constexpr std::array<uint32_t, 256> UdiCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int i = 0; i < 8; ++i) {
      const bool lsb = c & 1;
      c = (c >> 1) | (c & 0x80000000u);
      if (lsb) c ^= kCrc32Polynomial;
    }
    t[b] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kUdiCrcTable = UdiCrcTable();

uint32_t SignedShift8(uint32_t c) { return (c >> 8) | ((c & 0x80000000u) ? 0xFF000000u : 0); }

uint32_t UdiCrc(const uint8_t* p, std::size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  while (n-- > 0) {
    c ^= ~static_cast<uint32_t>(*p++);
    c = kUdiCrcTable[c & 0xFF] ^ SignedShift8(c & 0xFFFFFF00u);
    c ^= 0xFFFFFFFFu;
  }
  return c;
}

// The controller's CRC-16 one byte at a time.
constexpr std::array<uint16_t, 256> Crc16Table() {
  std::array<uint16_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned crc = b << 8;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? (crc << 1 ^ kCrc16Polynomial) & 0xFFFF : (crc << 1) & 0xFFFF;
    t[b] = static_cast<uint16_t>(crc);
  }
  return t;
}
constexpr std::array<uint16_t, 256> kCrc16Table = Crc16Table();

uint16_t Crc16(uint16_t crc, uint8_t b) { return static_cast<uint16_t>(crc << 8 ^ kCrc16Table[(crc >> 8) ^ b]); }

// ---- One raw track ---------------------------------------------------------------
const uint8_t* gRaw = nullptr;    // raw track bytes
std::size_t gLength = 0;          // and their number
bool gCircular = true;            // a whole track: bytes past the end continue at its start
const uint8_t* gMarks = nullptr;  // clock-mark bitmap, or null to accept unmarked syncs

// Raw byte i; false past the end of a track that was cut off.
bool Has(std::size_t i) { return gCircular || i < gLength; }
uint8_t At(std::size_t i) { return Has(i) ? gRaw[i % gLength] : 0; }
bool Marked(std::size_t i) {
  i %= gLength;
  return !gMarks || ((gMarks[i / 8] >> (i % 8)) & 1);
}
// A mark byte behind three sync bytes at position i.
bool MarkAt(std::size_t i, uint8_t mark) {
  if (!Has(i) || At(i) != mark) return false;
  if (!gCircular && i < kSyncBytes) return false;
  for (int k = 1; k <= kSyncBytes; ++k) {
    const std::size_t j = gCircular ? i + gLength - k : i - k;
    if (At(j) != kSync || !Marked(j)) return false;
  }
  return true;
}

uint16_t FieldCrc(std::size_t mark, std::size_t bytes) {
  uint16_t crc = kCrc16Start;
  for (int k = 0; k < kSyncBytes; ++k) crc = Crc16(crc, kSync);
  if (mark + bytes < gLength) {  // the usual case: the field does not wrap
    for (const uint8_t* p = gRaw + mark; p <= gRaw + mark + bytes; ++p) crc = Crc16(crc, *p);
    return crc;
  }
  for (std::size_t k = 0; k <= bytes; ++k) crc = Crc16(crc, At(mark + k));
  return crc;
}

uint16_t StoredCrc(std::size_t at) { return static_cast<uint16_t>(At(at) << 8 | At(at + 1)); }

void ReadSector(std::size_t id) {
  if (!Has(id + kIdFieldBytes + kCrcBytes)) return;  // the ID was cut off
  if (FieldCrc(id, kIdFieldBytes) != StoredCrc(id + 1 + kIdFieldBytes)) return;  // not an ID the controller takes
  const int r = At(id + 3);
  const int n = At(id + 4);
  for (std::size_t d = id + kDataMarkFirst; d <= id + kDataMarkLast && Has(d); ++d) {
    if (MarkAt(d, kIdMark)) break;
    if (!MarkAt(d, kDataMark) && !MarkAt(d, kDeletedMark)) continue;
    const std::size_t bytes = std::size_t{128} << (n & 3);
    for (std::size_t k = 0; k < bytes; ++k) gSector[k] = At(d + 1 + k);
    const bool whole = Has(d + bytes + kCrcBytes);
    const std::size_t available = whole ? bytes : gLength - (d + 1);
    OfferSector(r, n, gSector.data(), available, whole && FieldCrc(d, bytes) == StoredCrc(d + 1 + bytes));
    return;
  }
  OfferSector(r, n, nullptr, 0, false);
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
  for (std::size_t i = 0; i < length; ++i) {
    const void* next = std::memchr(raw + i, kIdMark, length - i);
    if (!next) break;
    i = static_cast<std::size_t>(static_cast<const uint8_t*>(next) - raw);
    if (MarkAt(i, kIdMark)) ReadSector(i);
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
  StartStored("UDI", name, cylinders, sides);
  const std::size_t end = DataEnd(data, size);
  if (end == size - kCrcSize && !CrcGood(data, size))
    SayChecksum("CRC32", 8, Dword(data + end), UdiCrc(data, end));
  std::size_t at = FirstTrack(data);
  for (int t = 0; t < cylinders * sides; ++t) {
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
    if (data[at] == kMfm) {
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
