// The sector-level readers (TD0, UDI, FDI, DSK/EDSK) against the test kit's
// writers: clean disks decode byte for byte, every kind of damage a real
// floppy shows lands in the decoded disk as the rules say, and an image cut
// anywhere gives what lies before the cut and nothing wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "container_decode.h"
#include "disk_builder.h"
#include "image/containers/container.h"
#include "sector_images.h"

namespace {

using kit::Bytes;
using kit::Decoded;
using kit::StoredDisk;
using kit::StoredSector;

struct Writer {
  std::string name;
  std::string format;  // the reader's table entry
  std::string op;      // the reader's operation in messages
  std::string kind;    // ContainerKind after decoding
  std::function<Bytes(const StoredDisk&)> write;
};

// Builds the table once and reuses it on later calls. The comment bytes are built with an explicit
// length of 16, so the embedded NULs stay in the string; building it from the bare literal would
// stop at the first NUL. DSK and EDSK share the "DSK" table entry but differ in operation and
// resulting kind.
const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"TD0 plain", "TD0", "ReadTD0", "TD0", [](const StoredDisk& s) { return kit::Td0(s, false); }},
      {"TD0 plain with comment", "TD0", "ReadTD0", "TD0",
       [](const StoredDisk& s) { return kit::Td0(s, false, std::string("made by\0the kit\0", 16)); }},
      {"TD0 packed", "TD0", "ReadTD0", "TD0", [](const StoredDisk& s) { return kit::Td0(s, true); }},
      {"TD0 packed with comment", "TD0", "ReadTD0", "TD0",
       [](const StoredDisk& s) { return kit::Td0(s, true, "a comment"); }},
      {"UDI", "UDI", "ReadUDI", "UDI", [](const StoredDisk& s) { return kit::Udi(s); }},
      {"UDI zlib tracks", "UDI", "ReadUDI", "UDI", [](const StoredDisk& s) { return kit::Udi(s, true); }},
      {"UDI extended header", "UDI", "ReadUDI", "UDI", [](const StoredDisk& s) { return kit::Udi(s, false, 24); }},
      {"FDI", "FDI", "ReadFDI", "FDI", [](const StoredDisk& s) { return kit::Fdi(s); }},
      {"DSK", "DSK", "ReadDSK", "DSK", [](const StoredDisk& s) { return kit::Dsk(s, false); }},
      {"EDSK", "DSK", "ReadEDSK", "EDSK", [](const StoredDisk& s) { return kit::Dsk(s, true); }},
  };
  return writers;
}

// Two sides of files: code, a program, a run-length-friendly block and a
// zero-filled one, so every Teledisk encoding turns up.
kit::Disk FullDisk() {
  kit::Disk d = kit::NewDisk(0x16, "SECTORS");
  kit::AddCode(d, "screen", 16384, kit::Pattern(6912, 3));
  kit::AddBasic(d, "boot", kit::Pattern(700, 9), 650, 10);
  Bytes runs;
  // Alternates 0x55 and 0xAA in blocks of 40 bytes (i = 0..39 gives 0x55, 40..79 gives 0xAA), so
  // the data has long runs of a repeated byte pair.
  for (int i = 0; i < 3000; ++i) runs.push_back(static_cast<uint8_t>((i / 40) % 2 ? 0xAA : 0x55));
  kit::AddCode(d, "runs", 32768, runs);
  kit::AddCode(d, "zeros", 40000, Bytes(1024, 0));
  kit::AddCode(d, "last", 50000, kit::Pattern(4000, 7));
  return d;
}

kit::Disk SingleSided() {
  kit::Disk d = kit::NewDisk(0x19, "ONE");
  kit::AddCode(d, "code", 30000, kit::Pattern(5000, 5));
  return d;
}

// Logical sector number with tracks ordered by cylinder, then side, and R counted from 1. Example
// with 16 sectors a track and two sides: Lsn(1, 0, 5) = (1*2 + 0)*16 + 5 - 1 = 36.
std::size_t Lsn(int cylinder, int side, int r, int sides = 2) {
  return (static_cast<std::size_t>(cylinder) * sides + side) * kit::kSectorsPerTrack + r - 1;
}

