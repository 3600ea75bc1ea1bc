// What vemo does with dumps of old floppies gone bad, and with targets it
// cannot write: one table of end-to-end cases, each with its exact output,
// messages and exit status, and the proof that nothing outside the target
// directory changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "hardening_helpers.h"
#include "run_vemo.h"

namespace {

using harden::Bytes;
using harden::kDump;
using harden::kStatusError;
using harden::kStatusFatal;
using kit::Entry;

// Size of the big list file, 1 << 20 = 1048576 bytes.
constexpr int kListFileBytes = 1 << 20;
constexpr int kMaxTargetDir = 63;  // TgtDir and DOSFname hold 63 characters

// Both lines name "disk.trd", the kDump file that every case passes with -Fdisk.trd.
const std::string kEof = "(FATAL) FillBuf: Unexpected end of file 'disk.trd'\n";
const std::string kNoMount = "(FATAL) MountDisk: Unable to mount file 'disk.trd'\n";

std::string Damaged(const std::string& name) {
  return "(WARN ) CopyFile: BetaDisk file '" + name + "' has a damaged extent; written empty\n";
}

// A BASIC program's autostart report comes before its copy message.
std::string BasicCopied(const std::string& name, const std::string& host, unsigned line) {
  return "(INFO ) RunLine: Program '" + name + "' runs from line " + std::to_string(line) + "\n" +
         harden::Copied(name, host);
}

// Same text as MountDisk prints for a descriptor outside 16h–19h; %02X shows 0xFF as "FFh". dump
// is a base name, as in "full" for /dev/full.
std::string NotBetaDisk(const std::string& dump, unsigned d) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(ERROR) MountDisk: File '%s' probably not a BetaDisk; media descriptor: %02Xh\n",
                dump.c_str(), d);
  return buf;
}

// level is given padded to five characters ("WARN "), as the messages print their level.
std::string TooLong(const char* who, const char* level, const std::string& path) {
  return std::string("(") + level + ") " + who + ": Path '" + path + "' does not fit in 63 characters; refused\n";
}

// Writes under the default name kDump unless another name is given.
void Put(const std::string& dir, const Bytes& bytes, const std::string& name = kDump) {
  kit::WriteFile(dir + "/" + name, bytes);
}

// Reads a file relative to the scratch directory, for comparing copied output.
Bytes Expect(const std::string& dir, const std::string& rel) { return kit::ReadBytes(dir + "/" + rel); }

// A double-sided 80-track disk with one small program on track 1.
kit::Disk SmallDisk() {
  kit::Disk d = kit::NewDisk(0x16, "BAD");
  kit::AddBasic(d, "prog", kit::Pattern(300, 1), 300, 10);
  return d;
}

// ---- The cases ------------------------------------------------------------------

struct Case {
  std::string name;
  std::function<void(const std::string& dir)> setup;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
  // With "", even directories made by setup must stay as they were.
  std::string target;  // the one subdirectory allowed to change ("" none)
  std::function<void(const std::string& dir)> check = nullptr;
};

std::vector<Case> ShortDumps() {
  // Raw and Ana of n write the first n tracks, so these hold track 0 only and the cut cases take
  // bytes from them.
  const Bytes track0Raw = harden::Raw(SmallDisk(), 1);
  const Bytes track0Ana = harden::Ana(SmallDisk(), 1);
  return {
      {"empty raw dump", [](auto& dir) { Put(dir, {}); }, {"ls", "-M0", "-Fdisk.trd"}, "", kEof, kStatusFatal, ""},
      {"empty AnaDisk dump", [](auto& dir) { Put(dir, {}); }, {"ls", "-Fdisk.trd"}, "", kEof, kStatusFatal, ""},
      {"raw dump of 1 byte", [](auto& dir) { Put(dir, {0x16}); }, {"di", "-M0", "-Fdisk.trd"}, "", kEof,
       kStatusFatal, ""},
      {"AnaDisk dump of 1 byte", [](auto& dir) { Put(dir, {0x00}); }, {"df", "-Fdisk.trd"}, "", kEof, kStatusFatal,
       ""},
      {"raw dump one track minus one byte",
       [=](auto& dir) { Put(dir, Bytes(track0Raw.begin(), track0Raw.end() - 1)); }, {"ls", "-M0", "-Fdisk.trd"}, "",
       kEof, kStatusFatal, ""},
      {"AnaDisk dump one track minus one byte",
       [=](auto& dir) { Put(dir, Bytes(track0Ana.begin(), track0Ana.end() - 1)); }, {"od", "-Fdisk.trd"}, "", kEof,
       kStatusFatal, ""},
      {"cp from a truncated dump writes nothing",
       [=](auto& dir) {
         // 100 bytes is short of track 0, so cp fails while mounting and out stays empty. Because
         // target is "", the snapshot also covers out.
         Put(dir, Bytes(track0Raw.begin(), track0Raw.begin() + 100));
         harden::MakeDir(dir, "out");
       },
       {"cp", "-M0", "-Fdisk.trd", "out"}, "", kEof, kStatusFatal, "",
       [](auto& dir) { EXPECT_TRUE(harden::ListDir(dir + "/out").empty()); }},
  };
}

