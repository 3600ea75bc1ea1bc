// End-to-end tests of `di` and `df`: the reports built from the disk info
// sector, run through the built binary on dumps made by the disk builder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "report_texts.h"
#include "run_vemo.h"

namespace {

// Name of the dump each test writes into its scratch directory; the mount messages built by Msg37
// quote it, so the two must change together.
constexpr char kDump[] = "disk.trd";
// Byte offsets within the info sector that the tests poke; the free count at kOffFree spans two
// bytes, low byte first, as SetFree writes it.
constexpr int kOffFiles = 0xE4;
constexpr int kOffFree = 0xE5;
constexpr int kOffPassword = 0xEA;
constexpr int kOffErased = 0xF4;
constexpr int kOffLabel = 0xF5;
constexpr int kFieldLen = 9;  // label and password as the reports read them
// Exit status when a (FATAL) message ends the run, as for a dump that cannot be mounted.
constexpr int kStatusFatal = 5;
constexpr int kStatusError = 4;

// Each test gets a fresh scratch directory in SetUp, removed with all its contents by TearDown, so
// no dump carries over between tests.
class ReportCli : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = kit::ScratchDir(); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes d into the scratch directory (raw by default) and runs
  // `vemo <cmd> -F disk.trd` there with the extra options.
  kit::Run Run(const std::string& cmd, kit::Disk& d, std::vector<std::string> extra = {},
               bool anadisk = false) {
    kit::WriteFile(dir_ + "/" + kDump, anadisk ? kit::AnaDump(d) : kit::RawDump(d));
    std::vector<std::string> args = {cmd, std::string("-F") + kDump};
    // -M0 goes only with raw dumps; the AnaDisk run goes without it and must still print the same
    // di report.
    if (!anadisk) args.push_back("-M0");
    args.insert(args.end(), extra.begin(), extra.end());
    kit::RunOptions opt;
    // Running inside the scratch directory lets the bare name given with -F find the file just
    // written.
    opt.cwd = dir_;
    return kit::RunVemo(args, opt);
  }

  std::string dir_;
};

// Stores a free sector count as two bytes, low first; e.g. 2000 = 07D0h puts D0h at E5h and 07h at
// E6h. Counts above 65535 lose their upper bits.
void SetFree(kit::Disk& d, unsigned sectors) {
  kit::InfoSector(d)[kOffFree] = static_cast<uint8_t>(sectors & 0xFF);
  kit::InfoSector(d)[kOffFree + 1] = static_cast<uint8_t>(sectors >> 8);
}

// Expected stderr line for a descriptor outside 16h..19h; %02X always gives two uppercase hex
// digits, so descriptor 0 reads 00h here though the di report prints 0h.
std::string Msg37(unsigned descriptor) {
  char buf[128];
  std::snprintf(buf, sizeof buf,
                "(ERROR) MountDisk: File '%s' probably not a BetaDisk; media descriptor: %02Xh\n",
                kDump, descriptor);
  return buf;
}

// ---- di ---------------------------------------------------------------------