// Copies one sector out of a flat disk image; lsn must lie inside the disk.
Bytes SectorOf(const Bytes& disk, std::size_t lsn) {
  return Bytes(disk.begin() + static_cast<long>(lsn * kit::kSectorSize),
               disk.begin() + static_cast<long>((lsn + 1) * kit::kSectorSize));
}

// ---- Clean disks -----------------------------------------------------------------

TEST(SectorReaders, CleanDisksDecodeByteForByte) {
  struct Variant {
    std::string name;
    kit::Disk disk;
    int interleave;
    bool headIsSide;
  };
  const std::vector<Variant> variants = {{"80x2, 2:1, H = side", FullDisk(), 2, true},
                                         {"40x1, 1:1, H = 0", SingleSided(), 1, false}};
  // Every writer is tried on both geometries, so each reader sees a double-sided interleaved disk
  // and a single-sided one whose head field is 0.
  for (const Writer& w : Writers())
    for (const Variant& v : variants) {
      SCOPED_TRACE(w.name + ", " + v.name);
      const StoredDisk s = kit::StoreDisk(v.disk, v.interleave, v.headIsSide);
      const Decoded d = kit::DecodeAs(w.format, w.op, w.write(s));
      ASSERT_TRUE(d.taken);
      EXPECT_EQ(d.kind, w.kind);
      EXPECT_EQ(d.cylinders, s.cylinders);
      EXPECT_EQ(d.sides, s.sides);
      EXPECT_TRUE(d.disk == v.disk.data);
      // A clean disk must leave every sector marked good and produce no message at all.
      EXPECT_EQ(d.states, std::vector<uint8_t>(d.states.size(), image::kSectorGood));
      EXPECT_EQ(d.said, "");
    }
}

// ---- Damage ----------------------------------------------------------------------

struct Damage {
  std::string name;
  std::function<void(StoredDisk&)> edit;
  // Expected sector changes: logical sector, state, data (empty: as on the disk).
  std::vector<std::tuple<std::size_t, image::SectorState, Bytes>> sectors;
  // A printf format; %s is replaced by the writer's operation name before comparing.
  std::string said;  // with %s for the operation
};

std::vector<StoredSector>& SectorsOf(StoredDisk& s, int cylinder, int side) {
  return kit::FindTrack(s, cylinder, side)->sectors;
}

// Returns the first sector on the track carrying that R, or throws if none does.
StoredSector& SectorR(StoredDisk& s, int cylinder, int side, int r) {
  for (StoredSector& sec : SectorsOf(s, cylinder, side))
    if (sec.r == r) return sec;
  throw std::runtime_error("no such sector");
}

// Returns an edited copy of sector R with its data filled and its CRC flag set; the sector on the
// track is left unchanged until the caller inserts or assigns the copy.
StoredSector Copy(StoredDisk& s, int cylinder, int side, int r, uint8_t fill, bool crcError) {
  StoredSector sec = SectorR(s, cylinder, side, r);
  sec.data.assign(kit::kSectorSize, fill);
  sec.crcError = crcError;
  return sec;
}