std::vector<Case> NoDumpAtAll() {
  return {
      {"dump is a directory", [](auto& dir) { harden::MakeDir(dir, kDump); }, {"ls", "-M0", "-Fdisk.trd"}, "",
       kNoMount, kStatusFatal, ""},
      {"dump is missing", [](auto&) {}, {"di", "-Fdisk.trd"}, "", kNoMount, kStatusFatal, ""},
      // Readable by name but not by content, even for root.
      {"dump cannot be read", [](auto&) {}, {"ls", "-M0", "-F/proc/self/mem"}, "",
       "(FATAL) FillBuf: Unknown error reading file 'mem'\n", kStatusFatal, ""},
      {"dump is no disk at all", [](auto&) {}, {"ls", "-M0", "-F/dev/full"}, "", NotBetaDisk("full", 0), 0, ""},
  };
}

// 128 one-sector CODE files f000 to f127: the catalogue fills its eight
// sectors and has no end marker.
kit::Disk FullCatalogue() {
  kit::Disk d = kit::NewDisk(0x16, "FULL");
  for (int i = 0; i < kit::kCatalogueEntries; ++i) {
    char name[8];
    // "f%03d" yields f000 to f127, four characters plus the terminator, well within name[8].
    std::snprintf(name, sizeof name, "f%03d", i);
    kit::AddCode(d, name, 0x8000, kit::Pattern(kit::kSectorSize, static_cast<uint8_t>(i)));
  }
  return d;
}

// A catalogue of 128 entries with no end marker must still be read to its last entry: ls prints
// every name, and cp copies every file, all 128 with the .cod extension.
std::vector<Case> Catalogues() {
  std::string names, copied;
  for (int i = 0; i < kit::kCatalogueEntries; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "f%03d", i);
    names += std::string(name) + "\n";
    copied += harden::Copied(name, "out/" + std::string(name) + ".cod");
  }
  return {
      {"128 entries without end marker listed",
       [](auto& dir) { Put(dir, harden::Raw(FullCatalogue(), 10)); }, {"ls", "-M0", "-Fdisk.trd"}, names, "", 0, ""},
      {"128 entries without end marker copied",
       [](auto& dir) {
         Put(dir, harden::Raw(FullCatalogue(), 10));
         harden::MakeDir(dir, "out");
       },
       {"cp", "-M0", "-C0", "-Fdisk.trd", "out"}, "", copied, 0, "out",
       [](auto& dir) {
         ASSERT_EQ(harden::ListDir(dir + "/out").size(), 128u);
         EXPECT_EQ(Expect(dir, "out/f127.cod"), kit::Pattern(kit::kSectorSize, 127));
       }},
  };
}

// Entries whose extent leaves the dump file or the disk.
std::vector<Case> Extents() {
  const Bytes tail = kit::Pattern(20 * kit::kSectorSize, 7);
  return {
      {"entry beyond the end of the file",
       [](auto& dir) {
         kit::Disk d = SmallDisk();
         // "late" claims 2 sectors at track 20 while the dump holds 3 tracks. -S with the one name
         // "late" copies only that file, which hits the end of the file before anything is
         // written.
         harden::PutEntry(d, 1, harden::MakeEntry("late", 'C', 0x8000, 512, 2, 20));
         harden::SetFileCount(d, 2);
         Put(dir, harden::Raw(d, 3));
         harden::MakeDir(dir, "out");
       },
       {"cp", "-M0", "-C0", "-Fdisk.trd", "-S", "late", "out"}, "", kEof, kStatusFatal, "out",
       [](auto& dir) { EXPECT_TRUE(harden::ListDir(dir + "/out").empty()); }},
      // The file being written when the dump ends keeps what was written.
      {"entry running past the end of the file",
       [=](auto& dir) {
         kit::Disk d = SmallDisk();
         // "tail" starts at track 1, sector 8 and claims 20 sectors, but the dump holds 2 tracks.
         // Only sectors 8 to 15 of track 1 exist, so tail.cod keeps 8 * 256 bytes before the
         // FATAL. prog, copied earlier, is complete.
         harden::PutEntry(d, 1, harden::MakeEntry("tail", 'C', 0x8000, 5120, 20, 1, 8), tail);
         harden::SetFileCount(d, 2);
         Put(dir, harden::Raw(d, 2));
         harden::MakeDir(dir, "out");
       },
       {"cp", "-M0", "-C0", "-Fdisk.trd", "out"}, "",
       BasicCopied("prog", "out/prog.bas", 10) + kEof,
       kStatusFatal, "out",
       [=](auto& dir) {
         EXPECT_EQ(Expect(dir, "out/prog.bas"), kit::Pattern(300, 1));
         EXPECT_EQ(Expect(dir, "out/tail.cod"), Bytes(tail.begin(), tail.begin() + 8 * kit::kSectorSize));
       }},
      {"entries beyond and across the end of the disk",
       [](auto& dir) {
         // With descriptor 19h the disk has 40 single-sided tracks. "far" starts at track 200, and
         // "over" needs 16 sectors from track 39, sector 8, where only 8 remain. Both are written
         // empty with a warning, while "good" is copied in full.
         kit::Disk d = kit::NewDisk(0x19, "SS40");
         harden::PutEntry(d, 0, harden::MakeEntry("far", 'C', 0x8000, 256, 1, 200));
         harden::PutEntry(d, 1, harden::MakeEntry("over", 'C', 0x8000, 4096, 16, 39, 8));
         // Resets the allocation so that "good" takes entry 2 and starts at track 1, sector 0,
         // clear of the hand-made entries.
         d.nextTrack = 1;
         d.nextSector = 0;
         d.entries = 2;
         kit::AddCode(d, "good", 0x6000, kit::Pattern(700, 3));
         harden::SetFileCount(d, 3);
         Put(dir, harden::Raw(d));
         harden::MakeDir(dir, "out");
       },
       {"cp", "-M0", "-C4", "-Fdisk.trd", "out"}, "",
       Damaged("far") + harden::Copied("far", "out/far.tap") + Damaged("over") +
           harden::Copied("over", "out/over.tap") + harden::Copied("good", "out/good.tap"),
       0, "out",
       [](auto& dir) {
         EXPECT_TRUE(Expect(dir, "out/far.tap").empty());
         EXPECT_TRUE(Expect(dir, "out/over.tap").empty());
         // 21 bytes come before the data block, then its 2 length bytes and flag byte, then 768
         // bytes (the 3 sectors that hold 700 bytes of data), then 1 checksum byte.
         EXPECT_EQ(Expect(dir, "out/good.tap").size(), 21u + 3u + 768u + 1u);
       }},
  };
}

