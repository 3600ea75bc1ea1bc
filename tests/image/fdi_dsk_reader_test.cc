// FDI, DSK and EDSK images gone wrong, one case a structural fault: what the
// reader takes, what it says and what it keeps. Also DSK and EDSK images
// written by dsktrans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "container_decode.h"
#include "disk_builder.h"
#include "reader_cases.h"
#include "run_vemo.h"
#include "sector_images.h"

namespace {

using kit::Bytes;
using kit::DataOf;
using kit::Decoded;
using kit::StateOf;
using kit::StoredDisk;

constexpr std::size_t kSector = kit::kSectorSize;

// Reads a little-endian 16-bit field: bytes 0x34, 0x12 give 0x1234.
unsigned Get16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
// Writes only the low 16 bits, so a value above 0xFFFF loses its high part.
void Set16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The last sector (16 of side 1) holds its first `kept` bytes, the rest is gone.
std::function<void(const Decoded&)> LastSectorCut(const StoredDisk& small, std::size_t kept) {
  // The lambda captures `small` by value, so the checker stays valid after the caller's disk is
  // gone. `tracks[1].sectors[15]` is the sector that `StateOf(d, 1, 16)` names, with 1-based
  // sector numbers. The neighbouring sector 15 must stay good, which shows the damage stops at the
  // cut.
  return [small, kept](const Decoded& d) {
    EXPECT_EQ(StateOf(d, 1, 15), image::kSectorGood);
    Bytes part = small.tracks[1].sectors[15].data;
    // The expected bytes are the stored sector with everything from `kept` on zeroed. With `kept`
    // = 100, bytes 0..99 survive and 100 onwards read as 0.
    std::fill(part.begin() + static_cast<long>(kept), part.end(), 0);
    // A partial sector counts as a CRC failure, while a sector with no bytes at all counts as
    // missing.
    EXPECT_EQ(StateOf(d, 1, 16), kept ? image::kSectorBadCrc : image::kSectorMissing);
    EXPECT_EQ(DataOf(d, 1, 16), part);
  };
}

// ---- FDI ----------------------------------------------------------------------
constexpr std::size_t kFdiHeader = 14;
// Each track entry is 7 bytes followed by one 7-byte record per sector, which is the layout
// `FdiEntry` indexes.
constexpr std::size_t kFdiTrackEntry = 7 + kit::kSectorsPerTrack * 7;
// The description text starts right after the table, which holds two track entries: cylinder 0,
// sides 0 and 1.
constexpr std::size_t kFdiText = kFdiHeader + 2 * kFdiTrackEntry;
constexpr std::size_t kFdiData = kFdiText + 15;  // "VEMO test disk" and its NUL
// `t` is the table index, not a cylinder, so `FdiEntry(1, 0)` is side 1 sector 1 of cylinder 0.
std::size_t FdiEntry(int t, int s) { return kFdiHeader + t * kFdiTrackEntry + 7 + s * 7; }

TEST(FdiReader, StructuralFaults) {
  const StoredDisk small = kit::SmallStoredDisk();
  const Bytes plain = kit::Fdi(small);
  // The sector data follows the text with no slack, so the file ends exactly after the last
  // sector.
  ASSERT_EQ(plain.size(), kFdiData + 2 * kit::kSectorsPerTrack * kSector);
  // Header offset 10 holds the data offset; the cases below also edit 4 (cylinders), 6 (heads), 8
  // (text offset) and 12 (extra header length).
  ASSERT_EQ(Get16(plain, 10), kFdiData);
  auto edited = [&](const std::function<void(Bytes&)>& f) { return kit::Edited(plain, f); };
  auto cutAt = [&](std::size_t n) { return kit::CutAt(plain, n); };
  // This is the first byte of side 1 sector 16: with 16 sectors per track, 31 whole sectors lie
  // before it.
  const std::size_t lastData = kFdiData + (2 * kit::kSectorsPerTrack - 1) * kSector;
  // Each case names the damage, gives the bytes, says whether the reader takes the image, gives
  // its exact messages and optionally a check of what it kept.
  kit::RunReaderCases("FDI", "ReadFDI",
           {
               {"three heads", edited([](Bytes& b) { Set16(b, 6, 3); }), false, ""},
               {"no cylinders", edited([](Bytes& b) { Set16(b, 4, 0); }), false, ""},
               {"more tracks than the table holds", edited([](Bytes& b) { Set16(b, 4, 2); }), false, ""},
               {"text before the end of the table", edited([](Bytes& b) { Set16(b, 8, kFdiText - 1); }), false, ""},
               {"data before the text", edited([](Bytes& b) { Set16(b, 10, kFdiText - 1); }), false, ""},
               {"data past the end", edited([&](Bytes& b) { Set16(b, 10, static_cast<unsigned>(b.size() + 1)); }), false, ""},
               {"the first sector's data past the end",
                edited([](Bytes& b) { Set16(b, FdiEntry(0, 0) + 5, 0xF000); }), false, ""},
               {"no description", edited([](Bytes& b) { Set16(b, 8, Get16(b, 10)); }), true, "", kit::Intact(small)},
               {"extra header information", [&] {
                  // Four extra bytes go after the 14-byte header and field 12 announces them. The
                  // text and data offsets move by 4 so they still point at their content. Sector
                  // entries are left alone, yet the disk must read intact, so they are taken
                  // relative to the data offset.
                  Bytes b = plain;
                  b.insert(b.begin() + kFdiHeader, {1, 2, 3, 4});
                  Set16(b, 12, 4);
                  Set16(b, 8, Get16(b, 8) + 4);
                  Set16(b, 10, Get16(b, 10) + 4);
                  return b;
                },
                true, "", kit::Intact(small)},
               {"a data CRC flag clear", edited([](Bytes& b) { b[FdiEntry(1, 0) + 4] = 0; }), true,
                kit::BadCrcLine("ReadFDI", 0, 1, 1),
                [&](const Decoded& d) {
                  // Clearing byte 4 of the entry flags the CRC as bad, but the reader still keeps
                  // the stored bytes unchanged.
                  EXPECT_EQ(StateOf(d, 1, 1), image::kSectorBadCrc);
                  EXPECT_EQ(DataOf(d, 1, 1), small.tracks[1].sectors[0].data);
                }},
               {"cut inside the last sector", cutAt(lastData + 100), true,
                "(ERROR) ReadFDI: 'disk.img' cut short at byte " + std::to_string(lastData) +
                    ", in track 0 side 1 sector 16; data up to the cut kept\n" + kit::BadCrcLine("ReadFDI", 0, 1, 16),
                LastSectorCut(small, 100)},
               {"cut before the last sector", cutAt(lastData), true,
                "(ERROR) ReadFDI: 'disk.img' cut short at byte " + std::to_string(lastData) +
                    ", in track 0 side 1 sector 16; data up to the cut kept\n" + kit::MissingLine("ReadFDI", 0, 1, 16),
                LastSectorCut(small, 0)},
           });
}

// ---- DSK and EDSK ----------------------------------------------------------------
constexpr std::size_t kDiskInfo = 0x100;
// A track block is a 0x100-byte track information header followed by its sectors.
constexpr std::size_t kBlock = 0x100 + kit::kSectorsPerTrack * kSector;
// `t` counts blocks in file order, so block 1 is cylinder 0 side 1 of the two-sided
// single-cylinder disk.
std::size_t BlockAt(int t) { return kDiskInfo + t * kBlock; }
// The sector information list starts at 0x18 in the block with 8 bytes per sector; bytes 6 and 7
// hold the stored data length.
std::size_t DskEntry(int t, int s) { return BlockAt(t) + 0x18 + 8 * s; }

TEST(DskReader, StructuralFaults) {
  const StoredDisk small = kit::SmallStoredDisk();
  const Bytes plain = kit::Dsk(small, true);
  // The disk information block plus two full track blocks, with nothing else in the file.
  ASSERT_EQ(plain.size(), kDiskInfo + 2 * kBlock);
  auto edited = [&](const std::function<void(Bytes&)>& f) { return kit::Edited(plain, f); };
  auto cutAt = [&](std::size_t n) { return kit::CutAt(plain, n); };
  // This is where side 1 sector 16 starts: the data of block 1 begins 0x100 in, and 15 sectors
  // precede it.
  const std::size_t lastData = BlockAt(1) + 0x100 + (kit::kSectorsPerTrack - 1) * kSector;
  kit::RunReaderCases("DSK", "ReadEDSK",
           {
               {"no track information at 100h", edited([](Bytes& b) { b[kDiskInfo + 3] = 'x'; }), false, ""},
               {"no Disk-Info after EXTENDED", edited([](Bytes& b) { b[0x17] = 'x'; }), false, ""},
               {"more tracks than the table holds", edited([](Bytes& b) { b[0x30] = 103; }), false, ""},
               {"three sides", edited([](Bytes& b) { b[0x31] = 3; }), false, ""},
               {"side count with bit 7", edited([](Bytes& b) { b[0x31] = 0x82; }), true, "", kit::Intact(small)},
               {"a later block without track information", edited([](Bytes& b) { b[BlockAt(1)] = 'x'; }), true,
                "(ERROR) ReadEDSK: Track 0 side 1 of 'disk.img': no track information; read as blank\n" +
                    kit::MissingLines("ReadEDSK", 0, 1, 1, 16),
                [](const Decoded& d) {
                  // Side 0 reads as before, and only the block with the broken header is lost.
                  EXPECT_EQ(StateOf(d, 0, 2), image::kSectorGood);
                  EXPECT_EQ(StateOf(d, 1, 1), image::kSectorMissing);
                }},
               {"a block naming another place", edited([](Bytes& b) { b[BlockAt(1) + 0x10] = 5, b[BlockAt(1) + 0x11] = 0; }),
                true,
                "(WARN ) ReadEDSK: Track 0 side 1 of 'disk.img': track block says track 5 side 0; its place in "
                "the file is trusted\n",
                kit::Intact(small)},
               {"a block smaller than its sectors", edited([](Bytes& b) { b[0x34] = 2; }), true,
                "(WARN ) ReadEDSK: Track 0 side 0 of 'disk.img': sector data runs past the track block\n"
                "(ERROR) ReadEDSK: Track 0 side 1 of 'disk.img': no track information; read as blank\n" +
                    kit::MissingLines("ReadEDSK", 0, 1, 1, 16),
                [](const Decoded& d) { EXPECT_EQ(StateOf(d, 0, 2), image::kSectorGood); }},
               {"an unformatted track", [&] {
                  // Block 0 is removed and its entry in the EDSK track-size table at 0x34 is set
                  // to 0, marking the track unformatted. The remaining block then stands for side
                  // 1.
                  Bytes b = plain;
                  b.erase(b.begin() + static_cast<long>(BlockAt(0)), b.begin() + static_cast<long>(BlockAt(1)));
                  b[0x34] = 0;
                  return b;
                },
                true, kit::MissingLines("ReadEDSK", 0, 0, 1, 16),
                [](const Decoded& d) {
                  // Side 0 has no sectors while side 1 is still found, so a zero-size entry
                  // consumes no file bytes.
                  EXPECT_EQ(StateOf(d, 0, 1), image::kSectorMissing);
                  EXPECT_EQ(StateOf(d, 1, 2), image::kSectorGood);
                }},
               {"a sector stored with no bytes", edited([](Bytes& b) {
                  // The first sector of block 1 gets a stored length of 0 and its bytes are
                  // removed. Padding the end keeps the file length, so no cut-short message
                  // appears.
                  Set16(b, DskEntry(1, 0) + 6, 0);
                  b.erase(b.begin() + static_cast<long>(BlockAt(1) + 0x100),
                          b.begin() + static_cast<long>(BlockAt(1) + 0x100 + kSector));
                  b.resize(b.size() + kSector);
                }),
                true, kit::MissingLine("ReadEDSK", 0, 1, 1),
                [&](const Decoded& d) {
                  // Sector 2 comes from its shifted place, which shows the reader steps by each
                  // stored length rather than by the nominal sector size.
                  EXPECT_EQ(StateOf(d, 1, 1), image::kSectorMissing);
                  EXPECT_EQ(DataOf(d, 1, 2), small.tracks[1].sectors[1].data);
                }},
               {"weak data stored twice", [&] {
                  // The stored length doubles and both status bytes get 0x20, the uPD765
                  // data-error bits. A second copy of the sector follows the first, and the block
                  // size in the table grows by one step to hold it.
                  Bytes b = plain;
                  Set16(b, DskEntry(0, 0) + 6, 2 * kSector);
                  b[DskEntry(0, 0) + 4] = b[DskEntry(0, 0) + 5] = 0x20;
                  const Bytes copy(b.begin() + static_cast<long>(BlockAt(0) + 0x100),
                                   b.begin() + static_cast<long>(BlockAt(0) + 0x100 + kSector));
                  b.insert(b.begin() + static_cast<long>(BlockAt(0) + 0x100 + kSector), copy.begin(), copy.end());
                  b[0x34] += 1;
                  return b;
                },
                true, kit::BadCrcLine("ReadEDSK", 0, 0, 1),
                [&](const Decoded& d) {
                  // The first copy is kept as the sector's data. Sector 2 still matches, so the
                  // reader skipped the second copy.
                  EXPECT_EQ(StateOf(d, 0, 1), image::kSectorBadCrc);
                  EXPECT_EQ(DataOf(d, 0, 1), small.tracks[0].sectors[0].data);
                  EXPECT_EQ(DataOf(d, 0, 2), small.tracks[0].sectors[1].data);
                  EXPECT_EQ(StateOf(d, 1, 2), image::kSectorGood);
                }},
               {"cut inside the last sector", cutAt(lastData + 100), true,
                "(ERROR) ReadEDSK: 'disk.img' cut short at byte " + std::to_string(lastData) +
                    ", in track 0 side 1; data up to the cut kept\n" + kit::BadCrcLine("ReadEDSK", 0, 1, 16),
                LastSectorCut(small, 100)},
               {"cut inside a track information block", cutAt(BlockAt(1) + 0x20), true,
                "(ERROR) ReadEDSK: 'disk.img' cut short at byte " + std::to_string(BlockAt(1)) +
                    ", in track 0 side 1; data up to the cut kept\n" + kit::MissingLines("ReadEDSK", 0, 1, 1, 16),
                [](const Decoded& d) { EXPECT_EQ(StateOf(d, 1, 1), image::kSectorMissing); }},
               {"cut after a track", cutAt(BlockAt(1)), true,
                "(ERROR) ReadEDSK: 'disk.img' cut short at byte " + std::to_string(BlockAt(1)) +
                    ", in track 0 side 1; data up to the cut kept\n" + kit::MissingLines("ReadEDSK", 0, 1, 1, 16),
                [](const Decoded& d) { EXPECT_EQ(StateOf(d, 0, 2), image::kSectorGood); }},
           });
}

// ---- An independent writer ---------------------------------------------------------

TEST(DskReader, ReadsDsktransImages) {
  // The shell's `command -v` decides whether the converter can be run at all.
  if (std::system("command -v dsktrans > /dev/null 2>&1") != 0) GTEST_SKIP() << "dsktrans not installed";
  kit::Disk disk = kit::NewDisk(0x16, "LIBDSK");
  kit::AddCode(disk, "code", 30000, kit::Pattern(9000, 2));
  kit::AddBasic(disk, "prog", kit::Pattern(400, 4), 380, 1);
  const std::string dir = kit::ScratchDir();
  // The same disk is written as a raw dump, which `dsktrans` reads with its `trdos640` format.
  kit::WriteFile(dir + "/x.trd", kit::RawDump(disk));
  // Both outputs come from one raw dump, so the same disk is compared against each reader.
  for (const std::string type : {"edsk", "dsk"}) {
    SCOPED_TRACE(type);
    const std::string cmd = "cd " + dir + " && dsktrans -itype raw -format trdos640 x.trd x." + type + " -otype " +
                            type + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The reader named in the messages differs: `ReadEDSK` for extended images, `ReadDSK` for
    // plain ones.
    const Decoded d = kit::DecodeAs("DSK", type == "edsk" ? "ReadEDSK" : "ReadDSK", kit::ReadBytes(dir + "/x." + type));
    ASSERT_TRUE(d.taken);
    EXPECT_EQ(d.kind, type == "edsk" ? "EDSK" : "DSK");
    // The image is clean, so the reader must say nothing at all.
    EXPECT_EQ(d.said, "");
    EXPECT_TRUE(d.disk == disk.data);
    // Every sector state must be good, whatever the count of states.
    EXPECT_EQ(d.states, std::vector<uint8_t>(d.states.size(), image::kSectorGood));
  }
}

}  // namespace