TEST_F(ReportCli, DiskInfoOf80TrackDoubleSidedIsTheReferenceReport) {
  kit::Disk d = kit::NewDisk(0x16);
  // Descriptor 16h must yield exactly the stored report kDiReport16h, with nothing on stderr since
  // it lies within 16h..19h.
  kit::Run r = Run("di", d);
  EXPECT_EQ(r.out, kit::kDiReport16h);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(ReportCli, DiskInfoFromAnAnaDiskDumpIsTheSame) {
  kit::Disk d = kit::NewDisk(0x16);
  // The same disk saved in the AnaDisk form must give an identical report, so the report follows
  // the disk contents, not the dump format.
  kit::Run r = Run("di", d, {}, /*anadisk=*/true);
  EXPECT_EQ(r.out, kit::kDiReport16h);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// One row of the descriptor table: the five report lines that change with the descriptor, and
// whether mounting reports message 37.
struct DiCase {
  uint8_t descriptor;
  // The lines that depend on the descriptor, as printed.
  const char* formatLine;
  const char* headsLine;
  const char* cylindersLine;
  const char* endingHeadLine;
  const char* endingCylinderLine;
  bool suspicious;  // outside 16h..19h: message 37 at mount
};

// Total sectors is cylinders × heads × 16, and the ending head and cylinder are one less than the
// counts, e.g. 17h: 40 × 2 × 16 = 1280. The rows agree with a rule where an odd descriptor gives
// 40 cylinders and an even one 80, and one above 17h gives a single head. Under it 15h is 40
// tracks double sided and 1Ah is 80 tracks single sided.
constexpr DiCase kDiCases[] = {
    {0x17, "Format....  40 tracks, double sided       Media descriptor................  17h\n",
     "Heads..........................   2       Total sectors................... 1280\n",
     "Cylinders......................  40       Bytes per sector................  256\n",
     "Ending head....................   1       First sector of data area.......   16\n",
     "Ending cylinder................  39\n", false},
    {0x18, "Format....  80 tracks, single sided       Media descriptor................  18h\n",
     "Heads..........................   1       Total sectors................... 1280\n",
     "Cylinders......................  80       Bytes per sector................  256\n",
     "Ending head....................   0       First sector of data area.......   16\n",
     "Ending cylinder................  79\n", false},
    {0x19, "Format....  40 tracks, single sided       Media descriptor................  19h\n",
     "Heads..........................   1       Total sectors...................  640\n",
     "Cylinders......................  40       Bytes per sector................  256\n",
     "Ending head....................   0       First sector of data area.......   16\n",
     "Ending cylinder................  39\n", false},
    {0x00, "Format....                  Unknown       Media descriptor................   0h\n",
     "Heads..........................   2       Total sectors................... 2560\n",
     "Cylinders......................  80       Bytes per sector................  256\n",
     "Ending head....................   1       First sector of data area.......   16\n",
     "Ending cylinder................  79\n", true},
    {0x15, "Format....                  Unknown       Media descriptor................  15h\n",
     "Heads..........................   2       Total sectors................... 1280\n",
     "Cylinders......................  40       Bytes per sector................  256\n",
     "Ending head....................   1       First sector of data area.......   16\n",
     "Ending cylinder................  39\n", true},
    {0x1A, "Format....                  Unknown       Media descriptor................  1Ah\n",
     "Heads..........................   1       Total sectors................... 1280\n",
     "Cylinders......................  80       Bytes per sector................  256\n",
     "Ending head....................   0       First sector of data area.......   16\n",
     "Ending cylinder................  79\n", true},
    {0xFF, "Format....                  Unknown       Media descriptor................  FFh\n",
     "Heads..........................   1       Total sectors...................  640\n",
     "Cylinders......................  40       Bytes per sector................  256\n",
     "Ending head....................   0       First sector of data area.......   16\n",
     "Ending cylinder................  39\n", true},
};

// Joins the fixed lines with a case's variable ones in printed order: format, heads, cylinders,
// three fixed starting lines, ending head, ending cylinder, then the fixed ending sector.
std::string DiReport(const DiCase& c) {
  return std::string(
             "\n"
             "PHYSICAL DISK INFORMATION                 LOGICAL DISK INFORMATION\n"
             "-------------------------                 ------------------------\n") +
         c.formatLine + c.headsLine + c.cylindersLine +
         "Starting head..................   0       First sector of directory.......    0\n"
         "Starting cylinder..............   0       Number of sectors on directory..   16\n"
         "Starting sector................   1       Maximum number of dir. entries..  128\n" +
         c.endingHeadLine + c.endingCylinderLine + "Ending sector..................  16\n";
}

TEST_F(ReportCli, DiskInfoFollowsTheMediaDescriptor) {
  for (const DiCase& c : kDiCases) {
    SCOPED_TRACE(testing::Message() << "descriptor " << std::hex << int(c.descriptor));
    kit::Disk d = kit::NewDisk(c.descriptor);
    kit::Run r = Run("di", d);
    EXPECT_EQ(r.out, DiReport(c));
    // Descriptors outside 16h..19h add message 37 on stderr, but the report still prints in full
    // and the status stays 0.
    EXPECT_EQ(r.err, c.suspicious ? Msg37(c.descriptor) : "");
    EXPECT_EQ(r.status, 0);
  }
}

// At -D4 the same message 37 stops the command: nothing on stdout and status kStatusError.
TEST_F(ReportCli, SuspiciousDescriptorIsFatalAtDebugLevel4) {
  kit::Disk d = kit::NewDisk(0x00);
  kit::Run r = Run("di", d, {"-D4"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Msg37(0x00));
  EXPECT_EQ(r.status, kStatusError);
}

// At -D5 message 37 is not printed and the report comes out as at the default level.
TEST_F(ReportCli, SuspiciousDescriptorIsSilentAtDebugLevel5) {
  kit::Disk d = kit::NewDisk(0x00);
  kit::Run r = Run("di", d, {"-D5"});
  // kDiCases[3] is the 00h row, so reordering the table breaks this test.
  EXPECT_EQ(r.out, DiReport(kDiCases[3]));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// ---- df ---------------------------------------------------------------------

// Head of the df report for the builder's label "SAMPLE" (8 bytes, blank
// padded, zero after) and its blank password.
constexpr char kDfHead[] =
    "\n"
    "Volume label is: SAMPLE  \n"
    "    Password is:          \n"
    "\n";

// Worked figures: 2560 sectors total is 640 kb at four 256-byte sectors per kb, and 2000 free is
// 500 kb. Used is 2560 − 16 directory − 2000 free = 544 sectors, which is 136 kb. File and deleted
// counts print as stored.
TEST_F(ReportCli, FreeSpaceReferenceExample) {
  kit::Disk d = kit::NewDisk(0x16);
  kit::InfoSector(d)[kOffFiles] = 10;
  kit::InfoSector(d)[kOffErased] = 1;
  SetFree(d, 2000);
  kit::Run r = Run("df", d);
  EXPECT_EQ(r.out, std::string(kDfHead) +
                       "640 kb, (2560 sectors) total\n"
                       "136 kb,  (544 sectors) in 10 files, 1 deleted\n"
                       "  4 kb,   (16 sectors) in directory\n"
                       "500 kb, (2000 sectors) free\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// One df case: the descriptor and the free, file and deleted counts to store, with the four space
// lines expected after kDfHead.
struct DfCase {
  const char* what;
  uint8_t descriptor;
  unsigned free;
  uint8_t files;
  uint8_t erased;
  const char* lines;  // the four space lines
};

// Used is total − 16 − free taken modulo 65536, then capped at 9999, as free is. Free 65535 gives
// 2544 − 65535 + 65536 = 2545 used, while free 3000 wraps to 65080 and shows as 9999. Kilobytes
// are sectors / 4 rounded down, so 9999 is 2499 kb and 3 sectors is 0 kb. Wider figures push the
// line to the right.
constexpr DfCase kDfCases[] = {
    {"empty disk", 0x16, 2544, 0, 0,
     "640 kb, (2560 sectors) total\n"
     "  0 kb,    (0 sectors) in 0 files, 0 deleted\n"
     "  4 kb,   (16 sectors) in directory\n"
     "636 kb, (2544 sectors) free\n"},
    {"used figure wraps and is capped", 0x16, 3000, 2, 1,
     "640 kb, (2560 sectors) total\n"
     "2499 kb, (9999 sectors) in 2 files, 1 deleted\n"
     "  4 kb,   (16 sectors) in directory\n"
     "750 kb, (3000 sectors) free\n"},
    {"free figure capped", 0x16, 65535, 1, 0,
     "640 kb, (2560 sectors) total\n"
     "636 kb, (2545 sectors) in 1 files, 0 deleted\n"
     "  4 kb,   (16 sectors) in directory\n"
     "2499 kb, (9999 sectors) free\n"},
    {"just above the cap", 0x16, 10000, 0, 0,
     "640 kb, (2560 sectors) total\n"
     "2499 kb, (9999 sectors) in 0 files, 0 deleted\n"
     "  4 kb,   (16 sectors) in directory\n"
     "2499 kb, (9999 sectors) free\n"},
    {"three free sectors round down to 0 kb", 0x16, 3, 7, 0,
     "640 kb, (2560 sectors) total\n"
     "635 kb, (2541 sectors) in 7 files, 0 deleted\n"
     "  4 kb,   (16 sectors) in directory\n"
     "  0 kb,    (3 sectors) free\n"},
    {"largest file counts", 0x16, 0, 255, 255,
     "640 kb, (2560 sectors) total\n"
     "636 kb, (2544 sectors) in 255 files, 255 deleted\n"
     "  4 kb,   (16 sectors) in directory\n"
     "  0 kb,    (0 sectors) free\n"},
    {"40 tracks double sided", 0x17, 1000, 3, 0,
     "320 kb, (1280 sectors) total\n"
     " 66 kb,  (264 sectors) in 3 files, 0 deleted\n"
     "  4 kb,   (16 sectors) in directory\n"
     "250 kb, (1000 sectors) free\n"},
    {"80 tracks single sided", 0x18, 1264, 0, 0,
     "320 kb, (1280 sectors) total\n"
     "  0 kb,    (0 sectors) in 0 files, 0 deleted\n"
     "  4 kb,   (16 sectors) in directory\n"
     "316 kb, (1264 sectors) free\n"},
    {"40 tracks single sided", 0x19, 600, 1, 1,
     "160 kb,  (640 sectors) total\n"
     "  6 kb,   (24 sectors) in 1 files, 1 deleted\n"
     "  4 kb,   (16 sectors) in directory\n"
     "150 kb,  (600 sectors) free\n"},
    {"unknown descriptor 00h counts as 80 tracks double sided", 0x00, 2500, 1, 0,
     "640 kb, (2560 sectors) total\n"
     " 11 kb,   (44 sectors) in 1 files, 0 deleted\n"
     "  4 kb,   (16 sectors) in directory\n"
     "625 kb, (2500 sectors) free\n"},
};

TEST_F(ReportCli, FreeSpaceLines) {
  for (const DfCase& c : kDfCases) {
    SCOPED_TRACE(c.what);
    kit::Disk d = kit::NewDisk(c.descriptor);
    kit::InfoSector(d)[kOffFiles] = c.files;
    kit::InfoSector(d)[kOffErased] = c.erased;
    SetFree(d, c.free);
    kit::Run r = Run("df", d);
    EXPECT_EQ(r.out, std::string(kDfHead) + c.lines);
    // DfCase has no flag, so message 37 is expected from the descriptor range alone.
    bool suspicious = c.descriptor < 0x16 || c.descriptor > 0x19;
    EXPECT_EQ(r.err, suspicious ? Msg37(c.descriptor) : "");
    EXPECT_EQ(r.status, 0);
  }
}

// Space lines of a fresh 16h disk left as the builder made it: 2544 free sectors and no files.
constexpr char kEmptyDiskSpace[] =
    "640 kb, (2560 sectors) total\n"
    "  0 kb,    (0 sectors) in 0 files, 0 deleted\n"
    "  4 kb,   (16 sectors) in directory\n"
    "636 kb, (2544 sectors) free\n";

// Copies the bytes as given, zeros included, with no terminator or padding; bytes past the end
// keep what the builder wrote.
void PutField(kit::Disk& d, int offset, const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    kit::InfoSector(d)[offset + static_cast<int>(i)] = static_cast<uint8_t>(bytes[i]);
}

// Both fields are read as at most nine bytes: the byte just past each, # and !, must not appear,
// though no zero ends either field.
TEST_F(ReportCli, LabelAndPasswordOfNineBytesStopAtNine) {
  kit::Disk d = kit::NewDisk(0x16);
  PutField(d, kOffLabel, "VOLUME123");
  PutField(d, kOffLabel + kFieldLen, "#");  // byte after the label
  PutField(d, kOffPassword, "SECRET789");
  // kOffPassword + 9 is F3h, just below kOffErased, so the deleted count stays 0.
  PutField(d, kOffPassword + kFieldLen, "!");  // byte after the password
  kit::Run r = Run("df", d);
  EXPECT_EQ(r.out, std::string("\nVolume label is: VOLUME123\n    Password is: SECRET789\n\n") +
                       kEmptyDiskSpace);
  EXPECT_EQ(r.status, 0);
}

TEST_F(ReportCli, LabelStartingWithZeroIsEmpty) {
  kit::Disk d = kit::NewDisk(0x16);
  // Built with an explicit length so the leading zero byte survives; a zero first byte makes the
  // field print as empty.
  PutField(d, kOffLabel, std::string("\0ABCDEFGH", kFieldLen));
  PutField(d, kOffPassword, std::string("\0PASSWORD", kFieldLen));
  kit::Run r = Run("df", d);
  EXPECT_EQ(r.out, std::string("\nVolume label is: \n    Password is: \n\n") + kEmptyDiskSpace);
  EXPECT_EQ(r.status, 0);
}

TEST_F(ReportCli, LabelBytesArePrintedUnfiltered) {
  kit::Disk d = kit::NewDisk(0x16);
  // Control, DEL and high bytes come out raw. Printing stops at the zero at index 5, so QQQ is not
  // shown, and the untouched password stays the builder's blank one.
  PutField(d, kOffLabel, std::string("A\x07\x7F\xA9Z\0QQQ", kFieldLen));
  kit::Run r = Run("df", d);
  EXPECT_EQ(r.out,
            std::string("\nVolume label is: A\x07\x7F\xA9Z\n    Password is:          \n\n") +
                kEmptyDiskSpace);
  EXPECT_EQ(r.status, 0);
}

// A dump that cannot be opened stops both commands at mount with a (FATAL) message, nothing on
// stdout and status 5.
TEST_F(ReportCli, ReportsOnAMissingDumpEndFatally) {
  for (const char* cmd : {"di", "df"}) {
    SCOPED_TRACE(cmd);
    kit::RunOptions opt;
    opt.cwd = dir_;
    kit::Run r = kit::RunVemo({cmd, "-Fnothere.trd", "-M0"}, opt);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "(FATAL) MountDisk: Unable to mount file 'nothere.trd'\n");
    EXPECT_EQ(r.status, kStatusFatal);
  }
}

}  // namespace