// BASIC program of 65535 bytes in 255 sectors from track 1: the length
// word wraps in the sector check, the data run to track 16, sector index 13.
kit::Disk HugeBasic() {
  kit::Disk d = kit::NewDisk(0x16, "HUGE");
  harden::PutEntry(d, 0, harden::MakeEntry("huge", 'B', 65535, 65535, 255, 1),
                   kit::Pattern(255 * kit::kSectorSize, 9));
  // The autostart line behind the program's 65535th byte.
  uint8_t* last = kit::SectorPtr(d, 16, 0);
  last[13 * kit::kSectorSize + 257] = 0x34;
  last[13 * kit::kSectorSize + 258] = 0x12;
  harden::SetFileCount(d, 1);
  return d;
}

std::vector<Case> Counts() {
  const Bytes big = kit::Pattern(255 * kit::kSectorSize, 4);
  return {
      {"sector counts of 0",
       [](auto& dir) {
         kit::Disk d = SmallDisk();
         // "none" is CODE with 0 bytes in 0 sectors, and "zero" is BASIC of 100 bytes in 0
         // sectors. Only "zero" fails CheckLength, and that message comes before any copy. Both
         // are written empty with a warning.
         harden::PutEntry(d, 1, harden::MakeEntry("none", 'C', 0x8000, 0, 0, 1));
         harden::PutEntry(d, 2, harden::MakeEntry("zero", 'B', 100, 100, 0, 1));
         harden::SetFileCount(d, 3);
         Put(dir, harden::Raw(d, 2));
         harden::MakeDir(dir, "out");
       },
       {"cp", "-M0", "-C0", "-Fdisk.trd", "out"}, "",
       "(ERROR) CheckLength: File 'zero' needs 1 sectors but allocates 0 sectors\n" +
           BasicCopied("prog", "out/prog.bas", 10) + Damaged("none") + harden::Copied("none", "out/none.cod") + Damaged("zero") +
           harden::Copied("zero", "out/zero.bas"),
       0, "out",
       [](auto& dir) {
         EXPECT_TRUE(Expect(dir, "out/none.cod").empty());
         EXPECT_TRUE(Expect(dir, "out/zero.bas").empty());
       }},
      {"sector count of 255",
       [=](auto& dir) {
         kit::Disk d = kit::NewDisk(0x16, "BIG");
         // The entry's length is 0 but it holds 255 sectors; the tape block must carry all 255 *
         // 256 = 65280 bytes. The 17 tracks hold track 0 and the 16 tracks the data need.
         harden::PutEntry(d, 0, harden::MakeEntry("big", 'C', 0x6000, 0, 255, 1), big);
         harden::SetFileCount(d, 1);
         Put(dir, harden::Raw(d, 17));
         harden::MakeDir(dir, "out");
       },
       {"cp", "-M0", "-C4", "-Fdisk.trd", "out"}, "", harden::Copied("big", "out/big.tap"), 0, "out",
       [=](auto& dir) {
         Bytes got = Expect(dir, "out/big.tap");
         ASSERT_EQ(got.size(), 21u + 3u + big.size() + 1u);
         // Data block length word: 65280 data bytes, flag and checksum.
         EXPECT_EQ(got[21], 0x02);
         // 65280 + 2 = 65282 = FF02h, stored low byte first; got[23] is the flag byte and the last
         // byte is the checksum.
         EXPECT_EQ(got[22], 0xFF);
         EXPECT_EQ(got[23], 0xFF);
         EXPECT_EQ(Bytes(got.begin() + 24, got.end() - 1), big);
       }},
      {"BASIC length of 0",
       [](auto& dir) {
         kit::Disk d = kit::NewDisk(0x16, "EMPTY");
         // A BASIC program of length 0 in one sector is written empty with a warning; -C1 still
         // gives it the .bas extension.
         harden::PutEntry(d, 0, harden::MakeEntry("empty", 'B', 0, 0, 1, 1));
         harden::SetFileCount(d, 1);
         Put(dir, harden::Raw(d, 2));
         harden::MakeDir(dir, "out");
       },
       {"cp", "-M0", "-C1", "-Fdisk.trd", "out"}, "", Damaged("empty") + harden::Copied("empty", "out/empty.bas"), 0,
       "out", [](auto& dir) { EXPECT_TRUE(Expect(dir, "out/empty.bas").empty()); }},
      {"BASIC length of 65535",
       [](auto& dir) {
         Put(dir, harden::Raw(HugeBasic(), 17));
         harden::MakeDir(dir, "out");
       },
       {"cp", "-M0", "-C0", "-Fdisk.trd", "out"}, "",
       // The line stands at the length word + 2, beyond the 255 sectors: no line.
       "(ERROR) CheckLength: File 'huge' needs 1 sectors but allocates 255 sectors\n"
       "(WARN ) RunLine: Unable to determine autoRUN linenumber of program 'huge'\n" +
           harden::Copied("huge", "out/huge.bas"),
       0, "out",
       [](auto& dir) {
         const Bytes all = kit::Pattern(255 * kit::kSectorSize, 9);
         // The copy holds only a prefix of the pattern, shorter than the 65535 bytes the entry
         // claims, and no autostart line is reported.
         EXPECT_EQ(Expect(dir, "out/huge.bas"), Bytes(all.begin(), all.begin() + 65023));
       }},
  };
}

