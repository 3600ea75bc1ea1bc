// End-to-end tests of `check`: every finding planted alone on an otherwise
// clean disk (its exact line and the exit status), clean disks of every dump
// kind, AnaDisk header disagreements, cut images, the file list and images
// that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "containers.h"
#include "disk_builder.h"
#include "hardening_helpers.h"
#include "sector_images.h"
#include "run_vemo.h"

namespace {

using harden::MakeEntry;

constexpr char kRaw[] = "disk.trd";
constexpr char kAna[] = "disk.ana";
// Whole standard output of a disk with no finding.
constexpr char kClean[] = "summary: damage 0, warnings 0, notes 0\n";
// Exit statuses of check: 0 also when there are only notes, 1 for warnings, 2 for any damage, 5
// when the image cannot be read.
constexpr int kClean0 = 0;
constexpr int kWarnings = 1;
constexpr int kDamage = 2;
constexpr int kFatal = 5;
// Byte offsets within the info sector that the planted cases change.
constexpr int kInfoFirstSector = 0xE1;
constexpr int kInfoFirstTrack = 0xE2;
constexpr int kInfoDescriptor = 0xE3;
constexpr int kInfoFiles = 0xE4;
constexpr int kInfoFree = 0xE5;
constexpr int kInfoId = 0xE7;
constexpr int kInfoErased = 0xF4;
// Byte offsets within a 16-byte catalogue entry of its first sector index and first track.
constexpr int kEntSector = 14;
constexpr int kEntTrack = 15;
// Offsets within an AnaDisk sector header, used by the editHeader hooks.
constexpr int kHdrSide = 1;
constexpr int kHdrSector = 4;

// boot.B in sectors 16-17, screen.C in 18-44, nums.D in 45; first free 46.
kit::Disk CleanDisk(uint8_t descriptor = 0x16) {
  kit::Disk d = kit::NewDisk(descriptor);
  // boot.B: 300 bytes in 2 sectors, 16 and 17.
  kit::AddBasic(d, "boot", kit::Pattern(300, 1), 250, 10);
  // 6912 / 256 = 27 sectors, 18 to 44.
  kit::AddCode(d, "screen", 16384, kit::Pattern(6912, 2));
  // 50 bytes, one sector, 45. The first free sector is then 46, logical 2/14.
  kit::AddArray(d, "nums", 0x8100, {10}, kit::Pattern(50, 3));
  return d;
}

void PutWord(uint8_t* p, int v) {
  // Low byte first: 2000 is written as D0h, 07h.
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Writes e into the next catalogue slot and keeps file count, first free
// sector and free count as TR-DOS would, whatever the entry holds.
void Append(kit::Disk& d, const kit::Entry& e) {
  // The entry goes into the slot after the last one, and the count is raised for the next call.
  kit::PutEntry(d, d.entries++, e);
  uint8_t* info = kit::InfoSector(d);
  // First free sector as a logical index, track * 16 + sector.
  const int stated = info[kInfoFirstTrack] * kit::kSectorsPerTrack + info[kInfoFirstSector];
  // The larger of the two, so an entry placed below the first free sector does not move it back. A
  // copy at 2/0 of 5 sectors ends at 37 and leaves 46.
  const int end = std::max(stated, e.track * kit::kSectorsPerTrack + e.sector + e.sectors);
  info[kInfoFiles] = static_cast<uint8_t>(d.entries);
  info[kInfoFirstTrack] = static_cast<uint8_t>(end / kit::kSectorsPerTrack);
  info[kInfoFirstSector] = static_cast<uint8_t>(end % kit::kSectorsPerTrack);
  // Free sectors are the disk's sectors beyond end, and never below 0. With 160 tracks and end 46
  // this is 2560 - 46 = 2514. The 10-sector file at 159/10 ends at 2564 and leaves 0.
  PutWord(info + kInfoFree, std::max(0, d.logicalTracks * kit::kSectorsPerTrack - end));
}

// Catalogue slots lie at the start of the dump; Slot(d, 1)[2] is the third name byte of screen.
uint8_t* Slot(kit::Disk& d, int slot) { return d.data.data() + slot * kit::kEntrySize; }

// check on a dump in a fresh directory.
kit::Run RunCheck(const kit::Bytes& dump, const std::string& name, std::vector<std::string> words = {}) {
  const std::string dir = kit::ScratchDir();
  kit::WriteFile(dir + "/" + name, dump);
  // check reads the dump named with -F in the working directory.
  std::vector<std::string> args = {"check", "-F" + name};
  // Only the raw dump gets -M0; the container files are passed with -F alone.
  if (name == kRaw) args.push_back("-M0");
  args.insert(args.end(), words.begin(), words.end());
  kit::RunOptions opt;
  opt.cwd = dir;
  return kit::RunVemo(args, opt);
}

kit::Bytes Cut(kit::Bytes dump, int tracks, int trackBytes = kit::kTrackBytes) {
  // Keeps whole tracks only; AnaDisk dumps pass their own track size.
  dump.resize(static_cast<std::size_t>(tracks) * trackBytes);
  return dump;
}

struct Planted {
  const char* what;
  std::function<void(kit::Disk&)> plant;
  std::string out;  // the finding lines, summary excluded
  int status;
  // Expected standard error, empty for most cases.
  std::string err = "";
  int tracks = 0;  // cut the dump after this many tracks
};

std::string Summary(int damage, int warnings, int notes) {
  return "summary: damage " + std::to_string(damage) + ", warnings " + std::to_string(warnings) + ", notes " +
         std::to_string(notes) + "\n";
}

// Lines of text that begin with prefix.
int Lines(const std::string& text, const std::string& prefix) {
  int n = 0;
  // Steps from line start to line start. Every expected text here ends in '\n', so the last step
  // lands on size() and ends the loop.
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
    if (text.compare(at, prefix.size(), prefix) == 0) ++n;
  return n;
}

TEST(CheckCli, EveryPlantedFaultGivesItsLineAndStatus) {
  // Each case starts from CleanDisk, so each finding stands alone. copy at logical 32 to 36 shares
  // 5 sectors with screen's 18 to 44. Cut to 2 tracks, the raw dump keeps logical sectors 0 to 31,
  // so screen loses 32 to 44 (13) and nums loses 45 (1). Both are named by their first sector, and
  // the 2514 of free-count is 2560 - 46.
  const std::vector<Planted> cases = {
      {"entry-after-end", [](kit::Disk& d) { kit::SetEntry(d, 4, kit::EncodeEntry(MakeEntry("ghost", 'C', 0, 100, 1, 5, 0))); },
       "damage: entry-after-end: slot 4 \"ghost.C\": behind the end marker in slot 3: TR-DOS never sees it\n",
       kDamage},
      {"control-name", [](kit::Disk& d) { Slot(d, 1)[2] = 0x07; },
       "warning: control-name: slot 1 \"sc\\x07een.C\": name or type holds control bytes\n", kWarnings},
      {"control-name with a zero byte", [](kit::Disk& d) { Slot(d, 1)[2] = 0x00; },
       "warning: control-name: slot 1 \"sc\\x00een.C\": name or type holds control bytes\n", kWarnings},
      {"control-name in the type letter", [](kit::Disk& d) { Append(d, MakeEntry("zero", 0x00, 0x7478, 100, 1, 2, 14)); },
       "warning: control-name: slot 3 \"zero.\\x00xt\": name or type holds control bytes\n"
       "note: extension: slot 3 \"zero.\\x00xt\": extension \"\\x00xt\"\n",
       kWarnings},
      {"extension", [](kit::Disk& d) { Append(d, MakeEntry("help", 't', 0x7478, 100, 1, 2, 14)); },
       "note: extension: slot 3 \"help.txt\": extension \"txt\"\n", kClean0},
      {"loader", [](kit::Disk& d) { Append(d, MakeEntry("loader", 'B', 300, 250, 5, 2, 14)); },
       "note: loader: slot 3 \"loader.B\": the program needs 2 of its 5 sectors: code behind it\n", kClean0},
      {"long-allocation", [](kit::Disk& d) { Append(d, MakeEntry("part2", 'C', 32768, 0, 3, 2, 14)); },
       "note: long-allocation: slot 3 \"part2.C\": length 0 needs 0 of its 3 sectors\n", kClean0},
      {"short-allocation", [](kit::Disk& d) { Append(d, MakeEntry("short", 'C', 32768, 6912, 20, 2, 14)); },
       "warning: short-allocation: slot 3 \"short.C\": length 6912 needs 27 sectors, 20 allocated\n", kWarnings},
      {"track-zero",
       [](kit::Disk& d) {
         Slot(d, 0)[kEntTrack] = 0;
         // Index 10 is shown as sector 11: messages count sectors from 1.
         Slot(d, 0)[kEntSector] = 10;
       },
       // Sectors 10 to 16 of track 0 are free for loaders: a warning (issue 17; it was damage).
       "warning: track-zero: slot 0 \"boot.B\", track 0 side 0 sector 11: starts in the unused rest of track 0\n",
       kWarnings},
      {"past-last-track", [](kit::Disk& d) { Append(d, MakeEntry("big", 'C', 32768, 2560, 10, 159, 10)); },
       "damage: past-last-track: slot 3 \"big.C\", track 79 side 1 sector 11: sectors past the disk's last track: 4\n",
       kDamage},
      {"first-sector", [](kit::Disk& d) { Append(d, MakeEntry("odd", 'C', 32768, 256, 1, 2, 16)); },
       "damage: first-sector: slot 3 \"odd.C\": first sector index 16 is over 15\n", kDamage},
      {"overlap", [](kit::Disk& d) { Append(d, MakeEntry("copy", 'C', 32768, 1280, 5, 2, 0)); },
       "damage: overlap: slot 3 \"copy.C\", track 1 side 0 sector 1: sectors shared with slot 1 \"screen.C\": 5\n",
       kDamage},
      {"overlap-erased",
       [](kit::Disk& d) {
         Append(d, MakeEntry("copy", 'C', 32768, 1280, 5, 2, 0));
         // Erasing screen turns the overlap into a warning; its name shows the 01h first byte.
         kit::EraseEntry(d, 1);
       },
       "warning: overlap-erased: slot 3 \"copy.C\", track 1 side 0 sector 1: sectors shared with slot 1 "
       "\"\\x01creen.C\": 5\n",
       kWarnings},
      {"overlap-erased-only",
       [](kit::Disk& d) {
         Append(d, MakeEntry("copy", 'C', 32768, 1280, 5, 2, 0));
         kit::EraseEntry(d, 1);
         // With both files erased the overlap is only a note, and the status stays 0.
         kit::EraseEntry(d, 3);
       },
       "note: overlap-erased-only: slot 3 \"\\x01opy.C\", track 1 side 0 sector 1: sectors shared with slot 1 "
       "\"\\x01creen.C\": 5\n",
       kClean0},
      // Counters and an id that disagree lose nothing where type and catalogue
      // hold together: warnings (issue 17; they were damage).
      {"trdos-id", [](kit::Disk& d) { kit::InfoSector(d)[kInfoId] = 0; },
       "warning: trdos-id: info sector: TR-DOS id 00h, not 10h\n", kWarnings},
      {"file-count", [](kit::Disk& d) { kit::InfoSector(d)[kInfoFiles] = 4; },
       "warning: file-count: info sector: 4 files, the catalogue ends after 3 entries\n", kWarnings},
      {"erased-count", [](kit::Disk& d) { kit::InfoSector(d)[kInfoErased] = 1; },
       "warning: erased-count: info sector: 1 erased files, the catalogue holds 0\n", kWarnings},
      {"free-count", [](kit::Disk& d) { PutWord(kit::InfoSector(d) + kInfoFree, 2000); },
       "warning: free-count: info sector: 2000 free sectors, the catalogue leaves 2514\n", kWarnings},
      {"first-free",
       [](kit::Disk& d) {
         kit::InfoSector(d)[kInfoFirstTrack] = 3;
         // 3/0 is logical 48, past every file's end at 46.
         kit::InfoSector(d)[kInfoFirstSector] = 0;
       },
       // Beyond every file: the next write loses nothing (issue 17; it was damage).
       "warning: first-free: info sector: first free sector 3/0, the catalogue gives 2/14 (logical track/sector)\n",
       kWarnings},
      // A first free sector that sends the next write over a live file or the
      // catalogue loses data: damage.
      {"first-free inside a live file",
       [](kit::Disk& d) {
         kit::InfoSector(d)[kInfoFirstTrack] = 1;
         // 1/5 is logical 21, inside screen's 18 to 44.
         kit::InfoSector(d)[kInfoFirstSector] = 5;
       },
       "damage: first-free: info sector: first free sector 1/5, the catalogue gives 2/14 (logical track/sector)\n",
       kDamage},
      {"first-free in track 0",
       [](kit::Disk& d) {
         kit::InfoSector(d)[kInfoFirstTrack] = 0;
         // 0/12 lies in track 0, where files are not expected.
         kit::InfoSector(d)[kInfoFirstSector] = 12;
       },
       "damage: first-free: info sector: first free sector 0/12, the catalogue gives 2/14 (logical track/sector)\n",
       kDamage},
      {"over-catalogue",
       [](kit::Disk& d) {
         Slot(d, 0)[kEntTrack] = 0;
         // Index 3 of track 0, shown as sector 4, lies over the catalogue or the info sector.
         Slot(d, 0)[kEntSector] = 3;
       },
       "damage: over-catalogue: slot 0 \"boot.B\", track 0 side 0 sector 4: lies over the catalogue or the info "
       "sector\n",
       kDamage},
      // No TR-DOS id, and no type and catalogue that hold together: one finding.
      {"not-trdos without a disk type",
       [](kit::Disk& d) {
         kit::InfoSector(d)[kInfoId] = 0;
         // Both the id and the type are gone, so one not-trdos line replaces the separate
         // findings. The reader also complains on standard error.
         kit::InfoSector(d)[kInfoDescriptor] = 0;
       },
       "damage: not-trdos: image: no TR-DOS id (00h), disk type 00h is none: not a TR-DOS disk\n", kDamage,
       "(ERROR) MountDisk: File 'disk.trd' probably not a BetaDisk; media descriptor: 00h\n"},
      {"not-trdos with a catalogue that does not fit",
       [](kit::Disk& d) {
         kit::InfoSector(d)[kInfoId] = 0x20;
         // Sector byte 41h in slot 1 is over 15, so the catalogue no longer fits type 16h.
         Slot(d, 1)[kEntSector] = 0x41;
       },
       "damage: not-trdos: image: no TR-DOS id (20h), the catalogue does not fit disk type 16h: not a TR-DOS disk\n",
       kDamage},
      {"disk-type unknown", [](kit::Disk& d) { kit::InfoSector(d)[kInfoDescriptor] = 0x14; },
       "damage: disk-type: info sector: disk type 14h is none of 16h..19h\n", kDamage,
       "(ERROR) MountDisk: File 'disk.trd' probably not a BetaDisk; media descriptor: 14h\n"},
      {"disk-type against the image size",
       [](kit::Disk& d) {
         kit::InfoSector(d)[kInfoDescriptor] = 0x19;
         // Type 19h has 40 * 16 = 640 sectors, so the free count is set to agree with it and only
         // the type-against-size line remains.
         PutWord(kit::InfoSector(d) + kInfoFree, 640 - 46);
       },
       // An image larger than its type loses nothing (issue 17; it was damage).
       "warning: disk-type: info sector: disk type 19h gives 40 tracks, the image holds 160\n", kWarnings},
      {"image-cut", [](kit::Disk&) {}, "warning: image-cut: image: the image holds 3 of the disk's 160 tracks\n",
       kWarnings, "", 3},
      {"past-image-end", [](kit::Disk&) {},
       "warning: image-cut: image: the image holds 2 of the disk's 160 tracks\n"
       "damage: past-image-end: slot 1 \"screen.C\", track 0 side 1 sector 3: sectors past the image's end: 13\n"
       "damage: past-image-end: slot 2 \"nums.D\", track 1 side 0 sector 14: sectors past the image's end: 1\n",
       kDamage, "", 2},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.what);
    kit::Disk d = CleanDisk();
    c.plant(d);
    kit::Bytes dump = kit::RawDump(d);
    // A cut dump keeps only the first c.tracks tracks.
    if (c.tracks) dump = Cut(dump, c.tracks);
    const kit::Run r = RunCheck(dump, kRaw);
    // The summary is counted from the expected lines, so a case lists only its findings.
    const std::string summary = Summary(Lines(c.out, "damage: "), Lines(c.out, "warning: "), Lines(c.out, "note: "));
    EXPECT_EQ(r.out, c.out + summary);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(CheckCli, CleanDisksOfEveryKindPass) {
  struct Clean {
    const char* what;
    std::function<kit::Disk()> make;
    bool anadisk;
    // Passed as -i to raw dumps and in AnaOptions to AnaDisk dumps.
    int interleave;
  };
  const std::vector<Clean> cases = {
      {"raw 80x2", [] { return CleanDisk(); }, false, 1},
      {"AnaDisk 2:1", [] { return CleanDisk(); }, true, 2},
      {"AnaDisk 1:1 40x1", [] { return CleanDisk(0x19); }, true, 1},
      {"raw 40x2 3:1", [] { return CleanDisk(0x17); }, false, 3},
      {"raw 80x1", [] { return CleanDisk(0x18); }, false, 1},
      {"empty disk", [] { return kit::NewDisk(); }, false, 1},
      {"an erased file",
       [] {
         kit::Disk d = CleanDisk();
         kit::EraseEntry(d, 1);
         return d;
       },
       false, 1},
      {"a full catalogue without end marker",
       [] {
         kit::Disk d = kit::NewDisk();
         for (int i = 0; i < kit::kCatalogueEntries; ++i) kit::AddCode(d, "f" + std::to_string(i), 32768, {1, 2, 3});
         return d;
       },
       false, 1},
  };
  for (const Clean& c : cases) {
    SCOPED_TRACE(c.what);
    const kit::Disk d = c.make();
    kit::AnaOptions opt;
    opt.interleave = c.interleave;
    const kit::Run r = c.anadisk ? RunCheck(kit::AnaDump(d, opt), kAna) : RunCheck(kit::RawDump(d, c.interleave), kRaw,
                                                                                   {"-i" + std::to_string(c.interleave)});
    EXPECT_EQ(r.out, kClean);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, kClean0);
  }
}

// A header disagreement is reported by the reader on standard error and once
// by check, whether or not a file uses the sector.
TEST(CheckCli, AnaDiskHeaderDisagreementsOncePerSector) {
  kit::AnaOptions opt;
  opt.editHeader = [](int track, int position, uint8_t* header) {
    // Dump track 1 is track 0 side 1. Position 3 here is sector 4, logical 19, inside screen.
    // Track 5 is 2/1, logical 80, which no file uses. Sector 99 is reported as 63h.
    if (track == 1 && position == 3) header[kHdrSector] = 99;
    if (track == 5 && position == 0) header[kHdrSide] = 0;
  };
  const kit::Run r = RunCheck(kit::AnaDump(CleanDisk(), opt), kAna);
  EXPECT_EQ(r.out,
            "warning: bad-header: slot 1 \"screen.C\", track 0 side 1 sector 4: sector header disagrees with its place\n"
            "warning: bad-header: track 2 side 1 sector 1: sector header disagrees with its place, no file uses it\n" +
                Summary(0, 2, 0));
  EXPECT_EQ(r.err,
            "(ERROR) CheckHeader: Invalid sector header: Fys. sector (63h)/Calc. sector (04h)\n"
            "(ERROR) CheckHeader: Invalid sector header: Fys. side (00h)/Calc. side (01h)\n");
  EXPECT_EQ(r.status, kWarnings);
}

// Neighbouring sectors damaged alike make one line, so that a misread track
// (or disk) does not bury the report; the reader still names each header.
TEST(CheckCli, RunOfBadSectorsIsOneLine) {
  kit::AnaOptions opt;
  opt.editHeader = [](int track, int, uint8_t* header) {
    // Every sector of dump tracks 2 and 5 gets a wrong side. Track 2 is logical 32 to 47: screen's
    // 13, nums' one, then 2 free. Track 5 is 16 free, which gives four lines on standard output
    // and 32 reader lines on standard error.
    if (track == 5 || track == 2) header[kHdrSide] = 7;
  };
  const kit::Run r = RunCheck(kit::AnaDump(CleanDisk(), opt), kAna);
  EXPECT_EQ(r.out,
            "warning: bad-header: slot 1 \"screen.C\", track 1 side 0 sector 1: sector header disagrees with its "
            "place (13 sectors from here)\n"
            "warning: bad-header: slot 2 \"nums.D\", track 1 side 0 sector 14: sector header disagrees with its place\n"
            "warning: bad-header: track 1 side 0 sector 15: sector header disagrees with its place, no file uses it "
            "(2 sectors from here)\n"
            "warning: bad-header: track 2 side 1 sector 1: sector header disagrees with its place, no file uses it "
            "(16 sectors from here)\n" +
                Summary(0, 4, 0));
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 32);
  EXPECT_EQ(r.status, kWarnings);
}

// Container images: the disk decoded from an SCL archive or a Hobeta file is
// clean; sectors an archive lost are damage where a file uses them.
TEST(CheckCli, ContainerImages) {
  const kit::Disk d = CleanDisk();
  const kit::Run scl = RunCheck(kit::Scl(d), "disk.scl");
  EXPECT_EQ(scl.out, kClean);
  EXPECT_EQ(scl.err, "");
  EXPECT_EQ(scl.status, kClean0);
  // The second live file is screen.C.
  const kit::Run hobeta = RunCheck(kit::Hobeta(kit::LiveFiles(d)[1]), "screen.$C");
  EXPECT_EQ(hobeta.out, kClean);
  EXPECT_EQ(hobeta.err, "");
  EXPECT_EQ(hobeta.status, kClean0);
  // Cut inside the screen: its last 12 sectors and the array's one are lost.
  kit::Bytes cut = kit::Scl(d);
  // Drops the 4 trailing bytes, nums' sector and screen's last 12 sectors: 4 + 256 + 3072 = 3332,
  // the shortfall the reader reports.
  cut.resize(cut.size() - 4 - 256 - 12 * 256);
  const kit::Run lost = RunCheck(cut, "cut.scl");
  EXPECT_EQ(lost.out,
            "damage: missing-sector: slot 1 \"screen.C\", track 1 side 0 sector 2: sector missing from the image "
            "(12 sectors from here)\n"
            "damage: missing-sector: slot 2 \"nums.D\", track 1 side 0 sector 14: sector missing from the image\n"
            // What the reader reports is a finding too (issue 17; it was only on stderr);
            // the sectors it lost are graded above by what uses them.
            "warning: reader: image: SCL image 'cut.scl' is cut 3332 bytes short; 'screen.C' read up to the cut, "
            "later files as zeros\n" +
                Summary(2, 1, 0));
  EXPECT_NE(lost.err.find("(ERROR) ReadSCL: "), std::string::npos) << lost.err;
  EXPECT_EQ(lost.status, kDamage);
}

// The sector-level containers, as real floppies are kept: clean, and with
// damage the controller recorded (a failed data CRC, a sector without data).
// What a container reader warns of is a finding of check (and json), so a
// bad checksum never reads as a clean disk (issue 17).
TEST(CheckCli, ContainerChecksumsAreFindings) {
  struct Case {
    const char* file;
    std::function<kit::Bytes()> write;
    std::string line;
  };
  const kit::Disk d = CleanDisk();
  // Flips every bit of one byte, so the stored and computed checks disagree.
  auto flipped = [](kit::Bytes b, std::size_t at) {
    b.at(at) ^= 0xFF;
    return b;
  };
  const std::vector<Case> cases = {
      {"disk.scl", [&] { kit::Bytes b = kit::Scl(d); return flipped(b, b.size() - 1); },
       "warning: reader: image: SCL checksum of 'disk.scl' is "},
      {"disk.udi", [&] { kit::Bytes b = kit::Udi(kit::StoreDisk(d)); return flipped(b, b.size() - 1); },
       "warning: reader: image: CRC32 of 'disk.udi' wrong (stored "},
      {"disk.td0", [&] { return flipped(kit::Td0(kit::StoreDisk(d), false, "comment"), 12); },
       "warning: reader: image: Comment CRC of 'disk.td0' wrong (stored "},
      {"screen.$C", [&] { kit::Bytes b = kit::Hobeta(kit::LiveFiles(d)[1]); return flipped(b, 15); },
       "warning: reader: image: Hobeta checksum of 'screen.$C' is "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const kit::Run r = RunCheck(c.write(), c.file);
    // The reader's warning must be the first line of output.
    EXPECT_EQ(r.out.rfind(c.line, 0), 0u) << r.out;
    // After it only the summary follows: one warning and nothing else.
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), Summary(0, 1, 0));
    EXPECT_EQ(r.status, kWarnings);
  }
}

