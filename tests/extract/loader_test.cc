// End-to-end tests of entries whose allocation holds more than their
// catalogue length: BASIC loaders with machine code behind the program, and
// arrays in more sectors than they need. The autostart line is read right
// behind the program (catalogue length + 2), and every header announces the
// data bytes actually written, for every conversion method. tzxlist reads
// the tape images back when it is installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "extract_helpers.h"
#include "run_vemo.h"
#include "tool_run.h"

namespace {

using cpkit::Cat;
using cpkit::Copied;
using cpkit::RunsFrom;
using cpkit::Slice;
using cpkit::TapBlock;
using cpkit::TapeHeader;
using cpkit::Word;
using kit::Bytes;
using kit::Entry;

constexpr uint16_t kBasicStart = 23813;
constexpr unsigned kNoAutostart = 0x8000;
constexpr uint8_t kBasicKind = 0;
constexpr uint8_t kCharKind = 2;
constexpr uint8_t kCodeKind = 3;
constexpr uint16_t kArrayAddress = 32768;
constexpr uint8_t kTrailerMark[] = {0x80, 0xAA};

// The loader: 100 bytes of program and variables (90 of program), the
// trailer with line 1, then machine code to the end of its three sectors.
// Right behind the allocation's last data byte (where a reading from the end
// would look) stands 44833.
constexpr uint16_t kLoaderLen = 100;
constexpr uint16_t kLoaderProg = 90;
constexpr uint16_t kLoaderLine = 1;
constexpr uint16_t kWrongLine = 44833;
constexpr uint8_t kLoaderSectors = 3;
constexpr std::size_t kLoaderRange = 3 * kit::kSectorSize - (kit::kSectorSize - kLoaderLen);  // 612

Bytes Loader() {
  Bytes b = kit::Pattern(kLoaderSectors * kit::kSectorSize, 31);
  const Bytes line = Cat({{kTrailerMark[0], kTrailerMark[1]}, Word(kLoaderLine)});
  std::copy(line.begin(), line.end(), b.begin() + kLoaderLen);
  const Bytes wrong = Word(kWrongLine);
  std::copy(wrong.begin(), wrong.end(), b.begin() + kLoaderRange + 2);
  return b;
}

// DATA: a character array of 297 elements (300 bytes) in three sectors.
constexpr uint16_t kArrayLen = 300;
constexpr std::size_t kArrayRange = 3 * kit::kSectorSize - (kit::kSectorSize - kArrayLen % kit::kSectorSize);  // 556

Bytes ArraySectors() { return Cat({{0x01, 0x29, 0x01}, kit::Pattern(765, 32)}); }

kit::Disk LoaderDisk() {
  kit::Disk d = kit::NewDisk();
  cpkit::PutEntry(d, 0, Entry{"prog", 'B', kLoaderLen, kLoaderProg, kLoaderSectors, 0, 1}, Loader());
  cpkit::PutEntry(d, 1, Entry{"arr", 'D', kArrayAddress, kArrayLen, 3, 3, 1}, ArraySectors());
  cpkit::SetFileCount(d, 2, 0);
  return d;
}

struct Copy {
  std::string dir;
  kit::Run r;
};

Copy RunCp(const kit::Disk& d, const std::vector<std::string>& words) {
  Copy c;
  c.dir = kit::ScratchDir();
  cpkit::MakeSubdir(c.dir, "out");
  cpkit::PutDisk(c.dir, d);
  std::vector<std::string> rest = words;
  rest.insert(rest.end(), {"*", "out"});
  c.r = cpkit::OnDisk(c.dir, "cp", rest);
  return c;
}

const std::string kNeedsProg = "(ERROR) CheckLength: File 'prog' needs 1 sectors but allocates 3 sectors\n";
const std::string kNeedsArr = "(ERROR) CheckLength: File 'arr' needs 2 sectors but allocates 3 sectors\n";
const std::string kArrInfo = "(INFO ) GetAType: 'arr' (300 bytes) contains character array A (297 elem. in 1 dims.)\n";

// For every method: the loader comes out with its code behind it and runs
// from line 1; the array comes out in its whole range; each header's length
// is the number of data bytes behind it.
TEST(LoaderCopy, HeadersAnnounceTheBytesWrittenForEveryMethod) {
  const Bytes prog = Slice(Loader(), 0, kLoaderRange);
  const Bytes arr = Slice(ArraySectors(), 0, kArrayRange);
  const Bytes progTape = TapeHeader(kBasicKind, "prog", kLoaderRange, kNoAutostart, kLoaderProg);
  const Bytes arrTape = TapeHeader(kCharKind, "arr", kArrayRange, 0xC100, 0);
  struct Case {
    const char* method;
    std::string progName, arrName;
    Bytes progFile, arrFile;
  } cases[] = {
      {"-C0", "prog.bas", "arr.chr", prog, arr},
      {"-C1", "prog.bas", "arr.chr",
       Cat({{kBasicKind}, Word(kLoaderRange), Word(kBasicStart), Word(kLoaderProg), {0xFF, 0xFF}, prog}),
       Cat({{kCharKind}, Word(kArrayRange), Word(kArrayAddress), {0xC1, 0xFF, 0xFF, 0xFF}, arr})},
      {"-C2", "prog", "arr", Cat({progTape, prog}), Cat({arrTape, arr})},
      {"-C3", "prog____.__b", "arr_____.__r", Cat({progTape, prog}), Cat({arrTape, arr})},
      {"-C4", "prog.tap", "arr.tap", Cat({TapBlock(0x00, progTape), TapBlock(0xFF, prog)}),
       Cat({TapBlock(0x00, arrTape), TapBlock(0xFF, arr)})},
  };
  for (const Case& c : cases) {
    Copy run = RunCp(LoaderDisk(), {c.method});
    EXPECT_EQ(run.r.out, "") << c.method;
    EXPECT_EQ(run.r.err, kNeedsProg + kNeedsArr + RunsFrom("prog", kLoaderLine) + Copied("prog", "out/" + c.progName) +
                             kArrInfo + Copied("arr", "out/" + c.arrName))
        << c.method;
    EXPECT_EQ(run.r.status, 0) << c.method;
    EXPECT_EQ(kit::ListDir(run.dir + "/out"), (std::vector<std::string>{c.arrName, c.progName})) << c.method;
    EXPECT_EQ(kit::ReadBytes(run.dir + "/out/" + c.progName), c.progFile) << c.method;
    EXPECT_EQ(kit::ReadBytes(run.dir + "/out/" + c.arrName), c.arrFile) << c.method;
  }
}

// With -s the files become their whole allocation; the header follows, and
// the line still comes from behind the program, not from the new end.
TEST(LoaderCopy, ForcedSizeMovesTheLengthButNotTheLine) {
  Copy run = RunCp(LoaderDisk(), {"-C4", "-s"});
  const Bytes all = Loader();
  EXPECT_EQ(run.r.err, kNeedsProg + "(WARN ) CheckLength: Filesize adjusted; 'prog' now 768 bytes long\n" + kNeedsArr +
                           "(WARN ) CheckLength: Filesize adjusted; 'arr' now 768 bytes long\n" +
                           RunsFrom("prog", kLoaderLine) + Copied("prog", "out/prog.tap") +
                           "(INFO ) GetAType: 'arr' (768 bytes) contains invalid array A (297 elem. in 1 dims.)\n"
                           "(ERROR) GetAType: Corrupt data: file 'arr' written as CODE\n" +
                           Copied("arr", "out/arr.tap"));
  EXPECT_EQ(kit::ReadBytes(run.dir + "/out/prog.tap"),
            Cat({TapBlock(0x00, TapeHeader(kBasicKind, "prog", 768, kNoAutostart, 768)), TapBlock(0xFF, all)}));
  EXPECT_EQ(kit::ReadBytes(run.dir + "/out/arr.tap"),
            Cat({TapBlock(0x00, TapeHeader(kCodeKind, "arr", 768, kArrayAddress, 0)), TapBlock(0xFF, ArraySectors())}));
}

// Where the line stands decides where it is read: in an earlier track that
// the copy has passed, across a track boundary, or outside the allocation.
TEST(LoaderCopy, AutostartLineWhereverTheLengthPutsIt) {
  struct Case {
    const char* what;
    uint16_t length;  // program and variables
    uint8_t sectors;
    uint8_t sector;   // first sector index on track 1
    std::string report;
  } cases[] = {
      // 20 sectors from sector 10: the line on track 1, the copy ends on track 2.
      {"passed track", 100, 20, 10, RunsFrom("prog", 4321)},
      // From sector 15: line bytes at file offsets 255 (track 1) and 256 (track 2).
      {"across tracks", 253, 5, 15, RunsFrom("prog", 4321)},
      // 1000 bytes in 3 sectors: the line would stand at 1002, beyond 768.
      {"outside", 1000, 3, 0, "(WARN ) RunLine: Unable to determine autoRUN linenumber of program 'prog'\n"},
  };
  for (const Case& c : cases) {
    const std::size_t alloc = static_cast<std::size_t>(c.sectors) * kit::kSectorSize;
    Bytes data = kit::Pattern(alloc, 33);
    if (c.length + 4u <= alloc) {
      const Bytes line = Cat({{kTrailerMark[0], kTrailerMark[1]}, Word(4321)});
      std::copy(line.begin(), line.end(), data.begin() + c.length);
    }
    kit::Disk d = kit::NewDisk();
    cpkit::PutEntry(d, 0, Entry{"prog", 'B', c.length, c.length, c.sectors, c.sector, 1}, data);
    cpkit::SetFileCount(d, 1, 0);
    Copy run = RunCp(d, {"-C0"});
    const unsigned needed = (c.length + 4u + kit::kSectorSize - 1) / kit::kSectorSize;
    const std::string needs = "(ERROR) CheckLength: File 'prog' needs " + std::to_string(needed) +
                              " sectors but allocates " + std::to_string(c.sectors) + " sectors\n";
    EXPECT_EQ(run.r.err, needs + c.report + Copied("prog", "out/prog.bas")) << c.what;
    // The whole allocation less NEG; less its last sector too when NEG < 4
    // (the trailer would not fit behind the data there).
    const std::size_t neg = (kit::kSectorSize - c.length % kit::kSectorSize) % kit::kSectorSize;
    const std::size_t range = alloc - neg - (neg < 4 ? kit::kSectorSize : 0);
    EXPECT_EQ(kit::ReadBytes(run.dir + "/out/prog.bas"), Slice(data, 0, range)) << c.what;
  }
}

// ---- Read back by tzxlist --------------------------------------------------

// tzxlist passes every block, and the header's length field equals the
// payload of the data block it lists after it.
TEST(LoaderCopy, TapeImagesPassTzxlist) {
  if (access("/usr/bin/tzxlist", X_OK) != 0)
    GTEST_SKIP() << "NOTE: tzxlist not installed (fuse-emulator-utils)";
  Copy run = RunCp(LoaderDisk(), {"-C4"});
  for (const auto& [name, length] : {std::pair<std::string, std::size_t>{"prog.tap", kLoaderRange},
                                     std::pair<std::string, std::size_t>{"arr.tap", kArrayRange}}) {
    const toolkit::ToolRun tool = toolkit::Tool(run.dir, "tzxlist out/" + name);
    const std::string& list = tool.out;
    EXPECT_EQ(tool.status, 0) << list;
    EXPECT_EQ(list.find("FAIL"), std::string::npos) << list;
    std::size_t passes = 0;
    for (std::size_t p = list.find("(PASS)"); p != std::string::npos; p = list.find("(PASS)", p + 1)) ++passes;
    EXPECT_EQ(passes, 2u) << list;
    char raw[64];
    std::snprintf(raw, sizeof raw, "| %02x %02x |", static_cast<unsigned>(length & 0xFF),
                  static_cast<unsigned>(length >> 8));
    EXPECT_NE(list.find(raw), std::string::npos) << raw << "\n" << list;
    EXPECT_NE(list.find("Block length: " + std::to_string(length + 2) + " bytes"), std::string::npos) << list;
  }
}

}  // namespace
