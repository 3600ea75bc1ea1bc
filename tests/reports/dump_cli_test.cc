// End-to-end tests of `od`: hexadecimal and ASCII track dumps, the track
// number checked against the geometry, and tracks beyond the end of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"

namespace {

constexpr char kDump[] = "disk.trd";
// A hex row shows 16 bytes and an ASCII row 64, so each 256-byte sector takes 16 hex rows or 4
// ASCII rows.
constexpr int kHexRow = 16;
constexpr int kAsciiRow = 64;
constexpr int kStatusFatal = 5;
// The ASCII dump shows 20h..7Eh as they are and every other byte as a dot.
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7E;

// A fresh scratch directory per test, removed afterwards, so each run sees only the dump just
// written.
class DumpCli : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = kit::ScratchDir(); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes the given bytes unchanged, so a test can pass a truncated dump, then runs od on it from
  // the scratch directory.
  kit::Run RunOn(const kit::Bytes& dump, std::vector<std::string> extra) {
    kit::WriteFile(dir_ + "/" + kDump, dump);
    std::vector<std::string> args = {"od", std::string("-F") + kDump, "-M0"};
    args.insert(args.end(), extra.begin(), extra.end());
    kit::RunOptions opt;
    opt.cwd = dir_;
    return kit::RunVemo(args, opt);
  }

  std::string dir_;
};

// Both numbers appear in decimal and as two uppercase hex digits, e.g. sector 15 gives "sector 15
// (0Fh)".
std::string Heading(int track, int sector) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\nTrack %u (%02Xh), sector %u (%02Xh)\n\n", track, track, sector,
                sector);
  return buf;
}

// The od text of one logical track whose sectors are at data (4096 bytes).
std::string HexTrack(int track, const uint8_t* data) {
  std::string out;
  // Builds the expected output from the bytes themselves, so whole tracks are compared. This
  // relies on a track's 16 sectors lying back to back from data, since callers pass SectorPtr(d,
  // t, 0).
  for (int s = 0; s < kit::kSectorsPerTrack; ++s) {
    out += Heading(track, s);
    for (int r = 0; r < kit::kSectorSize; r += kHexRow) {
      const uint8_t* b = data + s * kit::kSectorSize + r;
      char line[96];
      // The row offset prints three wide and in hex, e.g. 240 (F0h); bytes are lowercase, four to
      // a group, with groups joined by " - ".
      std::snprintf(line, sizeof line,
                    "%3u (%02Xh)     %02x %02x %02x %02x - %02x %02x %02x %02x - "
                    "%02x %02x %02x %02x - %02x %02x %02x %02x\n",
                    r, r, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11],
                    b[12], b[13], b[14], b[15]);
      out += line;
    }
  }
  return out;
}

std::string AsciiTrack(int track, const uint8_t* data) {
  std::string out;
  for (int s = 0; s < kit::kSectorsPerTrack; ++s) {
    out += Heading(track, s);
    for (int r = 0; r < kit::kSectorSize; r += kAsciiRow) {
      char head[16];
      std::snprintf(head, sizeof head, "%3u (%02Xh)     ", r, r);
      out += head;
      for (int i = 0; i < kAsciiRow; ++i) {
        uint8_t c = data[s * kit::kSectorSize + r + i];
        // Bytes outside 20h..7Eh become dots, e.g. 0Dh, 7Fh and FFh.
        out += (c < kFirstPrintable || c > kLastPrintable) ? '.' : static_cast<char>(c);
      }
      out += '\n';
    }
  }
  return out;
}

// A disk whose data tracks hold distinct filler, so that any mix-up of
// tracks or sectors shows.
kit::Disk FilledDisk(uint8_t descriptor) {
  kit::Disk d = kit::NewDisk(descriptor);
  // Track 0 keeps the catalogue and info sector as built; each later track t gets kit::Pattern
  // output for t, so dumping the wrong track shows up as a mismatch.
  for (int t = 1; t < d.logicalTracks; ++t) {
    kit::Bytes fill = kit::Pattern(kit::kTrackBytes, static_cast<uint8_t>(t));
    std::copy(fill.begin(), fill.end(), kit::SectorPtr(d, t, 0));
  }
  return d;
}