TEST(CheckCli, SectorImagesTellDamagedSectors) {
  struct Kind {
    const char* file;
    std::function<kit::Bytes(const kit::StoredDisk&)> write;
  };
  const std::vector<Kind> kinds = {
      {"disk.td0", [](const kit::StoredDisk& s) { return kit::Td0(s, false); }},
      {"packed.td0", [](const kit::StoredDisk& s) { return kit::Td0(s, true, "comment"); }},
      {"disk.udi", [](const kit::StoredDisk& s) { return kit::Udi(s); }},
      {"packed.udi", [](const kit::StoredDisk& s) { return kit::Udi(s, true); }},
      {"disk.fdi", [](const kit::StoredDisk& s) { return kit::Fdi(s); }},
      {"disk.dsk", [](const kit::StoredDisk& s) { return kit::Dsk(s, false); }},
      {"extended.dsk", [](const kit::StoredDisk& s) { return kit::Dsk(s, true); }},
  };
  const std::string damaged =
      "damage: crc-error: track 0 side 0 sector 9: data CRC failed, in the catalogue\n"
      "damage: crc-error: slot 1 \"screen.C\", track 0 side 1 sector 5: data CRC failed\n"
      "damage: missing-sector: slot 2 \"nums.D\", track 1 side 0 sector 14: sector missing from the image\n"
      "warning: crc-error: track 50 side 0 sector 1: data CRC failed, no file uses it\n" +
      Summary(3, 1, 0);
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.file);
    kit::StoredDisk s = kit::StoreDisk(CleanDisk(), 2);
    const kit::Run clean = RunCheck(k.write(s), k.file);
    EXPECT_EQ(clean.out, kClean);
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(clean.status, kClean0);
    // Finds a sector by its id within one track and side; a test that names a sector the track
    // lacks throws.
    auto sector = [&s](int cylinder, int side, int r) -> kit::StoredSector& {
      for (kit::StoredSector& x : kit::FindTrack(s, cylinder, side)->sectors)
        if (x.r == r) return x;
      throw std::out_of_range("no such sector");
    };
    // Sector 9 of 0/0 lies in the catalogue, so it is damage without a file.
    sector(0, 0, 9).crcError = true;
    // 0/1 sector 5 is logical 1/4, absolute 20, inside screen.
    sector(0, 1, 5).crcError = true;
    // 1/0 sector 14 is logical 2/13, absolute 45: nums' only sector.
    sector(1, 0, 14).noData = true;
    // Cylinder 50 is past every file, so the CRC error there is only a warning.
    sector(50, 0, 1).crcError = true;
    const kit::Run r = RunCheck(k.write(s), k.file);
    EXPECT_EQ(r.out, damaged);
    EXPECT_NE(r.err.find("(ERROR) Read"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, kDamage);
  }
}

