// Teledisk images gone wrong, one case a structural fault: what the reader
// takes, what it says and what it keeps. Also the LZHUF unpacker on streams
// long enough to rebuild its tree, and against dsktrans's Teledisk writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "container_decode.h"
#include "disk_builder.h"
#include "image/containers/lzhuf.h"
#include "reader_cases.h"
#include "run_vemo.h"
#include "sector_images.h"

namespace {

using kit::Bytes;
using kit::DataOf;
using kit::Decoded;
using kit::StateOf;
using kit::StoredDisk;

// Bytes 10 and 11 of the header hold its CRC, low byte first, and byte 2 is the volume number. In
// these tests the tracks follow the header directly.
constexpr std::size_t kHeader = 12;
// Track header: byte 1 is the cylinder and byte 3 is the low byte of the CRC over bytes 0 to 2.
constexpr std::size_t kTrackHeader = 4;
// The sector header's CRC byte sits at offset 5, which the bad-sector-CRC case flips.
constexpr std::size_t kSectorHeader = 6;
// This layout only holds because the small disk's sectors don't compress, so each one is a raw
// block of method 0.
constexpr std::size_t kRawBlock = 2 + 1 + kit::kSectorSize;  // length, method 0, the bytes
constexpr std::size_t kSector = kSectorHeader + kRawBlock;
// Track size, with every sector the same raw size; the size assertion in StructuralFaults checks
// this sum against a real image.
constexpr std::size_t kTrack = kTrackHeader + kit::kSectorsPerTrack * kSector;

// Storage order alternates sides, so track 1 is cylinder 0 side 1, which the messages call "track
// 0 side 1".
std::size_t TrackAt(int t) { return kHeader + t * kTrack; }
// Sector index s here starts at 0, while StateOf and DataOf take sector numbers starting at 1, so
// SectorAt(1, 0) is sector 1 of track 1.
std::size_t SectorAt(int t, int s) { return TrackAt(t) + kTrackHeader + s * kSector; }

// Puts the CRC over the first ten bytes back after a deliberate header edit, so the edit is the
// only fault the reader sees.
void FixHeaderCrc(Bytes& b) {
  const uint16_t crc = kit::TelediskCrc(b.data(), 10);
  b[10] = static_cast<uint8_t>(crc & 0xFF);
  b[11] = static_cast<uint8_t>(crc >> 8);
}
// Only the low byte of the track header CRC is stored, so only that byte is rewritten.
void FixTrackCrc(Bytes& b, std::size_t at) { b[at + 3] = static_cast<uint8_t>(kit::TelediskCrc(&b[at], 3) & 0xFF); }

// Uppercase and zero-padded as in the reader's messages, e.g. Hex(0x3A, 4) gives "003A".
std::string Hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

TEST(Td0Reader, StructuralFaults) {
  // Its sectors' data does not compress, so every sector is a raw block at a known place.
  const StoredDisk small = kit::SmallStoredDisk();
  const Bytes plain = kit::Td0(small, false);
  const Bytes packed = kit::Td0(small, true);
  // Header, two tracks and one trailing byte, the end marker; TrackAt and SectorAt depend on this
  // size.
  ASSERT_EQ(plain.size(), kHeader + 2 * kTrack + 1);
  auto edited = [&](const std::function<void(Bytes&)>& f) { return kit::Edited(plain, f); };
  auto cutAt = [&](std::size_t n) { return kit::CutAt(plain, n); };
  const auto intact = kit::Intact(small);
  // The cut is reported at plain.size() - 1, where the missing end marker would start.
  const std::string cutAtEnd = "(ERROR) ReadTD0: 'disk.img' cut short at byte " + std::to_string(plain.size() - 1) +
                               ", in the track list; data up to the cut kept\n";
  const std::vector<kit::ReaderCase> cases = {
      {"header CRC wrong", edited([](Bytes& b) { b[10] ^= 1; }), false, ""},
      {"header CRC wrong under a Teledisk name", edited([](Bytes& b) { b[10] ^= 1; }), true,
       "(WARN ) ReadTD0: Header CRC of 'disk.td0' wrong (stored " + Hex((plain[11] << 8 | plain[10]) ^ 1, 4) +
           "h, calculated " + Hex(plain[11] << 8 | plain[10], 4) + "h); reading on\n",
       intact, "disk.td0"},
      {"packed, header CRC wrong under a Teledisk name", [&] {
         // The packed image has its own header CRC, so the expected message is built from packed's
         // bytes rather than plain's.
         Bytes b = packed;
         // Flipping the top bit of byte 11 makes the stored CRC differ from the calculated one by
         // 8000h.
         b[11] ^= 0x80;
         return b;
       },
       true,
       "(WARN ) ReadTD0: Header CRC of 'DISK.TD0' wrong (stored " + Hex((packed[11] << 8 | packed[10]) ^ 0x8000, 4) +
           "h, calculated " + Hex(packed[11] << 8 | packed[10], 4) + "h); reading on\n",
       intact, "DISK.TD0"},
      {"header and first track header CRCs wrong under a Teledisk name",
       edited([](Bytes& b) { b[10] ^= 1, b[TrackAt(0) + 3] ^= 0x5A; }), false, "", nullptr, "disk.td0"},
      {"second volume of a set", edited([](Bytes& b) { b[2] = 1, FixHeaderCrc(b); }), false, ""},
      {"first track header CRC wrong", edited([](Bytes& b) { b[TrackAt(0) + 3] ^= 0x5A; }), false, ""},
      {"a later track header CRC wrong",
       edited([](Bytes& b) { b[TrackAt(1) + 3] ^= 0x5A; }), true,
       "(WARN ) ReadTD0: Header CRC of track 0 side 1 of 'disk.img' wrong (stored " +
           Hex(plain[TrackAt(1) + 3] ^ 0x5A, 2) + "h, calculated " + Hex(plain[TrackAt(1) + 3], 2) + "h); reading on\n",
       intact},
      {"a track header CRC stored as zero", edited([](Bytes& b) { b[TrackAt(1) + 3] = 0; }), true, "", intact},
      {"a sector's CRC byte wrong", edited([](Bytes& b) { b[SectorAt(1, 0) + 5] ^= 1; }), true,
       kit::BadCrcLine("ReadTD0", 0, 1, 1),
       [&](const Decoded& d) {
         // The sector's CRC byte is wrong but its data block is intact, so the bytes are kept
         // while the state says bad CRC.
         EXPECT_EQ(StateOf(d, 1, 1), image::kSectorBadCrc);
         EXPECT_EQ(DataOf(d, 1, 1), small.tracks[1].sectors[0].data);
       }},
      {"unknown data encoding", edited([](Bytes& b) { b[SectorAt(0, 1) + kSectorHeader + 2] = 3; }), true,
       // One line for the track (issue 17; it was a line for each finding).
       kit::BadAndNotedLine("ReadTD0", 0, 0, 2, "data block badly encoded"),
       [&](const Decoded& d) {
         // Byte 2 of the data block, after the two length bytes, is the method; method 3 is
         // unknown, so sector 2 of track 0 is marked bad.
         EXPECT_EQ(StateOf(d, 0, 2), image::kSectorBadCrc);
         // Because the block length is still readable, the reader can skip the bad block and go on
         // reading the next sector and track.
         EXPECT_EQ(StateOf(d, 1, 1), image::kSectorGood);  // the block length still leads to the next sector
       }},
      {"a run-length block running past the data block",
       edited([](Bytes& b) {
         // Points at the method byte; the run-length pair follows it.
         uint8_t* block = &b[SectorAt(0, 0) + kSectorHeader + 2];
         block[0] = 2;  // run-length blocks: 255 literal bytes where only 254 follow
         block[1] = 0;
         block[2] = 255;
       }),
       true,
       kit::BadAndNotedLine("ReadTD0", 0, 0, 1, "data block badly encoded"),
       [&](const Decoded& d) {
         // Only the overrunning sector is marked bad, and sector 2 after it still reads.
         EXPECT_EQ(StateOf(d, 0, 1), image::kSectorBadCrc);
         EXPECT_EQ(StateOf(d, 0, 2), image::kSectorGood);
       }},
      {"no end marker", cutAt(plain.size() - 1), true, cutAtEnd, intact},
      {"cut inside a sector's data", cutAt(SectorAt(1, 1) + kSectorHeader + 100), true,
       "(ERROR) ReadTD0: 'disk.img' cut short at byte " + std::to_string(SectorAt(1, 1) + kSectorHeader) +
           ", in track 0 side 1; data up to the cut kept\n" + kit::MissingAndBadLine("ReadTD0", 0, 1, 3, 16, 2),
       [&](const Decoded& d) {
         // The cut is 100 bytes into sector 2's block; 3 of those are the length and method, so 97
         // data bytes survive.
         EXPECT_EQ(StateOf(d, 1, 1), image::kSectorGood);
         EXPECT_EQ(StateOf(d, 1, 2), image::kSectorBadCrc);
         // Expected data: the first 97 bytes are kept and the rest become zeros.
         Bytes part = small.tracks[1].sectors[1].data;
         std::fill(part.begin() + 100 - 3, part.end(), 0);
         EXPECT_EQ(DataOf(d, 1, 2), part);
       }},
      {"cut inside a sector header", cutAt(SectorAt(1, 1) + 3), true,
       "(ERROR) ReadTD0: 'disk.img' cut short at byte " + std::to_string(SectorAt(1, 1)) +
           ", in track 0 side 1; data up to the cut kept\n" + kit::MissingLines("ReadTD0", 0, 1, 2, 16),
       [&](const Decoded& d) { EXPECT_EQ(StateOf(d, 1, 2), image::kSectorMissing); }},
      {"cut inside a track header", cutAt(TrackAt(1) + 2), true,
       "(ERROR) ReadTD0: 'disk.img' cut short at byte " + std::to_string(TrackAt(1)) +
           ", in the track list; data up to the cut kept\n" + kit::MissingLines("ReadTD0", 0, 1, 1, 16),
       [&](const Decoded& d) {
         // The cut falls in track 1's header, yet the disk stays two-sided, with side 1's sectors
         // missing.
         EXPECT_EQ(d.sides, 2);
         EXPECT_EQ(StateOf(d, 0, 2), image::kSectorGood);
         EXPECT_EQ(StateOf(d, 1, 1), image::kSectorMissing);
       }},
      {"a cylinder past the largest disk",
       edited([](Bytes& b) { b[TrackAt(1) + 1] = 200, FixTrackCrc(b, TrackAt(1)); }), true,
       "(WARN ) ReadTD0: 'disk.img' has 201 cylinders; only the first 128 read\n" +
           kit::MissingLines("ReadTD0", 0, 1, 1, 16),  // the side-1 track went to cylinder 200
       [&](const Decoded& d) {
         // The stray track says cylinder 200, which is past the limit of 128, so it is dropped;
         // only cylinder 0 remains.
         EXPECT_EQ(d.cylinders, 1);  // no cylinders invented up to the stray one
         EXPECT_EQ(StateOf(d, 0, 1), image::kSectorGood);
       }},
      {"comment CRC wrong", [&] {
         // With a comment, a block goes straight after the header; its first two bytes are the
         // comment CRC, low byte first, and XOR with FFh spoils that low byte.
         Bytes b = kit::Td0(small, false, "note");
         b[kHeader] ^= 0xFF;
         return b;
       },
       true, "(WARN ) ReadTD0: Comment CRC of 'disk.img' wrong (stored " +
                 Hex(kit::TelediskCrc(&kit::Td0(small, false, "note")[kHeader + 2], 8 + 4) ^ 0xFF, 4) +
                 "h, calculated " + Hex(kit::TelediskCrc(&kit::Td0(small, false, "note")[kHeader + 2], 8 + 4), 4) +
                 "h); reading on\n",
       intact},
      {"comment cut", [&] {
         // The comment block has 10 header bytes, so keeping 15 bytes leaves 5 bytes of text; the
         // cut is reported at byte 12 + 15 = 27.
         Bytes b = kit::Td0(small, false, "a comment of some length");
         b.resize(kHeader + 15);
         return b;
       },
       true, "(ERROR) ReadTD0: 'disk.img' cut short at byte 27, in the comment; data up to the cut kept\n",
       [](const Decoded& d) { EXPECT_EQ(d.cylinders, 0); }},
      {"packed with an older compression", [&] {
         // The header still says the image is packed and has a valid CRC, but everything after it
         // is replaced by a pattern that does not unpack; the reader reports an older compression.
         Bytes b = kit::Td0(small, true);
         for (std::size_t i = kHeader; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37);
         return b;
       },
       true, "(ERROR) ReadTD0: 'disk.img' uses an older Teledisk compression, which VEMO does not read\n",
       [](const Decoded& d) { EXPECT_EQ(d.cylinders, 0); }},
      {"tracks stored side 1 first", [&] {
         // Side 1 is stored before side 0; the reader must place tracks by their headers, not by
         // their order.
         StoredDisk s = small;
         std::swap(s.tracks[0], s.tracks[1]);
         return kit::Td0(s, false);
       },
       true, "", intact},
  };
  kit::RunReaderCases("TD0", "ReadTD0", cases);
}

TEST(Td0Reader, UnpacksLongStreamsWithMatchesAndLiterals) {
  // Long enough that the root frequency reaches its limit many times.
  Bytes text;
  // 120000 bytes that repeat every 977 positions, with a multiplier that steps every 4096, so the
  // packer finds matches.
  for (int i = 0; i < 120000; ++i) text.push_back(static_cast<uint8_t>((i % 977) * (i / 4096 + 1)));
  // Pattern bytes added after the repeating text.
  const Bytes noise = kit::Pattern(70000, 3);
  text.insert(text.end(), noise.begin(), noise.end());
  for (bool matches : {true, false}) {
    SCOPED_TRACE(matches ? "with matches" : "literals only");
    const Bytes packed = kit::Lzh(text, matches);
    if (matches) {
      // The size bound only applies when matches are used; literals alone need not shrink the
      // data.
      EXPECT_LT(packed.size(), text.size() * 3 / 4);
    }
    // The buffer has 64 spare bytes because Unlzh may report more than the text's length, as the
    // ASSERT_GE allows.
    Bytes out(text.size() + 64);
    const std::size_t n = image::Unlzh(packed.data(), packed.size(), out.data(), out.size());
    ASSERT_GE(n, text.size());
    out.resize(text.size());
    EXPECT_TRUE(out == text);
    // The output limit holds.
    EXPECT_EQ(image::Unlzh(packed.data(), packed.size(), out.data(), 1000), 1000u);
  }
}

TEST(Td0Reader, ReadsDsktransTeledisk) {
  // Skipped unless dsktrans is found on the PATH.
  if (std::system("command -v dsktrans > /dev/null 2>&1") != 0) GTEST_SKIP() << "dsktrans not installed";
  kit::Disk disk = kit::NewDisk(0x16, "TELE");
  kit::AddCode(disk, "code", 30000, kit::Pattern(9000, 2));
  kit::AddBasic(disk, "prog", kit::Pattern(400, 4), 380, 1);
  const std::string dir = kit::ScratchDir();
  kit::WriteFile(dir + "/x.trd", kit::RawDump(disk));
  // dsktrans turns the raw dump into a Teledisk image using its trdos640 format.
  const std::string cmd = "cd " + dir + " && dsktrans -itype raw -format trdos640 x.trd x.td0 -otype tele > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const Decoded d = kit::DecodeAs("TD0", "ReadTD0", kit::ReadBytes(dir + "/x.td0"));
  ASSERT_TRUE(d.taken);
  EXPECT_EQ(d.said, "");
  // The reader must be silent and give back the same bytes as the built disk, with every sector
  // good.
  EXPECT_TRUE(d.disk == disk.data);
  EXPECT_EQ(d.states, std::vector<uint8_t>(d.states.size(), image::kSectorGood));
}

}  // namespace