// An array of `dims` dimensions of the given sizes (the rest 1) and `tail`
// element bytes.
Bytes Array(int dims, std::vector<uint16_t> sizes, std::size_t tail) {
  // Layout: one dimension-count byte, then one 16-bit size per dimension with the low byte first,
  // then the elements. Array(0, {}, 5) is 1 + 5 = 6 bytes, Array(1, {0}, 5) is 1 + 2 + 5 = 8, and
  // Array(127, {}, 5) is 1 + 254 + 5 = 260, the sizes the messages report.
  Bytes b{static_cast<uint8_t>(dims)};
  // Unlisted dimensions are padded with size 1; with dims 0 this empties sizes.
  sizes.resize(static_cast<std::size_t>(dims), 1);
  for (uint16_t s : sizes) {
    b.push_back(static_cast<uint8_t>(s & 0xFF));
    b.push_back(static_cast<uint8_t>(s >> 8));
  }
  Bytes elements = kit::Pattern(tail, 5);
  b.insert(b.end(), elements.begin(), elements.end());
  return b;
}

// The element count is the product of the sizes: 65535 * 2 = 131070 is too many and the file falls
// back to CODE, while a size of 0 gives 0 elements and counts as corrupt. Zero dimensions count as
// 1 element and stay a numeric array.
std::vector<Case> Arrays() {
  struct A {
    const char* name;
    Bytes data;
  };
  const std::vector<A> arrays = {
      {"nodims", Array(0, {}, 5)},
      {"dims127", Array(127, {}, 5)},
      {"many127", Array(127, {65535, 2}, 5)},
      {"zerodim", Array(1, {0}, 5)},
  };
  return {
      {"arrays of 0 and 127 dimensions and of a dimension 0",
       [=](auto& dir) {
         kit::Disk d = kit::NewDisk(0x16, "ARRAYS");
         for (const A& a : arrays) kit::AddFile(d, harden::MakeEntry(a.name, 'D', 0x9000,
                                                                     static_cast<uint16_t>(a.data.size()), 0, 0),
                                                a.data);
         Put(dir, harden::Raw(d, 2));
         harden::MakeDir(dir, "out");
       },
       {"cp", "-M0", "-C0", "-Fdisk.trd", "out"}, "",
       "(INFO ) GetAType: 'nodims' (6 bytes) contains numeric array A (1 elem. in 0 dims.)\n" +
           harden::Copied("nodims", "out/nodims.nmb") +
           "(INFO ) GetAType: 'dims127' (260 bytes) contains numeric array A (1 elem. in 127 dims.)\n" +
           harden::Copied("dims127", "out/dims127.nmb") +
           "(INFO ) GetAType: 'many127' (260 bytes) contains invalid array A (131070 elem. in 127 dims.)\n"
           "(ERROR) GetAType: Too many elements: file 'many127' written as CODE\n" +
           harden::Copied("many127", "out/many127.cod") +
           "(INFO ) GetAType: 'zerodim' (8 bytes) contains invalid array A (0 elem. in 1 dims.)\n"
           "(ERROR) GetAType: Corrupt data: file 'zerodim' written as CODE\n" +
           harden::Copied("zerodim", "out/zerodim.cod"),
       0, "out",
       [=](auto& dir) {
         for (const A& a : arrays) {
           // Only nodims, the one with a zero dimension-count byte, and dims127 stay .nmb. Every
           // file, whatever its extension, must hold its bytes unchanged.
           std::string ext = a.data[0] == 0 || std::string(a.name) == "dims127" ? ".nmb" : ".cod";
           EXPECT_EQ(Expect(dir, "out/" + std::string(a.name) + ext), a.data) << a.name;
         }
       }},
  };
}