// Each case edits a stored disk and lists the sectors expected to change. The cases state the
// rules: a missing sector reads as zeros; the first good copy wins, so both duplicate cases expect
// no change; with only bad copies the first one is kept; sectors of foreign size or number are
// ignored with one warning.
std::vector<Damage> Damages(const kit::Disk& disk) {
  const Bytes zero(kit::kSectorSize, 0);
  const Bytes sevens(kit::kSectorSize, 0x77);
  // An empty expected data field means the sector keeps the bytes already on the disk.
  const Bytes same = {};
  auto bad = [](StoredSector& sec) { sec.crcError = true; };
  std::vector<Damage> cases = {
      {"a sector not on its track",
       [](StoredDisk& s) {
         auto& v = SectorsOf(s, 1, 0);
         v.erase(v.begin() + 4);
       },
       {{Lsn(1, 0, 5), image::kSectorMissing, zero}}, ""},
      {"a data CRC error", [&](StoredDisk& s) { bad(SectorR(s, 1, 1, 3)); }, {{Lsn(1, 1, 3), image::kSectorBadCrc, same}}, ""},
      {"an ID without a data field", [](StoredDisk& s) { SectorR(s, 2, 0, 7).noData = true; },
       {{Lsn(2, 0, 7), image::kSectorMissing, zero}}, ""},
      {"a bad copy before a good one",
       [](StoredDisk& s) {
         auto& v = SectorsOf(s, 1, 0);
         v.insert(v.begin(), Copy(s, 1, 0, 2, 0x77, true));
       },
       {}, ""},
      {"a good copy before another",
       [](StoredDisk& s) {
         auto& v = SectorsOf(s, 1, 0);
         v.push_back(Copy(s, 1, 0, 2, 0x77, false));
       },
       {}, ""},
      {"bad copies only",
       [](StoredDisk& s) {
         auto& v = SectorsOf(s, 0, 1);
         // Replaces the original with a 0x77 bad copy and then appends a 0x66 one, so no good copy
         // exists. The expected sevens show that the first stored copy is kept.
         SectorR(s, 0, 1, 9) = Copy(s, 0, 1, 9, 0x77, true);
         v.push_back(Copy(s, 0, 1, 9, 0x66, true));
       },
       {{Lsn(0, 1, 9), image::kSectorBadCrc, sevens}}, ""},
      {"sectors of other sizes and numbers",
       [](StoredDisk& s) {
         // Adds a 512-byte sector in front and a sector numbered 17 at the end, both beyond the
         // track's regular numbering.
         auto& v = SectorsOf(s, 0, 1);
         StoredSector big = SectorR(s, 0, 1, 4);
         big.n = 2;
         big.data.assign(512, 0x12);
         StoredSector seventeen = SectorR(s, 0, 1, 4);
         seventeen.r = 17;
         seventeen.data.assign(kit::kSectorSize, 0x34);
         v.insert(v.begin(), big);
         v.push_back(seventeen);
       },
       {}, "(WARN ) %s: Track 0 side 1 of 'disk.img' holds sectors of another size or number; ignored\n"},
      {"a track with no sectors", [](StoredDisk& s) { SectorsOf(s, 3, 1).clear(); }, {}, ""},
  };
  // Fills in the expected results of the last case, the empty track: every R on cylinder 3 side 1
  // is missing. The case must therefore stay last in the list.
  for (int r = 1; r <= kit::kSectorsPerTrack; ++r)
    cases.back().sectors.emplace_back(Lsn(3, 1, r), image::kSectorMissing, zero);
  (void)disk;
  return cases;
}

TEST(SectorReaders, DamageLandsInTheDecodedDisk) {
  const kit::Disk disk = FullDisk();
  for (const Writer& w : Writers())
    for (const Damage& c : Damages(disk)) {
      SCOPED_TRACE(w.name + ": " + c.name);
      StoredDisk s = kit::StoreDisk(disk, 1, true);
      // The damage is applied to the stored disk before it is written, so it lies inside the image
      // itself.
      c.edit(s);
      const Decoded d = kit::DecodeAs(w.format, w.op, w.write(s));
      ASSERT_TRUE(d.taken);
      Bytes want = disk.data;
      // Expected states start as all good, and each listed sector then overrides its own state.
      std::vector<uint8_t> states(d.states.size(), image::kSectorGood);
      for (const auto& [lsn, state, data] : c.sectors) {
        states[lsn] = state;
        if (!data.empty()) std::copy(data.begin(), data.end(), want.begin() + static_cast<long>(lsn * kit::kSectorSize));
      }
      EXPECT_EQ(d.states, states);
      for (std::size_t lsn = 0; lsn < states.size(); ++lsn)
        EXPECT_EQ(SectorOf(d.disk, lsn), SectorOf(want, lsn)) << "sector " << lsn;
      // Track messages come as the tracks are read, then the damaged sectors'
      // report, one line for each track in disk order (issue 17; it was a line
      // for each sector). A run of missing sectors is one line.
      char said[256];
      // Case strings with no %s simply ignore the extra argument.
      std::snprintf(said, sizeof said, c.said.c_str(), w.op.c_str());
      std::string reports = said;
      for (std::size_t lsn = 0; lsn < states.size(); ++lsn) {
        // Splits an lsn back into cylinder, side and R, assuming two sides and 16 sectors a track.
        // Example: lsn 36 gives cylinder 1, side 0, R 5.
        const int cylinder = static_cast<int>(lsn / 32), side = static_cast<int>(lsn / 16 % 2), r = static_cast<int>(lsn % 16 + 1);
        if (states[lsn] == image::kSectorMissing) {
          int last = r;
          while (last < kit::kSectorsPerTrack && states[lsn + 1] == image::kSectorMissing) ++last, ++lsn;
          reports += kit::MissingLines(w.op, cylinder, side, r, last);
        }
        if (states[lsn] == image::kSectorBadCrc) reports += kit::BadCrcLine(w.op, cylinder, side, r);
      }
      EXPECT_EQ(d.said, reports);
    }
}

