// UDI images gone wrong, one case a structural fault: what the reader takes,
// what it says and what it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "container_decode.h"
#include "disk_builder.h"
#include "reader_cases.h"
#include "sector_images.h"

namespace {

using kit::Bytes;
using kit::DataOf;
using kit::Decoded;
using kit::StateOf;
using kit::StoredDisk;

// Bytes 4 to 7 hold the file size without the trailing CRC, byte 8 the version, byte 10 the number
// of sides minus one and bytes 12 to 15 the extended header length.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kRawTrack = 6250;
// A record is a type byte and a 16-bit length, then the raw bytes, then one mark bit per raw byte:
// 3 + 6250 + 782 = 7035.
constexpr std::size_t kRecord = 3 + kRawTrack + (kRawTrack + 7) / 8;
// The offsets below count from the start of a track's raw bytes; each sector spans kSectorSpan
// bytes.
constexpr std::size_t kTrackStart = 146;   // index gap and mark before the first sector
constexpr std::size_t kSectorSpan = 372;   // ID field, gaps, data field
constexpr std::size_t kIdMarkInSector = 15;  // the FEh byte after the sync run
constexpr std::size_t kDataInSector = 60;    // the first data byte

std::size_t RecordAt(int t) { return kHeader + t * kRecord; }
std::size_t RawAt(int t) { return RecordAt(t) + 3; }

// The top byte is cast before shifting by 24, so the shift is not done in signed int.
uint32_t Get32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void Set32(Bytes& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The size field and the CRC made right again after an edit.
void Seal(Bytes& b) {
  b.resize(b.size() - 4);
  Set32(b, 4, static_cast<uint32_t>(b.size()));
  const uint32_t crc = kit::UdiCrc(b.data(), b.size());
  b.resize(b.size() + 4);
  Set32(b, b.size() - 4, crc);
}

std::string Hex8(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

// A track image turned so that sector 2's data field runs over the end of
// the raw bytes and goes on at their start, as on the circular track.
Bytes Turned(const StoredDisk& s) {
  Bytes raw, marks;
  kit::MfmTrack(s.tracks[0], 0, raw, marks);
  // Sector 2's data field starts at 146 + 372 + 60 = 578, so byte 618 is 100 bytes into it.
  const std::size_t turn = raw.size() - (kTrackStart + kSectorSpan + 100);  // 100 bytes into sector 2's field
  std::vector<bool> flags(raw.size());
  // The mark bitmap is unpacked into one flag per byte so it can rotate together with the raw
  // bytes.
  for (std::size_t i = 0; i < raw.size(); ++i) flags[i] = (marks[i / 8] >> (i % 8)) & 1;
  // A right rotation by turn moves raw byte i to (i + turn) mod size, so byte 618 lands at
  // position 0 and the field wraps around.
  std::rotate(raw.begin(), raw.begin() + static_cast<long>(raw.size() - turn), raw.end());
  std::rotate(flags.begin(), flags.begin() + static_cast<long>(flags.size() - turn), flags.end());
  std::fill(marks.begin(), marks.end(), 0);
  for (std::size_t i = 0; i < raw.size(); ++i)
    if (flags[i]) marks[i / 8] |= static_cast<uint8_t>(1 << (i % 8));
  // Only the 16-byte header of a one-track image is kept; the record is added by hand.
  Bytes b = kit::Udi(StoredDisk{1, 1, {}, 0});
  b.resize(kHeader);
  // Record type 0, then the raw length, low byte first.
  b.push_back(0);
  b.push_back(static_cast<uint8_t>(raw.size() & 0xFF));
  b.push_back(static_cast<uint8_t>(raw.size() >> 8));
  b.insert(b.end(), raw.begin(), raw.end());
  b.insert(b.end(), marks.begin(), marks.end());
  b.resize(b.size() + 4);
  Seal(b);
  return b;
}

TEST(UdiReader, StructuralFaults) {
  const StoredDisk small = kit::SmallStoredDisk();
  const Bytes plain = kit::Udi(small);
  // Header, two records and the 4-byte CRC.
  ASSERT_EQ(plain.size(), kHeader + 2 * kRecord + 4);
  // With seal false, the size and CRC are left as edited, so the CRC cases see exactly the flipped
  // bit.
  auto edited = [&](std::function<void(Bytes&)> f, bool seal = true) {
    return [=] {
      Bytes b = plain;
      f(b);
      if (seal) Seal(b);
      return b;
    };
  };
  const auto intact = kit::Intact(small);
  // Written for the two-track disk: track t must be all missing and track 1 - t all good.
  auto trackMissing = [&](int t) {
    return [=](const Decoded& d) {
      for (int r = 1; r <= kit::kSectorsPerTrack; ++r) EXPECT_EQ(StateOf(d, t, r), image::kSectorMissing) << t << "/" << r;
      for (int r = 1; r <= kit::kSectorsPerTrack; ++r) EXPECT_EQ(StateOf(d, 1 - t, r), image::kSectorGood) << (1 - t) << "/" << r;
    };
  };
  // Offset of the stored CRC32 in the unedited image.
  const std::size_t crcAt = plain.size() - 4;
  const std::vector<kit::ReaderCase> cases = {
      {"CRC wrong", edited([](Bytes& b) { b[b.size() - 1] ^= 0x80; }, false), true,
       "(WARN ) ReadUDI: CRC32 of 'disk.img' wrong (stored " + Hex8(Get32(plain, crcAt) ^ 0x80000000u) +
           "h, calculated " + Hex8(Get32(plain, crcAt)) + "h); reading on\n",
       intact},
      {"CRC wrong and a track type unknown", edited([](Bytes& b) { b[RecordAt(1)] = 0x83, b[b.size() - 1] ^= 1; }, false),
       false, ""},
      {"version 1", edited([](Bytes& b) { b[8] = 1; }), false, ""},
      {"three sides", edited([](Bytes& b) { b[10] = 2; }), false, ""},
      {"bytes after the CRC", [&] {
         // One byte is added past the CRC without resealing, so the size field no longer matches
         // the file length.
         Bytes b = plain;
         b.push_back(0);
         return b;
       },
       false, ""},
      {"extended header past the end", edited([](Bytes& b) { Set32(b, 12, 0x10000000); }), false, ""},
      {"description text after the tracks", [&] {
         // The text goes between the last track and the CRC, and byte 11 is set; after resealing
         // it is taken without a word.
         Bytes b = plain;
         b.insert(b.end() - 4, {'h', 'i', 0});
         b[11] = 1;
         Seal(b);
         return b;
       },
       true, "", intact},
      {"cut inside the second track", [&] { return Bytes(plain.begin(), plain.begin() + static_cast<long>(RawAt(1) + 600)); },
       true,
       "(ERROR) ReadUDI: 'disk.img' cut short at byte " + std::to_string(RecordAt(1)) +
           // One line for the track (issue 17; it was a line for each finding).
           ", in track 0 side 1; data up to the cut kept\n" + kit::MissingAndBadLine("ReadUDI", 0, 1, 3, 16, 2),
       [&](const Decoded& d) {
         // Track 1 is cut 600 bytes into its raw bytes, yet the message gives the record's start.
         EXPECT_EQ(StateOf(d, 0, 2), image::kSectorGood);
         EXPECT_EQ(StateOf(d, 1, 1), image::kSectorGood);
         EXPECT_EQ(DataOf(d, 1, 1), small.tracks[1].sectors[0].data);
         // Sector 2's data field begins before the cut: what is there is kept.
         EXPECT_EQ(StateOf(d, 1, 2), image::kSectorBadCrc);
         Bytes part = small.tracks[1].sectors[1].data;
         // Sector 2's data begins at raw offset 578, so 600 - 578 = 22 bytes are kept and the rest
         // become zeros.
         std::fill(part.begin() + (600 - kDataInSector - kTrackStart - kSectorSpan), part.end(), 0);
         EXPECT_EQ(DataOf(d, 1, 2), part);
       }},
      {"cut inside a record header", [&] { return Bytes(plain.begin(), plain.begin() + static_cast<long>(RecordAt(1) + 2)); },
       true,
       "(ERROR) ReadUDI: 'disk.img' cut short at byte " + std::to_string(RecordAt(1)) +
           ", in track 0 side 1; data up to the cut kept\n" + kit::MissingLines("ReadUDI", 0, 1, 1, 16),
       trackMissing(1)},
      {"an FM track", edited([](Bytes& b) { b[RecordAt(0)] = 0x01; }), true,
       "(ERROR) ReadUDI: Track 0 side 0 of 'disk.img': track type 01h not read\n" +
           kit::MissingLines("ReadUDI", 0, 0, 1, 16),
       trackMissing(0)},
      {"a record of unknown length", edited([](Bytes& b) { b[RecordAt(0)] = 0x83; }), true,
       "(ERROR) ReadUDI: Track 0 side 0 of 'disk.img': track type 83h not read\n" +
           kit::MissingLines("ReadUDI", 0, 0, 1, 16) + kit::MissingLines("ReadUDI", 0, 1, 1, 16) +
           kit::DamagedTracksLine("ReadUDI", 2, 32, 0),
       [](const Decoded& d) { EXPECT_EQ(StateOf(d, 1, 1), image::kSectorMissing); }},
      {"an ID CRC wrong", edited([](Bytes& b) { b[RawAt(0) + kTrackStart + kSectorSpan + kIdMarkInSector + 5] ^= 1; }),
       true, kit::MissingLine("ReadUDI", 0, 0, 2),
       [](const Decoded& d) {
         // Sector 2's ID CRC is spoiled, so the sector cannot be found and is missing rather than
         // bad.
         EXPECT_EQ(StateOf(d, 0, 1), image::kSectorGood);
         EXPECT_EQ(StateOf(d, 0, 2), image::kSectorMissing);
       }},
      {"no clock marks flagged", edited([](Bytes& b) {
         // Both mark bitmaps are cleared; the reader still finds every sector without them.
         for (int t = 0; t < 2; ++t) std::fill_n(b.begin() + static_cast<long>(RawAt(t) + kRawTrack), (kRawTrack + 7) / 8, 0);
       }),
       true, "", intact},
      {"a data field over the end of the track", [&] { return Turned(small); }, true, "",
       [&](const Decoded& d) {
         // The data field that wraps past the end of the raw bytes is read as a whole.
         EXPECT_EQ(StateOf(d, 0, 2), image::kSectorGood);
         EXPECT_EQ(DataOf(d, 0, 2), small.tracks[0].sectors[1].data);
       }},
      {"a packed track that does not unpack", [&] {
         Bytes b = kit::Udi(small, true);
         // 20 bytes inside the first track's packed data are spoiled, and then resealed so the
         // file CRC still passes.
         for (int i = 0; i < 20; ++i) b[kHeader + 6 + 10 + i] ^= 0x55;
         Seal(b);
         return b;
       },
       true,
       "(ERROR) ReadUDI: Track 0 side 0 of 'disk.img': packed track does not unpack; not read\n" +
           kit::MissingLines("ReadUDI", 0, 0, 1, 16),
       trackMissing(0)},
      {"the packed variant", [&] {
         Bytes b = plain;
         // Only the signature changes; the resealed image is otherwise valid.
         std::copy_n("udi!", 4, b.begin());
         Seal(b);
         return b;
       },
       true, "(ERROR) ReadUDI: 'disk.img' uses the packed UDI variant, which VEMO does not read\n",
       [](const Decoded& d) { EXPECT_EQ(d.cylinders, 0); }},
  };
  kit::RunReaderCases("UDI", "ReadUDI", cases);
}

}  // namespace