// Every AnaDisk header wrong in every field: cylinder, side, recorded track
// and sector number.
kit::AnaOptions AllWrong() {
  kit::AnaOptions opt;
  // Applies to every header of every track. Bytes 0, 1, 2 and 4 are cylinder, side, recorded track
  // and sector number, the same fields as kHdrCylinder and the rest in the AnaDisk tests.
  opt.editHeader = [](int, int, uint8_t* h) {
    h[0] = 0x50;
    h[1] = 0x07;
    h[2] = 0x51;
    h[4] = 0x20;
  };
  return opt;
}

// Four lines per position 1 to 16 of a 1:1 track on cylinder 0. side is the expected side, and
// sectorChecker names who reports the sector, GetILeave on track 0 and CheckHeader elsewhere. The
// expected sector equals the position, e.g. position 3 gives "Calc. sector (03h)".
std::string WrongHeaderLines(int side, const char* sectorChecker) {
  std::string lines;
  for (int pos = 1; pos <= kit::kSectorsPerTrack; ++pos) {
    char buf[96];
    lines += "(ERROR) CheckHeader: Invalid sector header: Fys. track (50h)/Log. track (51h)\n";
    lines += "(ERROR) CheckHeader: Invalid sector header: Fys. track (50h)/Calc. track (00h)\n";
    std::snprintf(buf, sizeof buf, "(ERROR) CheckHeader: Invalid sector header: Fys. side (07h)/Calc. side (%02Xh)\n",
                  side);
    lines += buf;
    std::snprintf(buf, sizeof buf, "(ERROR) %s: Invalid sector header: Fys. sector (20h)/Calc. sector (%02Xh)\n",
                  sectorChecker, pos);
    lines += buf;
  }
  return lines;
}

// ls reads only track 0, so it prints one set of lines. cp also reads track 1, cylinder 0 side 1,
// where prog lies, so a second set follows, and the data still copy intact. At -D4 the first line
// ends the run with status 4 and no output.
std::vector<Case> Headers() {
  return {
      // Reported sector by sector; the data still go where the 1:1 order says.
      {"headers with every field wrong",
       [](auto& dir) { Put(dir, harden::Ana(SmallDisk(), 2, AllWrong())); }, {"ls", "-Fdisk.trd"}, "prog\n",
       WrongHeaderLines(0, "GetILeave"), 0, ""},
      {"headers with every field wrong, copied",
       [](auto& dir) {
         Put(dir, harden::Ana(SmallDisk(), 2, AllWrong()));
         harden::MakeDir(dir, "out");
       },
       {"cp", "-C0", "-Fdisk.trd", "out"}, "",
       WrongHeaderLines(0, "GetILeave") + WrongHeaderLines(1, "CheckHeader") +
           BasicCopied("prog", "out/prog.bas", 10),
       0, "out", [](auto& dir) { EXPECT_EQ(Expect(dir, "out/prog.bas"), kit::Pattern(300, 1)); }},
      {"headers with every field wrong at debug level 4",
       [](auto& dir) { Put(dir, harden::Ana(SmallDisk(), 2, AllWrong())); }, {"ls", "-D4", "-Fdisk.trd"}, "",
       "(ERROR) CheckHeader: Invalid sector header: Fys. track (50h)/Log. track (51h)\n", kStatusError, ""},
  };
}

std::vector<Case> Names() {
  return {
      {"name of eight FFh bytes",
       [](auto& dir) {
         kit::Disk d = kit::NewDisk(0x16, "FF");
         kit::AddCode(d, std::string(8, '\xFF'), 0x8000, kit::Pattern(100, 2));
         Put(dir, harden::Raw(d, 2));
         harden::MakeDir(dir, "out");
       },
       {"cp", "-M0", "-C0", "-Fdisk.trd", "out"}, "", harden::Copied(std::string(8, '\xFF'), "out/noname.cod"), 0,
       "out", [](auto& dir) { EXPECT_EQ(Expect(dir, "out/noname.cod").size(), 256u); }},
      {"name of eight FFh bytes listed",
       [](auto& dir) {
         kit::Disk d = kit::NewDisk(0x16, "FF");
         kit::AddCode(d, std::string(8, '\xFF'), 0x8000, kit::Pattern(100, 2));
         Put(dir, harden::Raw(d, 2));
       },
       {"ls", "-M0", "-Fdisk.trd"}, std::string(8, '\xFF') + "\n", "", 0, ""},
  };
}

