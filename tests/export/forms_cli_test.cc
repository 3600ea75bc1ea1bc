// End-to-end tests of hob, tap and scl: the built binary on a raw dump made
// here, every written byte compared with what the forms define (Hobeta
// header and checksum, tape blocks with exact lengths and autostart line,
// SCL headers and byte sum), plus messages, exit statuses and the files
// that must be left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_builder.h"
#include "extract_helpers.h"
#include "run_vemo.h"

namespace {

using cpkit::Cat;
using cpkit::OnDisk;
using cpkit::PutDisk;
using cpkit::Slice;
using cpkit::TapBlock;
using cpkit::TapeHeader;
using cpkit::Text;
using cpkit::Word;
using kit::Bytes;
using kit::Entry;

// These are the type bytes of a tape header, passed first to TapeHeader: 0 for a program, 1 for a
// numeric array, 2 for a character array and 3 for code or any other file.
constexpr uint8_t kBasicKind = 0, kNumericKind = 1, kCharKind = 2, kCodeKind = 3;
constexpr uint16_t kAutostart = 10;
constexpr unsigned kNoAutostart = 0x8000;
constexpr uint16_t kCodeAddress = 32768;
constexpr uint16_t kArrayAddress = 40000;
// 1435 bytes is five whole 256-byte sectors and 155 bytes of a sixth, so the Hobeta and SCL data
// taken from whole sectors carry slack that the tape data leaves out.
constexpr std::size_t kCodeLength = 1435;
constexpr std::size_t kHelpLength = 300;
constexpr int kHobetaHeader = 17;
// An SCL file header is the first 14 bytes of the catalogue entry, that is the 13-byte prefix and
// the sector count.
constexpr int kSclHeader = 14;
constexpr int kEntryPrefix = 13;  // name, type, start, length
// Status 6 means the run ended with something not done or not written, such as a failed open or
// damaged data; status 5 is the refusal to overwrite an existing target.
constexpr int kStatusIncomplete = 6;
constexpr int kStatusFatal = 5;

// 10 PRINT "HI" and the variable a = 5.
const Bytes kProgram = {0x00, 0x0A, 0x06, 0x00, 0xF5, '"', 'H', 'I', '"', 0x0D};
// The five bytes after the letter hold 5 in the small-integer number form, and these bytes follow
// the program lines, so kProgram.size() marks where the variables begin.
const Bytes kVariables = {'a' - 0x20, 0x00, 0x00, 0x05, 0x00, 0x00};

// Tests index entries by position: 0 prog, 1 code, 2 nums, 3 chars, 4 help and 5 the erased old.
struct Sample {
  kit::Disk disk = kit::NewDisk();
  std::vector<Entry> entries;  // as written, in catalogue order
};

// prog (BASIC), code, nums (numeric array), chars (character array),
// help.txt (three-letter extension) and an erased CODE file.
Sample MakeSample() {
  Sample s;
  kit::Disk& d = s.disk;
  s.entries.push_back(kit::AddBasic(d, "prog", Cat({kProgram, kVariables}), static_cast<uint16_t>(kProgram.size()),
                                    kAutostart));
  s.entries.push_back(kit::AddCode(d, "code", kCodeAddress, kit::Pattern(kCodeLength, 3)));
  s.entries.push_back(kit::AddArray(d, "nums", kArrayAddress, {3}, kit::Pattern(15, 5)));
  s.entries.push_back(kit::AddArray(d, "chars", kArrayAddress, {2, 3}, Text("ABCDEF")));
  // help goes through AddFile with hand-set fields because its w9 holds two extension letters
  // instead of a start address, and its w11 holds the length.
  Entry help;
  help.name = "help";
  help.type = 't';
  help.w9 = 0x7478;  // "xt"
  help.w11 = kHelpLength;
  s.entries.push_back(kit::AddFile(d, help, kit::Pattern(kHelpLength, 9)));
  s.entries.push_back(kit::AddCode(d, "old", kCodeAddress, kit::Pattern(10, 1)));
  // Erasing the sixth entry keeps its sectors, so hob -u can still write it, while a run without
  // -u lists only five files.
  kit::EraseEntry(d, 5);
  return s;
}

// The sectors an entry allocates, as on the disk.
Bytes Sectors(kit::Disk& d, const Entry& e) {
  // The slice covers every allocated sector, not just the stated length: e.sectors 6 gives 1536
  // bytes for code, slack included.
  const uint8_t* p = kit::SectorPtr(d, e.track, e.sector);
  return Bytes(p, p + e.sectors * kit::kSectorSize);
}

// The expected Hobeta bytes are the 13-byte entry prefix, a zero, the sector count, a 16-bit
// checksum and then the sectors. The checksum adds 257 times each of the 15 header bytes plus its
// index, so the index terms alone add 0+1+...+14 = 105.
Bytes HobetaFile(kit::Disk& d, const Entry& e) {
  const auto raw = kit::EncodeEntry(e);
  Bytes header(raw.begin(), raw.begin() + kEntryPrefix);
  header.push_back(0);
  header.push_back(e.sectors);
  unsigned sum = 0;
  for (unsigned i = 0; i < header.size(); ++i) sum += 257u * header[i] + i;
  return Cat({header, Word(sum & 0xFFFF), Sectors(d, e)});
}

// The scratch directory is kept next to the run so that a test can read the files the command
// wrote there.
struct FormRun {
  std::string dir;
  kit::Run r;
};

// words[0] is the command word and the rest its arguments; tracks is passed through to PutDisk,
// which the cut-dump test uses to end the dump after four tracks.
FormRun RunForm(const kit::Disk& d, const std::vector<std::string>& words, int tracks = 0) {
  FormRun f;
  f.dir = kit::ScratchDir();
  PutDisk(f.dir, d, tracks);
  f.r = OnDisk(f.dir, words[0], std::vector<std::string>(words.begin() + 1, words.end()));
  return f;
}

std::string Written(const char* op, const std::string& name, const std::string& host) {
  return "(INFO ) " + std::string(op) + ": BetaDisk file '" + name + "' written to '" + host + "'\n";
}

// tap and scl report one line for their single target with the count of files written, where hob
// reports each file.
std::string WrittenMany(const char* op, unsigned n, const std::string& host) {
  return "(INFO ) " + std::string(op) + ": " + std::to_string(n) + " BetaDisk file(s) written to '" + host + "'\n";
}

// ---- hob ------------------------------------------------------------------

TEST(HobCliTest, OneHobetaFilePerCatalogueFile) {
  Sample s = MakeSample();
  FormRun f;
  f.dir = kit::ScratchDir();
  PutDisk(f.dir, s.disk);
  const std::string out = cpkit::MakeSubdir(f.dir, "out");
  f.r = OnDisk(f.dir, "hob", {"out"});
  EXPECT_EQ(f.r.out, "");
  // Messages follow catalogue order, while ListDir below is expected in alphabetical order;
  // help.txt is written as help.$t, after its type letter only.
  EXPECT_EQ(f.r.err, Written("MakeHobeta", "prog.B", "out/prog.$B") + Written("MakeHobeta", "code.C", "out/code.$C") +
                         Written("MakeHobeta", "nums.D", "out/nums.$D") +
                         Written("MakeHobeta", "chars.D", "out/chars.$D") +
                         Written("MakeHobeta", "help.txt", "out/help.$t"));
  EXPECT_EQ(f.r.status, 0);
  EXPECT_EQ(kit::ListDir(out), (std::vector<std::string>{"chars.$D", "code.$C", "help.$t", "nums.$D", "prog.$B"}));
  const char* names[] = {"prog.$B", "code.$C", "nums.$D", "chars.$D", "help.$t"};
  // names[] is in catalogue order, so names[i] pairs with s.entries[i].
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(kit::ReadBytes(out + "/" + names[i]), HobetaFile(s.disk, s.entries[i])) << names[i];
}

TEST(HobCliTest, NeverOverwritesAndTakesErasedFilesWithU) {
  Sample s = MakeSample();
  FormRun f;
  f.dir = kit::ScratchDir();
  PutDisk(f.dir, s.disk);
  const std::string out = cpkit::MakeSubdir(f.dir, "out");
  kit::WriteText(out + "/code.$C", "mine");
  // -u lets the pattern "&*" reach the erased entry, which is shown with '&' in place of its first
  // name byte.
  f.r = OnDisk(f.dir, "hob", {"-u", "code", "&*", "out"});
  // The digit replaces the last letter of the name, not the type (once code.$0).
  EXPECT_EQ(f.r.err, Written("MakeHobeta", "code.C", "out/cod0.$C") + Written("MakeHobeta", "&ld.C", "out/&ld.$C"));
  EXPECT_EQ(f.r.status, 0);
  EXPECT_EQ(kit::ReadText(out + "/code.$C"), "mine");
  // The existing code.$C stays as written by the test and the copy goes beside it under a name
  // with a digit.
  EXPECT_EQ(kit::ReadBytes(out + "/cod0.$C"), HobetaFile(s.disk, s.entries[1]));
  // The header keeps the catalogue bytes, erased marker included.
  Entry erased = s.entries[5];
  // After erasure the first name byte of the catalogue entry is 1, which the Hobeta header copies
  // unchanged.
  erased.name = "\x01ld";
  EXPECT_EQ(kit::ReadBytes(out + "/&ld.$C"), HobetaFile(s.disk, erased));
}

TEST(HobCliTest, NothingSelectedIsAnError) {
  Sample s = MakeSample();
  FormRun f;
  f.dir = kit::ScratchDir();
  PutDisk(f.dir, s.disk);
  const std::string out = cpkit::MakeSubdir(f.dir, "out");
  f.r = OnDisk(f.dir, "hob", {"x*", "out"});
  // The message names what matched nothing (issue 17; it said "No BetaDisk file selected").
  EXPECT_EQ(f.r.err, "(ERROR) MakeHobeta: No BetaDisk file matches 'x*'; nothing written to 'out/'\n");
  EXPECT_EQ(f.r.status, kStatusIncomplete);
  EXPECT_TRUE(kit::ListDir(out).empty());
}

// ---- tap ------------------------------------------------------------------

// The tape of the whole sample disk, built from what the forms define.
Bytes SampleTape() {
  // Numeric array data is the dimension count, each dimension as a word and five bytes per number:
  // 1 + 2 + 15 = 18 bytes for nums; chars gives 1 + 2 + 2 + 6 = 11.
  const Bytes program = Cat({kProgram, kVariables});
  const Bytes code = kit::Pattern(kCodeLength, 3);
  const Bytes nums = Cat({{1}, Word(3), kit::Pattern(15, 5)});
  const Bytes chars = Cat({{2}, Word(2), Word(3), Text("ABCDEF")});
  // A program header carries the length of program and variables, the autostart line as parameter
  // 1 and the program length alone as parameter 2; a code header carries its start address as
  // parameter 1.
  return Cat({TapBlock(0x00, TapeHeader(kBasicKind, "prog", program.size(), kAutostart, kProgram.size())),
              TapBlock(0xFF, program),
              TapBlock(0x00, TapeHeader(kCodeKind, "code", kCodeLength, kCodeAddress, 0)), TapBlock(0xFF, code),
              TapBlock(0x00, TapeHeader(kNumericKind, "nums", nums.size(), 0x8100, 0)), TapBlock(0xFF, nums),
              TapBlock(0x00, TapeHeader(kCharKind, "chars", chars.size(), 0xC200, 0)), TapBlock(0xFF, chars),
              // Parameter 1 of a file that is neither BASIC nor an array is its start
              // field, as cp -C4 gives it (issue 17; it was 0 before).
              TapBlock(0x00, TapeHeader(kCodeKind, "help", kHelpLength, 0x7478, 0)),
              TapBlock(0xFF, kit::Pattern(kHelpLength, 9))});
}

TEST(TapCliTest, OneTapeOfEverySelectedFileWithExactLengths) {
  const Sample s = MakeSample();
  FormRun f = RunForm(s.disk, {"tap", "all.tap"});
  EXPECT_EQ(f.r.out, "");
  EXPECT_EQ(f.r.err, WrittenMany("MakeTape", 5, "all.tap"));
  EXPECT_EQ(f.r.status, 0);
  EXPECT_EQ(kit::ReadBytes(f.dir + "/all.tap"), SampleTape());
}

TEST(TapCliTest, ArrayLettersFollowTheOptionsAsCpGivesThem) {
  const Sample s = MakeSample();
  struct LetterCase {
    std::vector<std::string> options;
    unsigned nums, chars;  // parameter 1 of the two array headers
  };
  // Parameter 1 of an array header has as high byte 0x80 for a numeric array or 0xC0 for a
  // character array plus the letter's place in the alphabet: A is 1, giving 0x8100, and Z is 26,
  // giving 0x9A00.
  const std::vector<LetterCase> cases = {
      {{}, 0x8100, 0xC200},           // A, then B
      {{"-dZ"}, 0x9A00, 0xC100},      // Z wraps to A
      {{"-dQ", "-f"}, 0x9100, 0xD100},  // -f: one letter for all
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"tap"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    words.insert(words.end(), {"nums", "chars", "t.tap"});
    FormRun f = RunForm(s.disk, words);
    ASSERT_EQ(f.r.status, 0) << f.r.err;
    const Bytes tape = kit::ReadBytes(f.dir + "/t.tap");
    // A tape block is a 2-byte length, a flag, the data and a checksum: nums' header block is
    // 2+1+17+1 = 21 and its data block 2+18+2 = 22. Offset 3+13 skips length and flag, then type,
    // ten name bytes and the data length, landing on parameter 1.
    const std::size_t second = 21 + 2 + 18 + 2;  // after nums' header and data blocks
    EXPECT_EQ(Slice(tape, 3 + 13, 2), Word(c.nums)) << c.options.size();
    EXPECT_EQ(Slice(tape, second + 3 + 13, 2), Word(c.chars)) << c.options.size();
  }
}

TEST(TapCliTest, LoaderWithCodeBehindKeepsEveryAllocatedByte) {
  kit::Disk d = kit::NewDisk();
  const Bytes program = Cat({kProgram, kVariables});
  // 16 program bytes, two bytes marked 0x80 and 0xAA, the autostart word and 600 bytes of code
  // make 620 bytes, which need 3 sectors.
  Bytes stored = Cat({program, {0x80, 0xAA}, Word(kAutostart), kit::Pattern(600, 4)});
  Entry e;
  e.name = "boot";
  e.type = 'B';
  e.w9 = static_cast<uint16_t>(program.size());
  e.w11 = static_cast<uint16_t>(kProgram.size());
  e = kit::AddFile(d, e, stored);
  ASSERT_EQ(e.sectors, 3);
  // The whole three sectors, 768 bytes, are expected on tape, with the slack after the 620 bytes
  // as zeros.
  stored.resize(3 * kit::kSectorSize, 0);
  FormRun f = RunForm(d, {"tap", "boot.tap"});
  EXPECT_EQ(f.r.err, "(WARN ) MakeTape: BetaDisk file 'boot.B' is 16 bytes long in 3 sectors; all 768 bytes kept\n" +
                         WrittenMany("MakeTape", 1, "boot.tap"));
  EXPECT_EQ(f.r.status, 0);
  EXPECT_EQ(kit::ReadBytes(f.dir + "/boot.tap"),
            Cat({TapBlock(0x00, TapeHeader(kBasicKind, "boot", 768, kAutostart, kProgram.size())),
                 TapBlock(0xFF, stored)}));
}

TEST(TapCliTest, FileCutByTheEndOfTheDumpIsWrittenWithTheStatus) {
  kit::Disk d = kit::NewDisk();
  cpkit::NextFileAt(d, 3, 14);
  const Bytes code = kit::Pattern(1000, 6);
  // With a dump of four tracks only the part of this file on track 3 is present: 512 of its 1024
  // allocated bytes are read and the rest is written as zeros, yet the tape is still written and
  // the status is 6.
  kit::AddCode(d, "long", kCodeAddress, code);  // tracks 3 and 4
  FormRun f = RunForm(d, {"tap", "cut.tap"}, 4);
  EXPECT_EQ(f.r.err,
            "(ERROR) MakeTape: BetaDisk file 'long.C' not read completely; 512 of its 1024 bytes written as zeros\n" +
                WrittenMany("MakeTape", 1, "cut.tap"));
  EXPECT_EQ(f.r.status, kStatusIncomplete);
  Bytes kept = Slice(code, 0, 512);
  // The tape keeps the stated length of 1000 bytes, not the 1024 allocated.
  kept.resize(1000, 0);
  EXPECT_EQ(kit::ReadBytes(f.dir + "/cut.tap"),
            Cat({TapBlock(0x00, TapeHeader(kCodeKind, "long", 1000, kCodeAddress, 0)), TapBlock(0xFF, kept)}));
}

// ---- the single target file of tap and scl ----------------------------------

TEST(TargetFileCliTest, ExistingTargetRefusedAndNothingSelectedWritesNothing) {
  const Sample s = MakeSample();
  for (const char* word : {"tap", "scl"}) {
    const std::string op = std::string(word) == "tap" ? "MakeTape" : "MakeScl";
    FormRun f;
    f.dir = kit::ScratchDir();
    PutDisk(f.dir, s.disk);
    kit::WriteText(f.dir + "/t.out", "mine");
    f.r = OnDisk(f.dir, word, {"t.out"});
    // The existing target is refused with status 5 and keeps its content; a target in a missing
    // directory gives status 6 instead.
    EXPECT_EQ(f.r.err, "(FATAL) " + op + ": File 't.out' exists; not overwritten\n");
    EXPECT_EQ(f.r.status, kStatusFatal);
    EXPECT_EQ(kit::ReadText(f.dir + "/t.out"), "mine");
    f.r = OnDisk(f.dir, word, {"nothing*", "n.out"});
    // The message names what matched nothing (issue 17; it said "No BetaDisk file selected").
    EXPECT_EQ(f.r.err, "(ERROR) " + op + ": No BetaDisk file matches 'nothing*'; nothing written to 'n.out'\n");
    EXPECT_EQ(f.r.status, kStatusIncomplete);
    EXPECT_FALSE(kit::FileExists(f.dir + "/n.out"));
    f.r = OnDisk(f.dir, word, {"code", "nodir/t.out"});
    EXPECT_EQ(f.r.err, "(ERROR) " + op + ": Unable to open file 'nodir/t.out'\n");
    EXPECT_EQ(f.r.status, kStatusIncomplete);
  }
}

// ---- scl ------------------------------------------------------------------

TEST(SclCliTest, LiveFilesWithHeadersSectorsAndByteSum) {
  Sample s = MakeSample();
  // -u is given, yet SCL holds only live files, so the erased one is named in a warning and the
  // count stays 5.
  FormRun f = RunForm(s.disk, {"scl", "-u", "all.scl"});
  EXPECT_EQ(f.r.out, "");
  EXPECT_EQ(f.r.err, "(WARN ) MakeScl: Erased file '&ld.C' left out of 'all.scl'\n" + WrittenMany("MakeScl", 5, "all.scl"));
  EXPECT_EQ(f.r.status, 0);
  Bytes want = Cat({Text("SINCLAIR"), {5}});
  for (int i = 0; i < 5; ++i) {
    const auto raw = kit::EncodeEntry(s.entries[i]);
    want.insert(want.end(), raw.begin(), raw.begin() + kSclHeader);
  }
  for (int i = 0; i < 5; ++i) want = Cat({want, Sectors(s.disk, s.entries[i])});
  unsigned sum = 0;
  for (uint8_t b : want) sum += b;
  // The archive ends with the 32-bit sum of every byte before it, low word first.
  want = Cat({want, Word(sum & 0xFFFF), Word(sum >> 16)});
  EXPECT_EQ(kit::ReadBytes(f.dir + "/all.scl"), want);
}

// ---- VEMO reads what it writes ------------------------------------------------

TEST(FormsRoundTripTest, HobetaAndSclMountedGiveTheSameFormsBack) {
  Sample s = MakeSample();
  FormRun f;
  f.dir = kit::ScratchDir();
  PutDisk(f.dir, s.disk);
  const std::string out = cpkit::MakeSubdir(f.dir, "out"), again = cpkit::MakeSubdir(f.dir, "again");
  ASSERT_EQ(OnDisk(f.dir, "hob", {"out"}).status, 0);
  ASSERT_EQ(OnDisk(f.dir, "scl", {"all.scl"}).status, 0);
  ASSERT_EQ(OnDisk(f.dir, "tap", {"all.tap"}).status, 0);
  kit::RunOptions opt;
  opt.cwd = f.dir;
  for (const char* name : {"prog.$B", "code.$C", "nums.$D", "chars.$D", "help.$t"}) {
    const std::string hobeta = std::string("out/") + name;
    kit::Run r = kit::RunVemo({"ls", "-F" + hobeta}, opt);
    EXPECT_EQ(r.status, 0) << r.err;
    // ls on a mounted Hobeta file prints the name before the dot, so prog.$B gives prog.
    EXPECT_EQ(r.out, std::string(name).substr(0, std::string(name).find('.')) + "\n") << name;
    r = kit::RunVemo({"hob", "-F" + hobeta, "again"}, opt);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kit::ReadBytes(f.dir + "/again/" + name), kit::ReadBytes(f.dir + "/" + hobeta)) << name;
  }
  kit::Run r = kit::RunVemo({"scl", "-Fall.scl", "again.scl"}, opt);
  EXPECT_EQ(r.err, WrittenMany("MakeScl", 5, "again.scl"));
  EXPECT_EQ(kit::ReadBytes(f.dir + "/again.scl"), kit::ReadBytes(f.dir + "/all.scl"));
  // A tape made from the SCL must equal the tape made from the disk, so SCL keeps every field the
  // tape needs.
  r = kit::RunVemo({"tap", "-Fall.scl", "again.tap"}, opt);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kit::ReadBytes(f.dir + "/again.tap"), SampleTape());
}

