// Crafted images that ask the readers for far more work than their size: what
// the readers keep and say of them. A UDI track whose data fields hold further
// IDs is read as the controller reads it, field after field; tracks beyond the
// cylinders kept are not unpacked. A container too large to hold is refused,
// never read as a raw dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bombs.h"
#include "container_decode.h"
#include "containers.h"
#include "disk_builder.h"
#include "reader_cases.h"
#include "scratch_cli.h"
#include "sector_images.h"

namespace {

using kit::Bytes;
using kit::Decoded;

constexpr int kStatusFatal = 5;

// Every 14 bytes an ID (R = 1..16 in turn) and a data mark: the data field of
// a 256-byte sector runs over the next 18 IDs, so the search for the next ID
// goes on behind it, at the 21st pattern: R = 1, 5, 9, 13, 1, ... are read,
// each with a failed data CRC (their data is the pattern); the others are
// never found.
TEST(BoundedWork, UdiIdsInsideADataFieldAreNotTaken) {
  const Decoded d = kit::DecodeAs("UDI", "ReadUDI", kit::UdiBomb(1, 1), "disk.img", true);
  ASSERT_TRUE(d.taken);
  ASSERT_EQ(d.cylinders, 1);
  for (int track = 0; track < 2; ++track)
    for (int r = 1; r <= kit::kSectorsPerTrack; ++r)
      EXPECT_EQ(kit::StateOf(d, track, r), r % 4 == 1 ? image::kSectorBadCrc : image::kSectorMissing) << track << "/" << r;
}

// Sectors of 1 KB: none has a place, each track is reported once.
TEST(BoundedWork, UdiSectorsOfAnotherSizeAreOnlyCounted) {
  const Decoded d = kit::DecodeAs("UDI", "ReadUDI", kit::UdiBomb(1, 3));
  ASSERT_TRUE(d.taken);
  // One line for each track and a closing one (issue 17; a line for each finding before).
  std::string want = kit::MissingAndIgnoredLine("ReadUDI", 0, 0) + kit::MissingAndIgnoredLine("ReadUDI", 0, 1) +
                     kit::DamagedTracksLine("ReadUDI", 2, 32, 0);
  EXPECT_EQ(d.said, want);
}

// A track beyond the 128 cylinders kept is not unpacked: its broken zlib
// stream goes unreported; the size is reported once.
TEST(BoundedWork, UdiTracksBeyondTheKeptCylindersAreNotUnpacked) {
  kit::StoredDisk s;
  s.cylinders = 130;
  s.sides = 1;
  kit::StoredTrack t;
  t.cylinder = 129;
  kit::StoredSector sec;
  sec.data = kit::Pattern(kit::kSectorSize, 7);
  t.sectors.push_back(sec);
  s.tracks.push_back(t);
  Bytes b = kit::Udi(s, true);
  // The packed record is the last one: spoil its zlib stream and seal the file again.
  const std::size_t crcAt = b.size() - 4;
  b[crcAt - 10] ^= 0xFF;
  b[crcAt - 11] ^= 0xFF;
  const uint32_t crc = kit::UdiCrc(b.data(), crcAt);
  for (int i = 0; i < 4; ++i) b[crcAt + i] = static_cast<uint8_t>(crc >> (8 * i));
  const Decoded d = kit::DecodeAs("UDI", "ReadUDI", b);
  ASSERT_TRUE(d.taken);
  EXPECT_EQ(d.cylinders, 128);
  EXPECT_EQ(d.said.find("packed track"), std::string::npos) << d.said;
  EXPECT_EQ(d.said.substr(0, d.said.find('\n') + 1),
            "(WARN ) ReadUDI: 'disk.img' has 130 cylinders; only the first 128 read\n");
}

// Teledisk sectors of 16 KB, each stored in 13 bytes: none has a place on a
// TR-DOS disk, so each track is reported once and its sectors missing.
TEST(BoundedWork, Td0SectorsOfAnotherSizeAreOnlyCounted) {
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed);
    const Decoded d = kit::DecodeAs("TD0", "ReadTD0", kit::Td0Bomb(7, 7000, packed));
    ASSERT_TRUE(d.taken);
    ASSERT_EQ(d.cylinders, 2);
    // One line for each track and a closing one (issue 17; a line for each finding before).
    std::string want = kit::MissingAndIgnoredLine("ReadTD0", 0, 0) + kit::MissingAndIgnoredLine("ReadTD0", 0, 1) +
                       kit::MissingAndIgnoredLine("ReadTD0", 1, 0) + kit::MissingLines("ReadTD0", 1, 1, 1, 16) +
                       kit::DamagedTracksLine("ReadTD0", 4, 64, 0);
    EXPECT_EQ(d.said, want);
  }
}

class LargeContainerCli : public kit::ScratchCli {};

// An SCL archive of 128 files of 255 sectors (8.4 MB) is too large to hold:
// every command refuses it by name with status 5 and writes nothing.
TEST_F(LargeContainerCli, TooLargeToHoldIsRefusedNotReadAsRaw) {
  std::vector<kit::ArchivedFile> files;
  for (int i = 0; i < 128; ++i) {
    kit::Entry e;
    e.name = "f" + std::to_string(i);
    e.w9 = 32768;
    e.w11 = 0xFF00;
    e.sectors = 255;
    const auto raw = kit::EncodeEntry(e);
    kit::ArchivedFile f;
    std::copy(raw.begin(), raw.begin() + f.header.size(), f.header.begin());
    f.data = Bytes(255 * kit::kSectorSize, static_cast<uint8_t>(i));
    files.push_back(f);
  }
  Put("big.scl", kit::Scl(files));
  const std::string refused =
      "(FATAL) MountDisk: SCL image 'big.scl' is too large to read (8357645 bytes, at most 4194304)\n";
  for (const std::vector<std::string>& cmd : {std::vector<std::string>{"ls"}, {"trd", "big.trd"}, {"check"}}) {
    SCOPED_TRACE(cmd[0]);
    std::vector<std::string> args = cmd;
    args.insert(args.begin() + 1, "-Fbig.scl");
    const kit::Run r = Vemo(args);
    EXPECT_EQ(r.status, kStatusFatal);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, refused);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/big.trd"));
  // The shell names its kind too.
  const kit::Run m = Vemo({"sh", "-Fbig.scl"}, "mount\n");
  EXPECT_NE(m.out.find("BetaDisk 'big.scl' mounted, SCL image\n"), std::string::npos) << m.out;
}

}  // namespace