// A relative directory path of exactly n characters: t/dddd.../dddd...
std::string DeepPath(std::size_t n) {
  constexpr std::size_t kPart = 20;
  std::string rel = "t";
  while (rel.size() + 1 < n) rel += "/" + std::string(std::min(kPart, n - rel.size() - 1), 'd');
  return rel;
}

void MakeDeep(const std::string& dir, const std::string& rel) {
  // Creates each prefix ending before a '/' and then the full path, parents first.
  for (std::size_t p = rel.find('/'); p != std::string::npos; p = rel.find('/', p + 1))
    harden::MakeDir(dir, rel.substr(0, p));
  harden::MakeDir(dir, rel);
}

std::vector<Case> Targets() {
  // Its directory form needs 64 characters; one shorter fits, but no name fits behind it.
  const std::string tooLong = DeepPath(kMaxTargetDir);
  const std::string noRoom = DeepPath(kMaxTargetDir - 1);
  return {
      {"target directory too long",
       [=](auto& dir) {
         Put(dir, harden::Raw(SmallDisk(), 2));
         MakeDeep(dir, tooLong);
       },
       {"cp", "-M0", "-Fdisk.trd", tooLong}, "", TooLong("GetAllOptions", "FATAL", tooLong), kStatusFatal, ""},
      {"target directory leaves no room for the name",
       [=](auto& dir) {
         Put(dir, harden::Raw(SmallDisk(), 2));
         MakeDeep(dir, noRoom);
       },
       {"cp", "-M0", "-Fdisk.trd", noRoom}, "",
       TooLong("GetName", "WARN ", noRoom + "/prog.bas") + harden::Skipped("prog"), 0, ""},
      // Root may write anywhere, but nothing can be created below /proc.
      {"target directory that takes no files",
       [](auto& dir) { Put(dir, harden::Raw(SmallDisk(), 2)); }, {"cp", "-M0", "-C0", "-Fdisk.trd", "/proc"}, "",
       harden::CannotOpen("/proc/prog.bas") + harden::Skipped("prog"), 0, ""},
      {"target directory that takes no files at debug level 4",
       [](auto& dir) { Put(dir, harden::Raw(SmallDisk(), 2)); }, {"cp", "-M0", "-D4", "-Fdisk.trd", "/proc"}, "",
       harden::CannotOpen("/proc/prog.bas"), kStatusError, ""},
      {"target is a device, not a directory",
       [](auto& dir) { Put(dir, harden::Raw(SmallDisk(), 2)); }, {"cp", "-M0", "-C0", "-Fdisk.trd", "/dev/full"}, "",
       harden::CannotOpen("/dev/full/prog.bas") + harden::Skipped("prog"), 0, ""},
      // A directory where the file would go is a name taken like any other.
      {"directory standing where the file would go",
       [](auto& dir) {
         Put(dir, harden::Raw(SmallDisk(), 2));
         // MakeDir returns the path it made, so prog.bas is created as a directory inside out. The
         // copy then takes the next free name, prog.ba0, and leaves that directory empty.
         harden::MakeDir(harden::MakeDir(dir, "out"), "prog.bas");
       },
       {"cp", "-M0", "-C0", "-Fdisk.trd", "out"}, "",
       BasicCopied("prog", "out/prog.ba0", 10), 0, "out",
       [](auto& dir) {
         EXPECT_EQ(harden::ListDir(dir + "/out"), (std::vector<std::string>{"prog.ba0", "prog.bas"}));
         EXPECT_TRUE(harden::ListDir(dir + "/out/prog.bas").empty());
         EXPECT_EQ(Expect(dir, "out/prog.ba0"), kit::Pattern(300, 1));
       }},
  };
}

std::vector<Case> ListFiles() {
  return {
      {"list file of 1 MB",
       [](auto& dir) {
         Put(dir, harden::Raw(SmallDisk(), 2));
         std::string text;
         while (text.size() + 8 < kListFileBytes) text += "nothing\n";
         // The real name ends in a CR LF followed by a 1Ah byte, and the rest is padded with
         // newlines up to exactly 1 MiB. Only prog is printed, and the unmatched names cause no
         // message.
         text += "prog\r\n\x1a";
         text.resize(kListFileBytes, '\n');
         kit::WriteText(dir + "/big.lst", text);
       },
       {"ls", "-M0", "-Fdisk.trd", "@big.lst"}, "prog\n", "", 0, ""},
      {"list file is a directory",
       [](auto& dir) {
         Put(dir, harden::Raw(SmallDisk(), 2));
         // A directory given as a list file is FATAL, unlike a bad init file.
         harden::MakeDir(dir, "lists");
       },
       {"ls", "-M0", "-Fdisk.trd", "@lists"}, "", "(FATAL) GetListFile: Error reading list-file 'lists'\n",
       kStatusFatal, ""},
  };
}