TEST_F(DumpCli, HexReferenceExampleOnTheInfoSector) {
  kit::Disk d = kit::NewDisk(0x16);
  uint8_t* info = kit::InfoSector(d);
  // Every byte equals its offset, so the descriptor byte at E3h becomes E3h too, which is why
  // mounting reports message 37 below.
  for (int i = 0; i < kit::kSectorSize; ++i) info[i] = static_cast<uint8_t>(i);
  kit::Run r = RunOn(kit::RawDump(d), {});
  const std::string example =
      "\n"
      "Track 0 (00h), sector 8 (08h)\n"
      "\n"
      "  0 (00h)     00 01 02 03 - 04 05 06 07 - 08 09 0a 0b - 0c 0d 0e 0f\n"
      " 16 (10h)     10 11 12 13 - 14 15 16 17 - 18 19 1a 1b - 1c 1d 1e 1f\n";
  // r.out is printed on failure; the example pins the info sector as sector 8 of track 0.
  EXPECT_NE(r.out.find(example), std::string::npos) << r.out;
  // Without -t the whole of track 0 is dumped, all 16 sectors.
  EXPECT_EQ(r.out, HexTrack(0, kit::SectorPtr(d, 0, 0)));
  // The info sector now says E3h: a suspicious descriptor, reported, not fatal.
  EXPECT_EQ(r.err,
            "(ERROR) MountDisk: File 'disk.trd' probably not a BetaDisk; media descriptor: E3h\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(DumpCli, HexRowsOfTheLastSectorLine) {
  kit::Disk d = kit::NewDisk(0x16);
  uint8_t* s = kit::SectorPtr(d, 3, 15);
  // Descending bytes FFh..00h make the first row start with ff and the last row, at offset 240,
  // start with 0f.
  for (int i = 0; i < kit::kSectorSize; ++i) s[i] = static_cast<uint8_t>(0xFF - i);
  kit::Run r = RunOn(kit::RawDump(d), {"-t3"});
  EXPECT_NE(r.out.find("\nTrack 3 (03h), sector 15 (0Fh)\n\n"
                       "  0 (00h)     ff fe fd fc - fb fa f9 f8 - f7 f6 f5 f4 - f3 f2 f1 f0\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("240 (F0h)     0f 0e 0d 0c - 0b 0a 09 08 - 07 06 05 04 - 03 02 01 00\n"),
            std::string::npos);
  EXPECT_EQ(r.out, HexTrack(3, kit::SectorPtr(d, 3, 0)));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(DumpCli, AsciiReferenceExample) {
  kit::Disk d = kit::NewDisk(0x16);
  uint8_t* s = kit::SectorPtr(d, 1, 0);
  const std::string text = "SAMPLE TEXT 1.0";
  std::copy(text.begin(), text.end(), s);
  // 0Dh after the text is below 20h, so it shows as a dot, as do the FFh bytes from offset 64 on.
  s[text.size()] = 0x0D;
  for (int i = kAsciiRow; i < kit::kSectorSize; ++i) s[i] = 0xFF;
  // -c switches od to the ASCII form.
  kit::Run r = RunOn(kit::RawDump(d), {"-t1", "-c"});
  const std::string example =
      "\n"
      "Track 1 (01h), sector 0 (00h)\n"
      "\n"
      "  0 (00h)     SAMPLE TEXT 1.0.................................................\n"
      " 64 (40h)     ................................................................\n"
      "128 (80h)     ................................................................\n"
      "192 (C0h)     ................................................................\n"
      "\n"
      "Track 1 (01h), sector 1 (01h)\n";
  EXPECT_EQ(r.out.substr(0, example.size()), example);
  EXPECT_EQ(r.out, AsciiTrack(1, kit::SectorPtr(d, 1, 0)));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(DumpCli, AsciiKeepsBlankAndTildeAndDotsTheRest) {
  kit::Disk d = kit::NewDisk(0x16);
  uint8_t* s = kit::SectorPtr(d, 2, 3);
  // Bytes 0..255 spread the printable run 20h..7Eh across rows 0 and 64; 7Fh ends row 64 as a dot,
  // and rows 128 and 192 are all dots.
  for (int i = 0; i < kit::kSectorSize; ++i) s[i] = static_cast<uint8_t>(i);
  kit::Run r = RunOn(kit::RawDump(d), {"-t2", "-c"});
  const std::string block =
      "\nTrack 2 (02h), sector 3 (03h)\n\n"
      "  0 (00h)     ................................ !\"#$%&'()*+,-./0123456789:;<=>?\n"
      " 64 (40h)     @ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~.\n"
      "128 (80h)     ................................................................\n"
      "192 (C0h)     ................................................................\n";
  EXPECT_NE(r.out.find(block), std::string::npos) << r.out;
  EXPECT_EQ(r.out, AsciiTrack(2, kit::SectorPtr(d, 2, 0)));
  EXPECT_EQ(r.status, 0);
}

TEST_F(DumpCli, DefaultTrackIsTheCatalogueTrack) {
  kit::Disk d = FilledDisk(0x16);
  // Adding a file does not move the default away from track 0.
  kit::AddCode(d, "code", 32768, kit::Pattern(300, 9));
  kit::Run r = RunOn(kit::RawDump(d), {});
  EXPECT_EQ(r.out, HexTrack(0, kit::SectorPtr(d, 0, 0)));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

struct TrackCase {
  uint8_t descriptor;
  const char* option;
  int track;    // the track dumped, or -1 when the number is refused
  int tracks;   // logical tracks of the disk (for message 13)
  // Stays 0 and is unused when the track is accepted.
  int refused;  // the number named by message 13
};

// Logical tracks are cylinders × heads, e.g. 16h: 80 × 2 = 160, so -t159 is the last one accepted.
// -t300 gives 300 − 256 = 44, inside the disk; -tabc reads as 0 and -t+7 as 7.
constexpr TrackCase kTrackCases[] = {
    {0x16, "-t159", 159, 160, 0}, {0x16, "-t160", -1, 160, 160}, {0x16, "-t255", -1, 160, 255},
    {0x17, "-t79", 79, 80, 0},    {0x17, "-t80", -1, 80, 80},    {0x18, "-t79", 79, 80, 0},
    {0x18, "-t80", -1, 80, 80},   {0x19, "-t39", 39, 40, 0},     {0x19, "-t40", -1, 40, 40},
    {0x00, "-t159", 159, 160, 0},  // unknown descriptor: 80 tracks, double sided
    {0xFF, "-t40", -1, 40, 40},    // unknown, odd and above 17h: 40 single sided
    {0x16, "-t300", 44, 160, 0},   // the track number is taken modulo 256
    {0x16, "-tabc", 0, 160, 0},    // no digits: track 0
    {0x16, "-t+7", 7, 160, 0},
};

TEST_F(DumpCli, TrackNumberIsCheckedAgainstTheGeometry) {
  for (const TrackCase& c : kTrackCases) {
    SCOPED_TRACE(testing::Message() << "descriptor " << int(c.descriptor) << " " << c.option);
    kit::Disk d = FilledDisk(c.descriptor);
    kit::Run r = RunOn(kit::RawDump(d), {c.option});
    std::string mount;
    // Descriptors outside 16h..19h put message 37 first on stderr, before any od message.
    if (c.descriptor < 0x16 || c.descriptor > 0x19) {
      char buf[128];
      std::snprintf(buf, sizeof buf,
                    "(ERROR) MountDisk: File 'disk.trd' probably not a BetaDisk; media "
                    "descriptor: %02Xh\n",
                    c.descriptor);
      mount = buf;
    }
    // A refused track prints nothing on stdout and ends with status 5 after the mount line.
    if (c.track < 0) {
      char buf[128];
      std::snprintf(buf, sizeof buf,
                    "(FATAL) MakeDump: Track %u does not exist; disk has only %u tracks\n",
                    c.refused, c.tracks);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, mount + buf);
      EXPECT_EQ(r.status, kStatusFatal);
    } else {
      EXPECT_EQ(r.out, HexTrack(c.track, kit::SectorPtr(d, c.track, 0)));
      EXPECT_EQ(r.err, mount);
      EXPECT_EQ(r.status, 0);
    }
  }
}

TEST_F(DumpCli, RandomSeekDumpsTheSameTrack) {
  kit::Disk d = FilledDisk(0x16);
  kit::Run r = RunOn(kit::RawDump(d), {"-t100", "-S"});
  EXPECT_EQ(r.out, HexTrack(100, kit::SectorPtr(d, 100, 0)));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

constexpr char kEndOfFile[] = "(FATAL) FillBuf: Unexpected end of file 'disk.trd'\n";

TEST_F(DumpCli, TrackBeyondTheEndOfAShortFile) {
  kit::Disk d = FilledDisk(0x16);
  kit::Bytes dump = kit::RawDump(d);
  constexpr int kTracksKept = 3;
  // Only tracks 0..2 remain, 3 × 4096 bytes, so the info sector still mounts.
  dump.resize(kTracksKept * kit::kTrackBytes);
  // With both -S- and -S, track 2 still prints in full, and track 5, past the end, fails with the
  // end of file message.
  for (const char* seek : {"-S-", "-S"}) {
    SCOPED_TRACE(seek);
    kit::Run last = RunOn(dump, {"-t2", seek});
    EXPECT_EQ(last.out, HexTrack(2, kit::SectorPtr(d, 2, 0)));
    EXPECT_EQ(last.err, "");
    EXPECT_EQ(last.status, 0);

    kit::Run past = RunOn(dump, {"-t5", seek});
    EXPECT_EQ(past.out, "");
    EXPECT_EQ(past.err, kEndOfFile);
    EXPECT_EQ(past.status, kStatusFatal);
  }
}

TEST_F(DumpCli, TrackCutShortInsideASector) {
  kit::Disk d = FilledDisk(0x16);
  kit::Bytes dump = kit::RawDump(d);
  // 3 × 4096 + 7 × 256 + 100 = 14180 bytes: track 3 keeps seven whole sectors and 100 bytes of the
  // eighth.
  constexpr int kCut = 3 * kit::kTrackBytes + 7 * kit::kSectorSize + 100;
  dump.resize(kCut);
  for (const char* seek : {"-S-", "-S"}) {
    SCOPED_TRACE(seek);
    kit::Run r = RunOn(dump, {"-t3", seek});
    // Nothing is printed, not even the seven whole sectors: a track cut short gives no partial
    // dump.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kEndOfFile);
    EXPECT_EQ(r.status, kStatusFatal);
  }
}

}  // namespace
