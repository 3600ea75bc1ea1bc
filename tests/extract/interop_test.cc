// What cp writes, read back by independent ZX Spectrum tools: tzxlist and
// listbasic (fuse-emulator-utils) check the .tap images, zmakebas tokenises
// the BASIC program that goes onto the disk, and scl2trd makes a disk from
// an SCL archive built here. When the tools are missing the tests are skipped
// with a note, except in CI (CI=true), where a missing tool is a failure.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "extract_helpers.h"
#include "run_vemo.h"

namespace {

using cpkit::Cat;
using cpkit::Copied;
using cpkit::RunsFrom;
using cpkit::Slice;
using cpkit::TapBlock;
using cpkit::TapeHeader;
using kit::Bytes;
using kit::Entry;

constexpr std::size_t kReadChunk = 4096;
constexpr int kHeaderBlockLen = 19;
constexpr std::size_t kTapeHeaderLen = 17;
// A tape header is a type byte, a ten-byte name and a two-byte length, so its first parameter
// starts at offset 13 (1 + 10 + 2) and its second at 15.
constexpr std::size_t kParam1 = 13;
constexpr std::size_t kParam2 = 15;
// cp writes this value as the first parameter of a program header; the test below patches the
// zmakebas header to it before comparing.
constexpr unsigned kNoAutostart = 0x8000;
constexpr uint16_t kAutostart = 10;
// Width that listbasic right-aligns line numbers to. A number of two digits gets three spaces in
// front.
constexpr std::size_t kLineNumberWidth = 5;
constexpr std::size_t kLineSize = 128;

// Status stays -1 when popen fails or the command did not end through a normal exit.
struct ToolRun {
  std::string out;  // standard output and standard error
  int status = -1;
};

// Runs the command through the shell from inside dir, with standard error folded into the captured
// output, so that callers see both in one string.
ToolRun Tool(const std::string& dir, const std::string& command) {
  ToolRun t;
  std::string cmd = "cd '" + dir + "' && " + command + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return t;
  char buf[kReadChunk];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) t.out.append(buf, n);
  int st = pclose(p);
  // Only a normal exit yields the exit code. A command ended by a signal keeps -1, so a status
  // check of 0 fails for it.
  t.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return t;
}