// A FIFO nobody writes to: opening it for reading must not wait for a writer.
std::vector<Case> Fifos() {
  const auto setup = [](auto& dir) {
    Put(dir, harden::Raw(SmallDisk(), 2));
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
  };
  return {
      {"dump is a FIFO", setup, {"ls", "-M0", "-Ffifo"}, "", "(FATAL) FillBuf: Unexpected end of file 'fifo'\n",
       kStatusFatal, ""},
      {"list file is a FIFO", setup, {"ls", "-M0", "-Fdisk.trd", "@fifo"}, "",
       "(FATAL) GetListFile: Error reading list-file 'fifo'\n", kStatusFatal, ""},
      {"init file is a FIFO", setup, {"ls", "-M0", "-Fdisk.trd", "-Ififo"}, "prog\n",
       "(ERROR) GetIniOptions: Error reading init-file 'fifo'\n", 0, ""},
  };
}

std::vector<Case> AllCases() {
  std::vector<Case> all;
  for (auto part :
       {ShortDumps, NoDumpAtAll, Catalogues, Extents, Counts, Arrays, Headers, Names, Targets, ListFiles, Fifos})
    for (Case& c : part()) all.push_back(std::move(c));
  return all;
}

TEST(BadInputMatrix, EveryCaseGivesItsMessagesAndStatusAndTouchesNothingElse) {
  for (const Case& c : AllCases()) {
    SCOPED_TRACE(c.name);
    // Each case gets its own scratch directory, so files from one case never meet another.
    const std::string dir = kit::ScratchDir();
    c.setup(dir);
    // The snapshot is taken after setup and leaves out the target directory, so any change to the
    // dump or to files made by setup fails the comparison.
    const auto before = harden::Snapshot(dir, c.target);
    const kit::Run r = harden::Vemo(dir, c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(harden::Snapshot(dir, c.target), before);
    if (c.check) c.check(dir);
  }
}

// ---- Every media descriptor ---------------------------------------------------

std::string DiskInfoReport(unsigned d) {
  static const char* const kFormat[] = {"80 tracks, double sided", "40 tracks, double sided",
                                        "80 tracks, single sided", "40 tracks, single sided", "Unknown"};
  const unsigned tracks = (d & 1) ? 40 : 80;
  const unsigned ds = d <= 0x17 ? 1 : 0;
  const unsigned fmt = d >= 0x16 && d <= 0x19 ? d - 0x16 : 4;
  char buf[2048];
  std::snprintf(buf, sizeof buf,
                "\nPHYSICAL DISK INFORMATION                 LOGICAL DISK INFORMATION\n"
                "-------------------------                 ------------------------\n"
                "Format....%25s       Media descriptor................%4Xh\n"
                "Heads..........................%4u       Total sectors...................%5u\n"
                "Cylinders......................%4u       Bytes per sector................  256\n"
                "Starting head..................   0       First sector of directory.......    0\n"
                "Starting cylinder..............   0       Number of sectors on directory..   16\n"
                "Starting sector................   1       Maximum number of dir. entries..  128\n"
                "Ending head....................%4u       First sector of data area.......   16\n"
                "Ending cylinder................%4u\n"
                "Ending sector..................  16\n",
                kFormat[fmt], d, ds + 1, 16 * tracks * (ds + 1), tracks, ds, tracks - 1);
  return buf;
}

TEST(BadInputMatrix, EveryMediaDescriptorMountsWithItsGeometry) {
  const std::string dir = kit::ScratchDir();
  // All 256 descriptor values; an unknown one adds only the ERROR, and the report still shows its
  // derived geometry.
  for (unsigned d = 0; d <= 0xFF; ++d) {
    SCOPED_TRACE(d);
    kit::Disk disk = SmallDisk();
    // 0xE3 is the descriptor byte of the info sector, the same offset as kOffDescriptor in the
    // AnaDisk tests.
    kit::InfoSector(disk)[0xE3] = static_cast<uint8_t>(d);
    Put(dir, harden::Raw(disk, 1));
    const auto before = harden::Snapshot(dir);
    const bool known = d >= 0x16 && d <= 0x19;
    kit::Run r = harden::Vemo(dir, {"di", "-M0", "-Fdisk.trd"});
    EXPECT_EQ(r.out, DiskInfoReport(d));
    EXPECT_EQ(r.err, known ? "" : NotBetaDisk(kDump, d));
    EXPECT_EQ(r.status, 0);
    // At debug level 4 a suspicious descriptor ends the command.
    r = harden::Vemo(dir, {"di", "-M0", "-D4", "-Fdisk.trd"});
    EXPECT_EQ(r.out, known ? DiskInfoReport(d) : "");
    EXPECT_EQ(r.err, known ? "" : NotBetaDisk(kDump, d));
    EXPECT_EQ(r.status, known ? 0 : kStatusError);
    // Two di runs must leave the scratch directory as it was.
    EXPECT_EQ(harden::Snapshot(dir), before);
  }
}

// The highest logical track of every geometry is reachable, the next one is not.
TEST(BadInputMatrix, TrackDumpStopsAtTheEndOfEveryGeometry) {
  const std::string dir = kit::ScratchDir();
  for (unsigned d : {0x16u, 0x17u, 0x18u, 0x19u, 0x00u, 0xFFu}) {
    SCOPED_TRACE(d);
    // Logical tracks, as in DiskInfoReport: 17h gives 40 * 2 = 80, FFh gives 40 * 1 = 40, 00h
    // gives 80 * 2 = 160. The dump holds exactly that many tracks.
    const unsigned tracks = ((d & 1) ? 40 : 80) * (d <= 0x17 ? 2 : 1);
    kit::Disk disk = kit::NewDisk(0x16, "GEO");
    kit::InfoSector(disk)[0xE3] = static_cast<uint8_t>(d);
    Put(dir, harden::Raw(disk, static_cast<int>(tracks)));
    const std::string warn = d >= 0x16 && d <= 0x19 ? "" : NotBetaDisk(kDump, d);
    kit::Run r = harden::Vemo(dir, {"od", "-M0", "-S", "-Fdisk.trd", "-t" + std::to_string(tracks - 1)});
    EXPECT_EQ(r.err, warn);
    EXPECT_EQ(r.status, 0);
    // The dump of the last track covers 16 sectors of 19 lines each, 304 newlines in all.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 16 * (3 + 16));
    r = harden::Vemo(dir, {"od", "-M0", "-Fdisk.trd", "-t" + std::to_string(tracks)});
    EXPECT_EQ(r.out, "");
    // One track past the end is FATAL in MakeDump, after any descriptor ERROR.
    EXPECT_EQ(r.err, warn + "(FATAL) MakeDump: Track " + std::to_string(tracks) + " does not exist; disk has only " +
                         std::to_string(tracks) + " tracks\n");
    EXPECT_EQ(r.status, kStatusFatal);
  }
}

}  // namespace