TEST(FormsRoundTripTest, DamagedSectorsOfACutSclAreWrittenWithTheStatus) {
  Sample s = MakeSample();
  FormRun f;
  f.dir = kit::ScratchDir();
  PutDisk(f.dir, s.disk);
  ASSERT_EQ(OnDisk(f.dir, "scl", {"all.scl"}).status, 0);
  Bytes scl = kit::ReadBytes(f.dir + "/all.scl");
  // Data starts after 8 signature bytes, the count byte and five 14-byte headers: 9 + 70 = 79.
  const std::size_t dataStart = 9 + 5 * kSclHeader;
  // The cut leaves prog whole and only the first 100 bytes of code's data.
  scl.resize(dataStart + s.entries[0].sectors * kit::kSectorSize + 100);  // cut inside code
  kit::WriteFile(f.dir + "/cut.scl", scl);
  kit::RunOptions opt;
  opt.cwd = f.dir;
  const kit::Run r = kit::RunVemo({"tap", "-Fcut.scl", "prog", "code", "cut.tap"}, opt);
  // LinesWith keeps only the MakeTape lines, so lines logged by other operations while reading the
  // cut archive do not change the comparison.
  EXPECT_EQ(cpkit::LinesWith(r.err, "MakeTape"),
            "(ERROR) MakeTape: BetaDisk file 'code.C' has damaged sectors; written as read\n" +
                WrittenMany("MakeTape", 2, "cut.tap"));
  EXPECT_EQ(r.status, kStatusIncomplete);
  const Bytes tape = kit::ReadBytes(f.dir + "/cut.tap");
  const Bytes program = Cat({kProgram, kVariables});
  // Two header blocks of 3+17+1, the program data block of 3+16+1 and the 3 bytes before code's
  // data give 42 + 20 + 3 = 65.
  const std::size_t codeData = 2 * (3 + 17 + 1) + (3 + program.size() + 1) + 3;
  // code's data block keeps its full 1435 bytes plus the checksum byte even though the archive
  // lost most of them.
  ASSERT_EQ(tape.size(), codeData + kCodeLength + 1);
  EXPECT_EQ(Slice(tape, codeData, 100), kit::Pattern(100, 3));  // what the archive still held
}

}  // namespace
