// End-to-end tests of `ls`: listing lines, the scan's checks and the file
// selection, each run of the built binary on a raw dump in its own directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "extract_helpers.h"
#include "run_vemo.h"

namespace {

using cpkit::OnDisk;
using cpkit::PutDisk;
using cpkit::PutEntry;
using cpkit::SetFileCount;
using kit::Entry;

// Disk type byte for kit::NewDisk. On 16h a file at logical track 1 lists as 0/1/01, that is, on
// side 1. On the two single-sided types below the same file lists as 1/0/01 (compare the expected
// rows of the two long-listing tests).
constexpr uint8_t kDoubleSided80 = 0x16;
constexpr uint8_t kSingleSided80 = 0x18;
constexpr uint8_t kSingleSided40 = 0x19;
// Width of the '=' rule that closes the long header.
constexpr int kRuleWidth = 78;
// Room for one long row of about 80 characters, and for the short names of the full-catalogue
// test; snprintf cuts anything longer.
constexpr int kLineSize = 128;

// Header that `ls -l` prints: a blank line, two heading lines and the rule. It comes first in
// every long listing, even one that lists no file.
const std::string kLongHeader =
    "\n"
    "                Addr    Len     B/D  First     First  Last        First  Last\n"
    "Filename  Type  Len(B)  Run(C)  NEG  Tk/Sd/Sc  Abs.S  Abs.S  #Sc  Tk/Sc  Tk/Sc\n" +
    std::string(kRuleWidth, '=') + "\n";

// Standard error line for an erased entry met without -u. The entry's first byte, 01h, is shown as
// '?', while `ls -u` lists it as '&'.
const std::string kErasedSkipped = "(WARN ) MakeDir: Erased file '?ELLO' found: skipped\n";

struct Pos {
  int tk, sd, sc;      // physical track, side, sector number from 1
  // Absolute sector numbers of the first and last data sector, counted as logical track * 16 +
  // sector index; logical track 1 sector 0 is 16.
  int firstAbs, lastAbs;
  int sectors;
  int ltk, lsc;        // logical first track / sector index
  int lltk, llsc;      // logical last track / sector index
};

// One long listing line, built from values worked out by hand.
std::string Row(const char* name, const char* type, unsigned w9, unsigned w11, unsigned neg,
                const Pos& p) {
  // One row fits well within kLineSize; the string returned is built from this buffer.
  char line[kLineSize];
  // Mirrors the listing columns: name padded to 8, type to 5, the two words and NEG right-aligned,
  // the physical place as track/side/sector with the sector from 1. Then come the two absolute
  // numbers, the sector count and the logical first and last places. For example, {1, 1, 15, 62,
  // 65, 4, 3, 14, 4, 1} gives "   1/1/15     62     65    4   3/14   4/01".
  std::snprintf(line, sizeof line,
                "%-8s  %-5s  %5u   %5u  %3u   %2d/%1d/%02d   %4d   %4d  %3d %3d/%02d %3d/%02d\n",
                name, type, w9, w11, neg, p.tk, p.sd, p.sc, p.firstAbs, p.lastAbs, p.sectors,
                p.ltk, p.lsc, p.lltk, p.llsc);
  return line;
}

// prog: BASIC 510/400 in 3 sectors from track 1 sector 0; screen: CODE at
// 16384 with second word 6912 in 27 sectors from track 2 sector 2.
kit::Disk ExampleDisk(uint8_t descriptor) {
  kit::Disk d = kit::NewDisk(descriptor);
  // Entry fields in the order used throughout this file: name, type letter, the two words, sector
  // count, first sector index, first track.
  PutEntry(d, 0, Entry{"prog", 'B', 510, 400, 3, 0, 1});
  PutEntry(d, 1, Entry{"screen", 'C', 16384, 6912, 27, 2, 2});
  // Counts the info sector reports (files, erased). The scan compares them with what it finds, so
  // they must agree here or an error line appears.
  SetFileCount(d, 2, 0);
  return d;
}

TEST(LsListingTest, ShortListingIsOneBareNamePerFile) {
  std::string dir = kit::ScratchDir();
  // The dump goes into its own scratch directory, so no test sees another's disk.
  PutDisk(dir, ExampleDisk(kDoubleSided80));
  kit::Run r = OnDisk(dir, "ls", {});
  EXPECT_EQ(r.out, "prog\nscreen\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// prog at logical track 1 is physical track 0 side 1, sector 1. screen at logical 2/2 is 1/0/03,
// absolute 34 = 2*16+2. Its 27 sectors end at 34+26 = 60, which is logical 3/12; CODE has NEG 0.
TEST(LsListingTest, LongListingOfDoubleSidedDisk) {
  std::string dir = kit::ScratchDir();
  PutDisk(dir, ExampleDisk(kDoubleSided80));
  kit::Run r = OnDisk(dir, "ls", {"-l"});
  EXPECT_EQ(r.out, kLongHeader +
                       "prog      BASIC    510     400    2    0/1/01     16     17    3   1/00   1/01\n"
                       "screen    CODE   16384    6912    0    1/0/03     34     60   27   2/02   3/12\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(LsListingTest, LongListingOfSingleSidedDisksShowsLogicalTrackAndSideZero) {
  // On both single-sided types the logical track equals the physical one and the side is always 0.
  // Track 39 exists on the 40-track type too, so the extra file fits both.
  for (uint8_t descriptor : {kSingleSided80, kSingleSided40}) {
    std::string dir = kit::ScratchDir();
    kit::Disk d = ExampleDisk(descriptor);
    // Last sector of logical track 39: physical sector 16, absolute 39*16+15 = 639.
    PutEntry(d, 2, Entry{"last", 'C', 0, 0, 1, 15, 39});
    SetFileCount(d, 3, 0);
    PutDisk(dir, d);
    kit::Run r = OnDisk(dir, "ls", {"-l"});
    EXPECT_EQ(r.out, kLongHeader +
                         "prog      BASIC    510     400    2    1/0/01     16     17    3   1/00   1/01\n"
                         "screen    CODE   16384    6912    0    2/0/03     34     60   27   2/02   3/12\n"
                         "last      CODE       0       0    0   39/0/16    639    639    1  39/15  39/15\n")
        << "descriptor " << int(descriptor);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(LsListingTest, LongListingOnSideOneOfLastCylinder) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk(kDoubleSided80);
  // Logical track 159 is the last one of a double-sided 80-track disk, physical track 79 side 1.
  // Its sector index 15 is absolute 159*16+15 = 2559.
  PutEntry(d, 0, Entry{"top", 'C', 0, 0, 1, 15, 159});
  SetFileCount(d, 1, 0);
  PutDisk(dir, d);
  kit::Run r = OnDisk(dir, "ls", {"-l"});
  EXPECT_EQ(r.out, kLongHeader +
                       "top       CODE       0       0    0   79/1/16   2559   2559    1 159/15 159/15\n");
  EXPECT_EQ(r.err, "");
}

TEST(LsListingTest, NothingSelectedOrEmptyCataloguePrintsHeaderOnly) {
  std::string dir = kit::ScratchDir();
  PutDisk(dir, ExampleDisk(kDoubleSided80));
  // A pattern that matches no file still prints the long header.
  kit::Run r = OnDisk(dir, "ls", {"-l", "nothing"});
  EXPECT_EQ(r.out, kLongHeader);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);

  std::string empty = kit::ScratchDir();
  PutDisk(empty, kit::NewDisk(kDoubleSided80));
  r = OnDisk(empty, "ls", {"-l"});
  EXPECT_EQ(r.out, kLongHeader);
  EXPECT_EQ(r.err, "");
  // Without -l an empty catalogue prints nothing at all, not even a blank line.
  r = OnDisk(empty, "ls", {});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(LsListingTest, ScanStopsAtTheEndMarker) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk(kDoubleSided80);
  PutEntry(d, 0, Entry{"first", 'C', 0, 0, 1, 0, 1});
  // Slot 1 is left unwritten, so the scan meets its 00h first and must stop there. A scan that
  // went on would list 'ghost'.
  PutEntry(d, 2, Entry{"ghost", 'C', 0, 0, 1, 1, 1});  // behind the 00h of entry 1
  // One file reported matches the one the scan finds, so standard error stays empty only if the
  // scan stopped.
  SetFileCount(d, 1, 0);
  PutDisk(dir, d);
  kit::Run r = OnDisk(dir, "ls", {});
  EXPECT_EQ(r.out, "first\n");
  EXPECT_EQ(r.err, "");
}

// 128 used entries fill the catalogue sectors; the info sector that follows
// them is given a plausible entry so that a walk past the 128th would show.
TEST(LsListingTest, FullCatalogueOf128EntriesNeedsNoEndMarker) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk(kDoubleSided80);
  std::string want;
  // Every slot of the catalogue is used, so no slot is left to hold the end marker.
  for (int i = 0; i < kit::kCatalogueEntries; ++i) {
    char name[kLineSize];
    std::snprintf(name, sizeof name, "f%03d", i);
    // One sector each at sector i % 16 of track 1 + i / 16: slot 0 is 1/0 and slot 127 is 8/15, so
    // no two files share a sector.
    PutEntry(d, i, Entry{name, 'C', 0, 0, 1, static_cast<uint8_t>(i % 16),
                         static_cast<uint8_t>(1 + i / 16)});
    want += std::string(name) + "\n";
  }
  // Written at the very start of the info sector, just after the 128th slot. A scan that read a
  // 129th entry would print 'infosect'.
  auto bogus = kit::EncodeEntry(Entry{"infosect", 'C', 0, 0, 1, 0, 20});
  std::copy(bogus.begin(), bogus.end(), kit::InfoSector(d));
  // File count 128 with no erased file, matching the scan, so no count error is expected.
  SetFileCount(d, kit::kCatalogueEntries, 0);
  PutDisk(dir, d);
  kit::Run r = OnDisk(dir, "ls", {});
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// ---- Scan checks -------------------------------------------------------------

struct ScanCase {
  // Label printed with a failing expectation, to tell the cases apart.
  const char* what;
  std::vector<Entry> entries;  // placed in slots 0, 1, ...
  int files, erased;           // as the info sector reports them
  std::vector<std::string> options;
  // Whole expected standard output; err below is the whole expected standard error.
  const char* out;
  std::string err;
};

// Position of a 3-sector file at logical track 1 sector 0 on a double-sided disk. It is physical
// 0/1/01, absolute 16 to 18 and logical 1/00 to 1/02, so its last sector is the last one
// allocated.
const Pos kAt1_0_3sec{0, 1, 1, 16, 18, 3, 1, 0, 1, 2};

std::vector<ScanCase> ScanCases() {
  // The counts are checked as files minus erased against the live entries found. With 1 file and 2
  // erased, 1 - 2 wraps to 255 in a byte and is reported as "255 vs. 1". DATA of 300 bytes needs
  // ceil(300/256) = 2 sectors. BASIC needs its length plus 4 bytes: 508 + 4 = 512 fits 2 sectors,
  // 510 does not. The snapshot warning comes only for a CODE file of exactly 192 sectors.
  return {
      {"info sector reports more files",
       {{"a", 'C', 0, 0, 1, 0, 1}, {"b", 'C', 0, 0, 1, 1, 1}, {"c", 'C', 0, 0, 1, 2, 1},
        {"d", 'C', 0, 0, 1, 3, 1}},
       5, 0, {}, "a\nb\nc\nd\n",
       "(ERROR) MakeDir: BetaDisk reported more files than VEMO found (5 vs. 4)\n"},
      {"info sector reports fewer files",
       {{"a", 'C', 0, 0, 1, 0, 1}, {"b", 'C', 0, 0, 1, 1, 1}, {"c", 'C', 0, 0, 1, 2, 1}},
       1, 0, {}, "a\nb\nc\n",
       "(ERROR) MakeDir: BetaDisk reported less files than VEMO found (1 vs. 3)\n"},
      {"more erased than files wraps the count", {{"a", 'C', 0, 0, 1, 0, 1}}, 1, 2, {}, "a\n",
       "(ERROR) MakeDir: BetaDisk reported more files than VEMO found (255 vs. 1)\n"},
      {"erased file skipped",
       {{"prog", 'C', 0, 0, 1, 0, 1}, {"\x01" "ELLO", 'C', 0, 0, 1, 1, 1},
        {"ram", 'C', 0, 0, 1, 2, 1}},
       3, 1, {}, "prog\nram\n", kErasedSkipped},
      {"erased file listed with -u",
       {{"prog", 'C', 0, 0, 1, 0, 1}, {"\x01" "ELLO", 'C', 0, 0, 1, 1, 1},
        {"ram", 'C', 0, 0, 1, 2, 1}},
       3, 1, {"-u"}, "prog\n&ELLO\nram\n", ""},
      {"erased name of seven characters",
       {{"\x01" "ABCDEFG", 'C', 0, 0, 1, 0, 1}}, 1, 1, {}, "",
       "(WARN ) MakeDir: Erased file '?ABCDEFG' found: skipped\n"},
      {"file list rejecting files is no shortage",
       {{"a", 'C', 0, 0, 1, 0, 1}, {"b", 'C', 0, 0, 1, 1, 1}, {"c", 'C', 0, 0, 1, 2, 1},
        {"d", 'C', 0, 0, 1, 3, 1}, {"e", 'C', 0, 0, 1, 4, 1}, {"f", 'C', 0, 0, 1, 5, 1},
        {"g", 'C', 0, 0, 1, 6, 1}, {"h", 'C', 0, 0, 1, 7, 1}, {"i", 'C', 0, 0, 1, 8, 1},
        {"j", 'C', 0, 0, 1, 9, 1}},
       10, 0, {"c", "h"}, "c\nh\n", ""},
      {"unknown type letter", {{"odd", '#', 1000, 77, 2, 0, 1}}, 1, 0, {},
       "odd\n", "(ERROR) MakeEntry: Unknown type '#' in file 'odd'; CODE assumed\n"},
      {"unknown type of an erased file shows its stored first byte",
       {{"\x01" "ELLO", 'X', 0, 0, 1, 0, 1}}, 1, 1, {"-u"}, "&ELLO\n",
       "(ERROR) MakeEntry: Unknown type 'X' in file '\x01" "ELLO'; CODE assumed\n"},
      {"unknown type with 192 sectors is no snapshot warning",
       {{"odd", 'Z', 0, 0, 192, 0, 1}}, 1, 0, {}, "odd\n",
       "(ERROR) MakeEntry: Unknown type 'Z' in file 'odd'; CODE assumed\n"},
      {"snapshot of 192 sectors", {{"snap", 'C', 16384, 49152, 192, 0, 1}}, 1, 0, {}, "snap\n",
       "(WARN ) MakeEntry: BetaDisk file 'snap' may be an unconvertible snapshot\n"},
      {"191 and 193 sectors are no snapshot",
       {{"s191", 'C', 0, 0, 191, 0, 1}, {"s193", 'C', 0, 0, 193, 0, 13}}, 2, 0, {},
       "s191\ns193\n", ""},
      {"DATA 300 bytes in 3 sectors", {{"arr", 'D', 32768, 300, 3, 0, 1}}, 1, 0, {}, "arr\n",
       "(ERROR) CheckLength: File 'arr' needs 2 sectors but allocates 3 sectors\n"},
      {"DATA 300 bytes in 3 sectors with -s", {{"arr", 'D', 32768, 300, 3, 0, 1}}, 1, 0, {"-s"},
       "arr\n",
       "(ERROR) CheckLength: File 'arr' needs 2 sectors but allocates 3 sectors\n"
       "(WARN ) CheckLength: Filesize adjusted; 'arr' now 768 bytes long\n"},
      {"BASIC of 0 sectors", {{"zero", 'B', 510, 400, 0, 0, 1}}, 1, 0, {}, "zero\n",
       "(ERROR) CheckLength: File 'zero' needs 3 sectors but allocates 0 sectors\n"},
      {"BASIC 510 bytes in 2 sectors", {{"prog", 'B', 510, 510, 2, 0, 1}}, 1, 0, {}, "prog\n",
       "(ERROR) CheckLength: File 'prog' needs 3 sectors but allocates 2 sectors\n"},
      {"BASIC 508 bytes fits 2 sectors exactly", {{"prog", 'B', 508, 508, 2, 0, 1}}, 1, 0, {},
       "prog\n", ""},
  };
}

TEST(LsScanTest, ChecksReportAndListingGoesOn) {
  for (const ScanCase& c : ScanCases()) {
    std::string dir = kit::ScratchDir();
    kit::Disk d = kit::NewDisk(kDoubleSided80);
    // Entries go to consecutive slots, so the slot after the last stays 00h and ends the scan.
    for (std::size_t i = 0; i < c.entries.size(); ++i)
      PutEntry(d, static_cast<int>(i), c.entries[i]);
    SetFileCount(d, c.files, c.erased);
    PutDisk(dir, d);
    kit::Run r = OnDisk(dir, "ls", c.options);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    // Every check only reports: ls still lists the files and exits with status 0.
    EXPECT_EQ(r.status, 0) << c.what;
  }
}

// Long lines show what the scan made of each entry: NEG, the last data
// sector and the raw words of the catalogue.
struct LongCase {
  const char* what;
  Entry entry;
  std::vector<std::string> options;
  std::string line;
  std::string err;
};

std::vector<LongCase> LongCases() {
  // 300 bytes need ceil(300/256) = 2 sectors; three cases below expect this line.
  const char* kNeeds2of3 = "(ERROR) CheckLength: File 'arr' needs 2 sectors but allocates 3 sectors\n";
  // NEG is the unused tail of the data sectors. DATA 300 in 2 sectors gives 512 - 300 = 212. With
  // -s the size becomes the whole allocation, 3 * 256 = 768, and NEG 0. The track-boundary case
  // starts at logical 3/14, absolute 3*16+14 = 62, physical 1/1/15. Its 1000 bytes in 4 sectors
  // leave 1024 - 1000 = 24 and end at 65, logical 4/01.
  return {
      {"unknown type is CODE of whole sectors", {"odd", '#', 1000, 77, 2, 0, 1}, {},
       Row("odd", "CODE", 1000, 77, 0, {0, 1, 1, 16, 17, 2, 1, 0, 1, 1}),
       "(ERROR) MakeEntry: Unknown type '#' in file 'odd'; CODE assumed\n"},
      {"CODE length word is shown, not used", {"scr", 'C', 32768, 6900, 27, 0, 1}, {},
       Row("scr", "CODE", 32768, 6900, 0, {0, 1, 1, 16, 42, 27, 1, 0, 2, 10}), ""},
      {"snapshot stays listed", {"snap", 'C', 16384, 49152, 192, 0, 1}, {},
       Row("snap", "CODE", 16384, 49152, 0, {0, 1, 1, 16, 207, 192, 1, 0, 12, 15}),
       "(WARN ) MakeEntry: BetaDisk file 'snap' may be an unconvertible snapshot\n"},
      {"DATA 300 in 2 sectors", {"arr", 'D', 32768, 300, 2, 0, 1}, {},
       Row("arr", "DATA", 32768, 300, 212, {0, 1, 1, 16, 17, 2, 1, 0, 1, 1}), ""},
      {"DATA 300 in 3 sectors keeps NEG", {"arr", 'D', 32768, 300, 3, 0, 1}, {},
       Row("arr", "DATA", 32768, 300, 212, kAt1_0_3sec), kNeeds2of3},
      {"DATA 300 in 3 sectors with -s", {"arr", 'D', 32768, 300, 3, 0, 1}, {"-s"},
       Row("arr", "DATA", 32768, 300, 0, kAt1_0_3sec),
       std::string(kNeeds2of3) + "(WARN ) CheckLength: Filesize adjusted; 'arr' now 768 bytes long\n"},
      {"BASIC 512 in 3 sectors: trailer alone in the third",
       {"prog", 'B', 512, 400, 3, 0, 1}, {},
       Row("prog", "BASIC", 512, 400, 0, {0, 1, 1, 16, 17, 3, 1, 0, 1, 1}), ""},
      {"BASIC 496 in 2 sectors", {"prog", 'B', 496, 400, 2, 0, 1}, {},
       Row("prog", "BASIC", 496, 400, 16, {0, 1, 1, 16, 17, 2, 1, 0, 1, 1}), ""},
      {"BASIC 510 in 4 sectors", {"prog", 'B', 510, 400, 4, 0, 1}, {},
       Row("prog", "BASIC", 510, 400, 2, {0, 1, 1, 16, 18, 4, 1, 0, 1, 2}),
       "(ERROR) CheckLength: File 'prog' needs 3 sectors but allocates 4 sectors\n"},
      {"BASIC 510 in 4 sectors with -s takes the whole allocation",
       {"prog", 'B', 510, 400, 4, 0, 1}, {"-s"},
       Row("prog", "BASIC", 510, 400, 0, {0, 1, 1, 16, 19, 4, 1, 0, 1, 3}),
       "(ERROR) CheckLength: File 'prog' needs 3 sectors but allocates 4 sectors\n"
       "(WARN ) CheckLength: Filesize adjusted; 'prog' now 1024 bytes long\n"},
      {"DATA across a track boundary", {"arr", 'D', 40000, 1000, 4, 14, 3}, {},
       Row("arr", "DATA", 40000, 1000, 24, {1, 1, 15, 62, 65, 4, 3, 14, 4, 1}), ""},
  };
}

TEST(LsScanTest, LongLinesShowWhatTheScanMadeOfTheEntry) {
  for (const LongCase& c : LongCases()) {
    std::string dir = kit::ScratchDir();
    kit::Disk d = kit::NewDisk(kDoubleSided80);
    PutEntry(d, 0, c.entry);
    SetFileCount(d, 1, 0);
    PutDisk(dir, d);
    // -l always comes first, then the options of the case.
    std::vector<std::string> options = {"-l"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    kit::Run r = OnDisk(dir, "ls", options);
    EXPECT_EQ(r.out, kLongHeader + c.line) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
  }
}

// ---- Selection ---------------------------------------------------------------

// Eight files and one erased entry (&ELLO) between them.
kit::Disk SelectionDisk() {
  kit::Disk d = kit::NewDisk(kDoubleSided80);
  // Nine slots: the fourth is erased (first byte 01h), "abcdefgh" fills all eight name bytes and
  // "abcdefg" leaves one blank.
  const char* names[] = {"prog", "program", "PROG", "\x01" "ELLO", "ram",
                         "log",  "abab",    "abcdefgh", "abcdefg"};
  int slot = 0;
  for (const char* n : names) {
    // Each file takes sector index slot on track 1, so the nine places differ.
    PutEntry(d, slot, Entry{n, 'C', 0, 0, 1, static_cast<uint8_t>(slot), 1});
    ++slot;
  }
  // Nine files with one erased: 9 - 1 = 8 agrees with the eight live entries, so the only message
  // left is the erased-file warning.
  SetFileCount(d, slot, 1);
  return d;
}

// The eight live names in catalogue order, without the erased one.
constexpr char kAllFiles[] = "prog\nprogram\nPROG\nram\nlog\nabab\nabcdefgh\nabcdefg\n";

struct SelectCase {
  std::vector<std::string> words;
  std::string listFile;  // written to list.txt when not empty
  const char* out;
  bool erasedShown;      // -u given: no message 9
};

std::vector<SelectCase> SelectCases() {
  // Matching is case-sensitive and keeps catalogue order with no duplicates. '*' matches at either
  // end or both. A pattern is cut to eight characters: "abcdefghij" works as "abcdefgh". A lone
  // "*" among the words selects every file. When a @ file is named only its lines select: "log"
  // and "abab" beside it change nothing, and a "*" line or a blank line selects no file. CRLF line
  // ends are taken as LF.
  return {
      {{}, "", kAllFiles, false},
      {{"prog"}, "", "prog\n", false},
      {{"PROG"}, "", "PROG\n", false},
      {{"pro*"}, "", "prog\nprogram\n", false},
      {{"*ram"}, "", "program\nram\n", false},
      {{"*og*"}, "", "prog\nprogram\nlog\n", false},
      {{"*ab"}, "", "abab\n", false},
      {{"ab*"}, "", "abab\nabcdefgh\nabcdefg\n", false},
      {{"abcdefghij"}, "", "abcdefgh\n", false},
      {{"abcdefgh*"}, "", "abcdefgh\n", false},
      {{"*abcdefg*"}, "", "abcdefg\n", false},  // cut to *abcdefg: ends with
      {{"ram", "prog"}, "", "prog\nram\n", false},
      {{"x*", "*", "nothing"}, "", kAllFiles, false},
      {{"**"}, "", "", false},
      {{"ELLO"}, "", "", false},
      {{"&*"}, "", "", false},
      {{"-u", "&*"}, "", "&ELLO\n", true},
      {{"-u", "*LLO"}, "", "&ELLO\n", true},
      {{"@list.txt"}, "*\n", "", false},
      {{"@list.txt"}, "\n", "", false},
      {{"@list.txt"}, "prog\r\n\r\nram\r\n", "prog\nram\n", false},
      {{"log", "@list.txt", "abab"}, "pro*\n", "prog\nprogram\n", false},
      {{"@list.txt", "*"}, "abab\n", "abab\n", false},
  };
}

TEST(LsSelectTest, PatternsSelectByNameInCatalogueOrder) {
  for (const SelectCase& c : SelectCases()) {
    std::string dir = kit::ScratchDir();
    PutDisk(dir, SelectionDisk());
    // list.txt is written only for the cases that name it; the others run without it.
    if (!c.listFile.empty()) kit::WriteText(dir + "/list.txt", c.listFile);
    std::string shown;
    // Quoted words, so that a failure shows which case it was; an empty word shows as ''.
    for (const auto& w : c.words) shown += "'" + w + "' ";
    kit::Run r = OnDisk(dir, "ls", c.words);
    EXPECT_EQ(r.out, c.out) << shown;
    // Without -u the erased entry is skipped with its warning in every case, whatever is selected.
    EXPECT_EQ(r.err, c.erasedShown ? "" : kErasedSkipped) << shown;
    EXPECT_EQ(r.status, 0) << shown;
  }
}

TEST(LsSelectTest, EmptyListFileSelectsNothing) {
  std::string dir = kit::ScratchDir();
  PutDisk(dir, SelectionDisk());
  kit::WriteText(dir + "/empty.txt", "");
  // -u keeps standard error empty, so the test sees that an empty list selects no file rather than
  // skipping the erased one.
  kit::Run r = OnDisk(dir, "ls", {"-u", "@empty.txt"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(LsSelectTest, EmptyPatternSelectsOnlyTheBlankName) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk(kDoubleSided80);
  PutEntry(d, 0, Entry{"named", 'C', 0, 0, 1, 0, 1});
  PutEntry(d, 1, Entry{"", 'C', 0, 0, 1, 1, 1});  // eight blanks
  SetFileCount(d, 2, 0);
  PutDisk(dir, d);
  // An empty pattern matches only the all-blank name, which prints as an empty line.
  kit::Run r = OnDisk(dir, "ls", {""});
  EXPECT_EQ(r.out, "\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