namespace {

// Found by fuzzing: a bit-rotted value byte of -D (80h to AFh) made the debug
// level wrap to 80..127, above FATAL, so that no message was admitted and
// fatal conditions were passed over: a null dump stream was used (crash), a
// missing target directory overflowed TgtDir, a track beyond the disk was
// dumped, all with status 0. The level is negative (every message admitted)
// and every fatal condition still ends the command.
TEST(BadInputMatrix, DebugLevelByteAbove7FhNeverPassesOverAFatalError) {
  // 120 characters is far beyond the 63-character target limit, yet the directory's absence must
  // be reported first, as a FATAL.
  const std::string missingDir(120, 'w');
  struct Case {
    std::vector<std::string> args;
    std::string lastLine;
  };
  const std::vector<Case> cases = {
      {{"ls", "-Fmissing"}, "(FATAL) MountDisk: Unable to mount file 'missing'\n"},
      {{"cp", "-M0", "-Fdisk.trd", missingDir},
       "(FATAL) GetAllOptions: Target directory '" + missingDir + "' does not exist\n"},
      {{"od", "-M0", "-Fdisk.trd", "-t200"},
       "(FATAL) MakeDump: Track 200 does not exist; disk has only 160 tracks\n"},
  };
  // Three raw bytes from the 80h–AFh range, passed as the value of -D.
  for (const char* level : {"-D\x80", "-D\x9B", "-D\xAF"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args[0] + " " + level);
      const std::string dir = kit::ScratchDir();
      Put(dir, harden::Raw(SmallDisk(), 1));
      const auto before = harden::Snapshot(dir);
      std::vector<std::string> args = c.args;
      // The level goes right after the command name, before the other arguments.
      args.insert(args.begin() + 1, level);
      const kit::Run r = harden::Vemo(dir, args);
      EXPECT_EQ(r.status, kStatusFatal);
      EXPECT_EQ(r.out, "");
      // Only the final line is compared, because a negative level admits every message, so other
      // lines may come before the FATAL.
      EXPECT_TRUE(r.err.size() >= c.lastLine.size() &&
                  r.err.compare(r.err.size() - c.lastLine.size(), c.lastLine.size(), c.lastLine) == 0)
          << r.err;
      EXPECT_EQ(harden::Snapshot(dir), before);
    }
  }
}

}  // namespace

namespace {

// A garbage line on standard input that holds a zero byte and is longer than
// 255 characters is refused whole, like any over-long line: no part of it runs,
// and its tail is not read as a line of its own.
TEST(BadInputMatrix, OverLongLineWithAZeroByteIsRefusedWhole) {
  const std::string tail(300, 'x');
  const std::string digits(300, '9');
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
  };
  // The shell prints its prompt once for the refused line and once for exit, and runs nothing of
  // the refused line. dc reports nothing on stderr for its refused line.
  const std::vector<Case> cases = {
      {"shell", {}, std::string("echo a\0", 7) + tail + "\nexit\n", "$ $ ",
       "(ERROR) VemoShell: Definition of 'command line' too long; truncated\n"
       "(INFO ) ExecShell: Exiting shell; 0 (fatal) error(s) encountered\n"},
      {"dc", {"dc"}, std::string("1 2 +\0", 6) + digits + "\nq\n", "-2147483648\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = kit::ScratchDir();
    const kit::Run r = harden::Vemo(dir, c.args, c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