// ---- Images cut short ---------------------------------------------------------------

// Two cylinders of one side with three sectors each, a sector also on the
// second side, and UDI tracks without filler keep the images small enough
// to cut at every byte.
StoredDisk SmallStored() {
  // Shrinks a full stored disk to 2 cylinders and 4 tracks. Side-0 tracks keep 3 sectors and
  // side-1 tracks keep 1.
  StoredDisk s = kit::StoreDisk(kit::NewDisk(0x16), 1, false);
  s.cylinders = 2;
  s.tracks.resize(4);
  for (kit::StoredTrack& t : s.tracks) t.sectors.resize(t.side == 0 ? 3 : 1);
  // Gives the third sector of the first track a pattern, so a cut can be checked against data that
  // is not all zeros.
  s.tracks[0].sectors[2].data = kit::Pattern(kit::kSectorSize, 1);
  s.rawTrackBytes = 0;
  return s;
}

TEST(SectorReaders, ImagesCutAnywhereGiveOnlyTrueData) {
  kit::Disk disk = kit::NewDisk(0x16);
  const Bytes third = kit::Pattern(kit::kSectorSize, 1);
  // The reference disk holds the same pattern at the matching sector, so decoded good sectors can
  // be compared with it directly.
  std::copy(third.begin(), third.end(), kit::SectorPtr(disk, 0, 2));
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    const Bytes image = w.write(SmallStored());
    const Decoded whole = kit::DecodeAs(w.format, w.op, image);
    ASSERT_TRUE(whole.taken);
    std::size_t goodSeen = 0;
    // Tries every prefix of the image, from empty up to one byte short of the whole.
    for (std::size_t n = 0; n < image.size(); ++n) {
      const Bytes cut(image.begin(), image.begin() + static_cast<long>(n));
      const Decoded d = kit::DecodeAs(w.format, w.op, cut, "disk.img", true);
      // Prefixes the reader refuses are skipped; only images it takes are checked.
      if (!d.taken) continue;
      for (std::size_t lsn = 0; lsn < d.states.size(); ++lsn) {
        // Sectors marked damaged or missing are not compared. Only sectors the reader reports as
        // good must hold true data.
        if (d.states[lsn] != image::kSectorGood) continue;
        ++goodSeen;
        ASSERT_EQ(SectorOf(d.disk, lsn), SectorOf(disk.data, lsn)) << "cut at " << n << ", sector " << lsn;
      }
    }
    // Guards against a reader that refuses every cut and so makes the loop check nothing.
    EXPECT_GT(goodSeen, 0u);  // cut images were read at all
  }
}

// ---- Raw dumps that begin like a container ----------------------------------------

TEST(SectorReaders, RawDumpsWithLookalikeNamesAreNotTaken) {
  // Each name begins like one of the container signatures.
  for (const char* name : {"TD", "td", "UDI!", "udi!", "FDI", "MV - CPC", "EXTENDED"}) {
    SCOPED_TRACE(name);
    kit::Disk d = kit::NewDisk();
    kit::AddCode(d, name, 0, kit::Pattern(300));
    Bytes raw = kit::RawDump(d);
    // Writes the name over the start of the dump with no blank padding, so the dump starts with
    // exactly the lookalike bytes.
    std::copy(name, name + std::strlen(name), raw.begin());  // no blank padding inside the signature
    // None of the four readers may take a raw dump that merely begins with such a name.
    for (const char* format : {"TD0", "UDI", "FDI", "DSK"}) EXPECT_FALSE(kit::DecodeAs(format, "", raw).taken) << format;
  }
}

}  // namespace