// Looks only in these three directories, not through PATH. A tool installed elsewhere counts as
// missing.
bool OnPath(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
    if (access((std::string(dir) + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

// Only the exact value "true" counts. "1" or "yes" do not.
bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// Called from SetUp: a skip or failure there keeps the test body from running.
void RequireTools(const std::vector<std::string>& tools) {
  std::string missing;
  for (const auto& t : tools)
    if (!OnPath(t)) missing += " " + t;
  if (missing.empty()) return;
  // FAIL returns from this function, so in CI the skip below is never reached.
  if (InCi()) FAIL() << "interop tools missing in CI:" << missing;
  GTEST_SKIP() << "NOTE: interop tools not installed (" << missing
               << " ); install fuse-emulator-utils and zmakebas to run these tests";
}

class TapeInteropTest : public ::testing::Test {
 protected:
  void SetUp() override { RequireTools({"tzxlist", "listbasic", "zmakebas"}); }
};

class SclInteropTest : public ::testing::Test {
 protected:
  void SetUp() override { RequireTools({"scl2trd"}); }
};

// tzxlist's verdicts on a .tap: one per block.
std::vector<std::string> ChecksumLines(const std::string& listing) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // Each match runs to the next newline. If a match has no newline after it, end is npos: substr
  // takes the rest of the text and the loop stops.
  while ((pos = listing.find("Checksum: ", pos)) != std::string::npos) {
    std::size_t end = listing.find('\n', pos);
    lines.push_back(listing.substr(pos, end - pos));
    pos = end;
  }
  return lines;
}

// A block is checked only if tzxlist printed a checksum line for it. Comparing the count with
// blocks catches a listing that stopped early, as does the final check for "Total tape duration".
void ExpectAllPass(const ToolRun& t, std::size_t blocks, const std::string& what) {
  EXPECT_EQ(t.status, 0) << what << "\n" << t.out;
  std::vector<std::string> sums = ChecksumLines(t.out);
  EXPECT_EQ(sums.size(), blocks) << what << "\n" << t.out;
  for (const auto& s : sums) EXPECT_NE(s.find("(PASS)"), std::string::npos) << what << ": " << s;
  EXPECT_EQ(t.out.find("FAIL"), std::string::npos) << what << "\n" << t.out;
  EXPECT_NE(t.out.find("Total tape duration"), std::string::npos) << what << ": not walked to its end";
}

// ---- zmakebas program ---------------------------------------------------------

// listbasic prints each line number right-aligned in five columns.
const std::vector<std::string> kSource = {
    "10 REM interop check",
    "20 LET a=5: LET b$=\"text\"",
    "30 FOR i=1 TO 10: PRINT i;\" \";a*i: NEXT i",
    "40 IF a<>5 THEN GO TO 10",
    "50 DATA 1,2.5,\"x\"",
    "60 PRINT AT 10,5; INK 2;\"done\"",
};

// The zmakebas input: the source lines, each ended by a newline.
std::string SourceText() {
  std::string t;
  for (const auto& l : kSource) t += l + "\n";
  return t;
}

std::string ListingText() {
  std::string t;
  for (const auto& l : kSource) {
    std::size_t blank = l.find(' ');
    std::string num = l.substr(0, blank);
    // Pads the number to five columns and keeps the rest of the line, leading blank included. "10
    // REM interop check" becomes three spaces then the line.
    t += std::string(kLineNumberWidth - num.size(), ' ') + num + l.substr(blank) + "\n";
  }
  return t;
}

struct Tokenised {
  Bytes tap;     // zmakebas' own tape
  Bytes header;  // its 17-byte header
  Bytes data;    // the program bytes of its data block
};

// zmakebas -o prog.tap -a 10 -n prog prog.bas in dir.
Tokenised Zmakebas(const std::string& dir) {
  Tokenised z;
  kit::WriteText(dir + "/prog.bas", SourceText());
  ToolRun t = Tool(dir, "zmakebas -o prog.tap -a 10 -n prog prog.bas");
  EXPECT_EQ(t.status, 0) << t.out;
  z.tap = kit::ReadBytes(dir + "/prog.tap");
  // Header block (2 + 19) plus the data block's length word, flag and checksum (4): anything
  // longer has at least one program byte.
  EXPECT_GT(z.tap.size(), static_cast<std::size_t>(kHeaderBlockLen + 2 + 4));
  // The first byte is the low byte of the header block's length word, which must be 19 (flag, 17
  // header bytes, checksum).
  EXPECT_EQ(z.tap[0], kHeaderBlockLen);
  // Skips the two-byte length word and the flag byte to reach the 17-byte header.
  z.header = Slice(z.tap, 3, kTapeHeaderLen);
  std::size_t dataBlock = 2 + kHeaderBlockLen;
  // The data block's length word stands at offset 21, little-endian.
  std::size_t len = z.tap[dataBlock] | (z.tap[dataBlock + 1] << 8);
  // The payload starts after the length word and flag (offset 24). len - 2 leaves out the flag and
  // the checksum.
  z.data = Slice(z.tap, dataBlock + 3, len - 2);
  return z;
}

unsigned WordAt(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

kit::Disk ProgramDisk(const Tokenised& z) {
  kit::Disk d = kit::NewDisk();
  // The second header parameter is passed on as the program length. The autostart line matches
  // zmakebas' -a 10.
  kit::AddBasic(d, "prog", z.data, static_cast<uint16_t>(WordAt(z.header, kParam2)), kAutostart);
  return d;
}

TEST_F(TapeInteropTest, TapeImageOfTokenisedProgramListsAsItsSource) {
  std::string dir = kit::ScratchDir();
  Tokenised z = Zmakebas(dir);
  ASSERT_FALSE(z.data.empty());
  cpkit::PutDisk(dir, ProgramDisk(z));
  cpkit::MakeSubdir(dir, "out");
  kit::Run r = cpkit::OnDisk(dir, "cp", {"-C4", "out"});
  EXPECT_EQ(r.err, RunsFrom("prog", kAutostart) + Copied("prog", "out/prog.tap"));
  ASSERT_TRUE(kit::FileExists(dir + "/out/prog.tap"));

  // zmakebas' tape with no autostart line in the header is what cp writes.
  Bytes header = z.header;
  // 0x8000 stored little-endian: 0x00 then 0x80.
  header[kParam1] = kNoAutostart & 0xFF;
  header[kParam1 + 1] = kNoAutostart >> 8;
  // The header block is rebuilt from the patched header, and zmakebas' data block follows it byte
  // for byte.
  EXPECT_EQ(kit::ReadBytes(dir + "/out/prog.tap"),
            Cat({TapBlock(0x00, header), Slice(z.tap, 2 + kHeaderBlockLen, z.tap.size())}));

  ToolRun list = Tool(dir, "tzxlist out/prog.tap");
  ExpectAllPass(list, 2, "tzxlist prog.tap");
  EXPECT_NE(list.out.find("Program: \"prog      \""), std::string::npos) << list.out;
  char raw[kLineSize];
  unsigned len = static_cast<unsigned>(z.data.size());
  // Type 0, then 'prog' and six spaces in hex, then the length. The first parameter is 00 80 and
  // the second equals the length, so no variables stand behind the program.
  std::snprintf(raw, sizeof raw,
                "Raw header: 00 | 70 72 6f 67 20 20 20 20 20 20 | %02x %02x | 00 80 | %02x %02x",
                len & 0xFF, len >> 8, len & 0xFF, len >> 8);
  EXPECT_NE(list.out.find(raw), std::string::npos) << raw << "\n" << list.out;

  ToolRun ours = Tool(dir, "listbasic out/prog.tap");
  EXPECT_EQ(ours.status, 0);
  EXPECT_EQ(ours.out, ListingText());
  // The listing of cp's tape must also match the listing of zmakebas' own tape.
  EXPECT_EQ(ours.out, Tool(dir, "listbasic prog.tap").out);
}

TEST_F(TapeInteropTest, RawDataOfTokenisedProgramEqualsItsDataBlock) {
  std::string dir = kit::ScratchDir();
  Tokenised z = Zmakebas(dir);
  ASSERT_FALSE(z.data.empty());
  cpkit::PutDisk(dir, ProgramDisk(z));
  cpkit::MakeSubdir(dir, "out");
  // -C0 writes the program bytes raw as .bas. These must equal the zmakebas data block's payload.
  kit::Run r = cpkit::OnDisk(dir, "cp", {"-C0", "out"});
  EXPECT_EQ(r.err, RunsFrom("prog", kAutostart) + Copied("prog", "out/prog.bas"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(kit::ReadBytes(dir + "/out/prog.bas"), z.data);
}

// Programs, arrays and CODE as tzxlist names them: the array name bytes decide the
// variable it shows.
TEST_F(TapeInteropTest, ArrayAndCodeHeadersReadByTzxlist) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk();
  // 1000 bytes with 800 of program, so tzxlist reports 200 bytes of variables.
  kit::AddBasic(d, "game", kit::Pattern(1000), 800, kAutostart);
  kit::AddArray(d, "num1", 40000, {2}, kit::Pattern(10));
  kit::AddArray(d, "chr1", 40000, {3}, cpkit::Text("abc"));
  kit::AddCode(d, "code", 32768, kit::Pattern(512));
  cpkit::PutDisk(dir, d);
  cpkit::MakeSubdir(dir, "out");
  kit::Run r = cpkit::OnDisk(dir, "cp", {"-C4", "out"});
  EXPECT_EQ(r.status, 0) << r.err;
  struct Want {
    const char* file;
    const char* line;
  } wants[] = {{"game.tap", "Program: \"game      \"\n  Length: 1000, includes variable length: 200\n"
                            "  Checksum: 0x46 (PASS)"},
               {"num1.tap", "Number Array: \"num1      \" DATA A()"},
               {"chr1.tap", "Character Array: \"chr1      \" DATA B$()"},
               {"code.tap", "Bytes: \"code      \" CODE  32768, 512"}};
  for (const Want& w : wants) {
    ToolRun t = Tool(dir, std::string("tzxlist out/") + w.file);
    ExpectAllPass(t, 2, w.file);
    EXPECT_NE(t.out.find(w.line), std::string::npos) << w.line << "\n" << t.out;
  }
}

// DATA of 300 bytes in 3 sectors: the data block holds what was written.
TEST_F(TapeInteropTest, InconsistentDataEntryStillMakesAWellFormedTape) {
  // 3 + 765 = 768 bytes, three whole sectors, against a catalogue length of 300. The leading bytes
  // give one dimension of 0x0129 = 297 elements.
  Bytes sectors = Cat({{0x01, 0x29, 0x01}, kit::Pattern(765, 22)});
  kit::Disk d = kit::NewDisk();
  cpkit::PutEntry(d, 0, Entry{"arr", 'D', 32768, 300, 3, 0, 1}, sectors);
  cpkit::SetFileCount(d, 1, 0);
  struct Case {
    std::vector<std::string> words;
    const char* datablock;
  } cases[] = {{{"-C4", "out"}, "Datablock length: 556"},
               {{"-C4", "-s", "out"}, "Datablock length: 768"}};
  for (const Case& c : cases) {
    // Each case gets a fresh scratch directory, so the output of one cannot satisfy the next.
    std::string dir = kit::ScratchDir();
    cpkit::PutDisk(dir, d);
    cpkit::MakeSubdir(dir, "out");
    kit::Run r = cpkit::OnDisk(dir, "cp", c.words);
    EXPECT_EQ(r.status, 0) << r.err;
    ToolRun t = Tool(dir, "tzxlist out/arr.tap");
    ExpectAllPass(t, 2, c.datablock);
    EXPECT_NE(t.out.find(c.datablock), std::string::npos) << t.out;
  }
}

// ---- SCL archive through scl2trd ---------------------------------------------------------

struct SclFile {
  Entry entry;  // name, type, words and sector count of the archive header
  Bytes data;   // the file's whole sectors
  Bytes want;   // what cp -C0 must write
};

constexpr char kSclMagic[] = "SINCLAIR";
// Only the first 14 bytes of each encoded catalogue entry go into the archive header.
constexpr std::size_t kSclHeaderLen = 14;
constexpr int kSumBytes = 4;

// Lays out the magic, a one-byte file count, all headers, then all data in the same order, and
// finally the byte sum. The count wraps past 255 files.
Bytes Scl(const std::vector<SclFile>& files) {
  Bytes scl = cpkit::Text(kSclMagic);
  scl.push_back(static_cast<uint8_t>(files.size()));
  for (const auto& f : files) {
    auto raw = kit::EncodeEntry(f.entry);
    scl.insert(scl.end(), raw.begin(), raw.begin() + kSclHeaderLen);
  }
  for (const auto& f : files) scl.insert(scl.end(), f.data.begin(), f.data.end());
  uint32_t sum = 0;
  // The sum of every byte before it, wrapping modulo 2^32, appended little-endian in four bytes.
  for (uint8_t b : scl) sum += b;
  for (int i = 0; i < kSumBytes; ++i) scl.push_back(static_cast<uint8_t>(sum >> (8 * i)));
  return scl;
}

Bytes Sectors(Bytes b, int count) {
  // Pads with zeros to count whole sectors. Longer input would be cut to that size.
  b.resize(static_cast<std::size_t>(count) * kit::kSectorSize, 0);
  return b;
}

TEST_F(SclInteropTest, DiskMadeByScl2trdListsAndExtracts) {
  Bytes program = kit::Pattern(510, 23);
  Bytes screen = kit::Pattern(6912, 24);
  Bytes arr = Cat({{0x01, 0x29, 0x01}, kit::Pattern(297, 25)});
  const std::vector<SclFile> files = {
      {{"prog", 'B', 510, 400, 3}, Sectors(Cat({program, {0x80, 0xAA, 0x2A, 0x00}}), 3), program},
      {{"screen", 'C', 16384, 6912, 27}, screen, screen},
      {{"arr", 'D', 32768, 300, 2}, Sectors(arr, 2), arr},
  };
  std::string dir = kit::ScratchDir();
  kit::WriteFile(dir + "/files.scl", Scl(files));
  ToolRun conv = Tool(dir, "scl2trd files.scl disk.trd");
  ASSERT_EQ(conv.status, 0) << conv.out;

  kit::Run ls = cpkit::OnDisk(dir, "ls", {});
  EXPECT_EQ(ls.out, "prog\nscreen\narr\n");
  EXPECT_EQ(ls.err, "");
  EXPECT_EQ(ls.status, 0);

  kit::Run longLs = cpkit::OnDisk(dir, "ls", {"-l", "*r*"});
  // Skips everything up to the first '=' at a line end, so only the entry rows are compared. All
  // three names contain an 'r'.
  EXPECT_EQ(longLs.out.substr(longLs.out.find("=\n") + 2),
            "prog      BASIC    510     400    2    0/1/01     16     17    3   1/00   1/01\n"
            "screen    CODE   16384    6912    0    0/1/04     19     45   27   1/03   2/13\n"
            "arr       DATA   32768     300  212    1/0/15     46     47    2   2/14   2/15\n");
  EXPECT_EQ(longLs.err, "");

  cpkit::MakeSubdir(dir, "out");
  kit::Run cp = cpkit::OnDisk(dir, "cp", {"-C0", "out"});
  // cp identifies the 300-byte DATA entry as a character array and gives it the .chr extension.
  EXPECT_EQ(cp.err, RunsFrom("prog", 42) + Copied("prog", "out/prog.bas") +
                        Copied("screen", "out/screen.cod") +
                        "(INFO ) GetAType: 'arr' (300 bytes) contains character array A (297 elem. in 1 dims.)\n" +
                        Copied("arr", "out/arr.chr"));
  EXPECT_EQ(cp.status, 0);
  const char* hosts[] = {"prog.bas", "screen.cod", "arr.chr"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    ASSERT_TRUE(kit::FileExists(dir + "/out/" + hosts[i])) << hosts[i];
    // prog comes out without its trailer and padding, and arr as its 300 catalogue bytes.
    EXPECT_EQ(kit::ReadBytes(dir + "/out/" + hosts[i]), files[i].want) << hosts[i];
  }
}

}  // namespace