// A cut AnaDisk dump is read up to its last whole track, without a fatal end.
TEST(CheckCli, CutAnaDiskDumpIsReadToItsEnd) {
  kit::Bytes dump = Cut(kit::AnaDump(CleanDisk()), 2, kit::kAnaTrackBytes);
  // 100 bytes of a third track that is not whole; the reader stops after track 2 without an error.
  dump.resize(dump.size() + 100);
  const kit::Run r = RunCheck(dump, kAna);
  EXPECT_EQ(r.out,
            "warning: image-cut: image: the image holds 2 of the disk's 160 tracks\n"
            "damage: past-image-end: slot 1 \"screen.C\", track 0 side 1 sector 3: sectors past the image's end: 13\n"
            "damage: past-image-end: slot 2 \"nums.D\", track 1 side 0 sector 14: sectors past the image's end: 1\n" +
                Summary(2, 1, 0));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, kDamage);
}

// Patterns limit the report to the files they select (an overlap concerns
// both files) and the findings about the disk as a whole.
TEST(CheckCli, FileListSelectsTheFilesReported) {
  kit::Disk d = CleanDisk();
  Append(d, MakeEntry("copy", 'C', 32768, 1280, 5, 2, 0));
  // 01h as the fourth name byte turns boot into "boo\x01", a control-name warning.
  Slot(d, 0)[3] = 0x01;
  // A wrong id on an otherwise sound disk is reported whatever files are selected.
  kit::InfoSector(d)[kInfoId] = 0x11;
  // A wrong id on a disk whose type and catalogue hold together is a warning (issue 17; it was damage).
  const std::string trdos = "warning: trdos-id: info sector: TR-DOS id 11h, not 10h\n";
  const std::string control = "warning: control-name: slot 0 \"boo\\x01.B\": name or type holds control bytes\n";
  const std::string overlap =
      "damage: overlap: slot 3 \"copy.C\", track 1 side 0 sector 1: sectors shared with slot 1 \"screen.C\": 5\n";
  const kit::Bytes dump = kit::RawDump(d);
  EXPECT_EQ(RunCheck(dump, kRaw).out, trdos + control + overlap + Summary(1, 2, 0));
  // "scr*" keeps the overlap, since it concerns screen, and drops the control name of boot.
  EXPECT_EQ(RunCheck(dump, kRaw, {"scr*"}).out, trdos + overlap + Summary(1, 1, 0));
  const kit::Run r = RunCheck(dump, kRaw, {"nums"});
  EXPECT_EQ(r.out, trdos + Summary(0, 1, 0));
  EXPECT_EQ(r.status, kWarnings);
}

TEST(CheckCli, ImageThatCannotBeReadEndsWithStatus5) {
  const std::string dir = kit::ScratchDir();
  // 100 bytes, less than the reader needs, so the read ends at FillBuf.
  kit::WriteFile(dir + "/short.trd", kit::Pattern(100));
  kit::RunOptions opt;
  opt.cwd = dir;
  const kit::Run missing = kit::RunVemo({"check", "-M0", "-Fmissing.trd"}, opt);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "(FATAL) MountDisk: Unable to mount file 'missing.trd'\n");
  EXPECT_EQ(missing.status, kFatal);
  const kit::Run cut = kit::RunVemo({"check", "-M0", "-Fshort.trd"}, opt);
  EXPECT_EQ(cut.out, "");
  EXPECT_EQ(cut.err, "(FATAL) FillBuf: Unexpected end of file 'short.trd'\n");
  EXPECT_EQ(cut.status, kFatal);
}

}  // namespace
