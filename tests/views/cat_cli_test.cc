// cat end to end: BASIC listings that zmakebas turns back into the same
// program bytes (checked with zmakebas and listbasic when they are
// installed), arrays as rows of values, every other file as a dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "basic_programs.h"
#include "disk_builder.h"
#include "extract_helpers.h"
#include "run_vemo.h"
#include "tool_run.h"

namespace {

using cpkit::Cat;
using cpkit::Text;
using kit::Bytes;

// Builds scratch disks holding BASIC programs, arrays and code files, runs the cat command on
// them, and compares standard output, standard error and exit status with exact expected text.
// DirWithProgram and Header give most tests their disk and their first output line. The round-trip
// fixture feeds cat's listing to zmakebas and a tape of the same program to listbasic, and it
// skips when those tools are absent. ExpectZmakebasRebuilds compares the rebuilt bytes, while
// Lines trims comments and blanks so listbasic's output compares line by line with cat's.
constexpr uint16_t kAutostart = 10;
// The autostart value that cat reports as "no autostart line", as the third case of
// HeaderGivesVariablesAndAutostart expects.
constexpr uint16_t kNoAutostart = 0x8000;
constexpr std::size_t kListbasicNumberWidth = 5;
// Together with the next constant this locates the program inside sample.trd: SampleProgram slices
// these 64 bytes starting one track into the image.
constexpr std::size_t kSampleProgram = 64;    // bytes of the sample disk's program
constexpr std::size_t kSampleFirstByte = kit::kTrackBytes;  // it starts the first data track

// The programs, their tokens and the line builder, shared with the tokeniser's tests.
using namespace basickit;  // NOLINT

std::string Header(std::size_t program, std::size_t variables, const std::string& start = "runs from line 10") {
  return "# prog.B: BASIC, " + std::to_string(program) + " bytes of program, " + std::to_string(variables) +
         " of variables, " + start + "\n";
}

// Writes a new disk with one BASIC file named prog into a fresh scratch directory. The file holds
// program and variables back to back, and the program length is recorded separately so cat can
// tell where the variables begin.
std::string DirWithProgram(const Bytes& program, uint16_t autostart = kAutostart, const Bytes& variables = {}) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk();
  kit::AddBasic(d, "prog", Cat({program, variables}), static_cast<uint16_t>(program.size()), autostart);
  cpkit::PutDisk(dir, d);
  return dir;
}

// Every expressible case must list as exactly its expected text under the heading, with nothing on
// standard error and status 0.
TEST(CatBasic, ListsProgramsAsZmakebasText) {
  for (const ListCase& c : ExpressibleCases()) {
    std::string dir = DirWithProgram(c.program);
    kit::Run r = cpkit::OnDisk(dir, "cat", {});
    EXPECT_EQ(r.out, Header(c.program.size(), 0) + c.lines) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
  }
}

TEST(CatBasic, HeaderGivesVariablesAndAutostart) {
  // A one-line program of 6 bytes followed by 6 bytes of variables. The heading must give both
  // sizes under each autostart phrasing, and the variables must follow as a commented dump row at
  // offset 6, just past the program.
  const Bytes program = Line(1, {kPrint});
  const Bytes variables = Cat({{0x61}, Int(5)});
  struct Case {
    uint16_t autostart;
    std::string start;
  } cases[] = {{0, "runs from line 0"}, {9999, "runs from line 9999"}, {kNoAutostart, "no autostart line"}};
  for (const Case& c : cases) {
    kit::Run r = cpkit::OnDisk(DirWithProgram(program, c.autostart, variables), "cat", {});
    // The 32 blanks pad the 17 characters of six hex bytes to the 49 that a full 16-byte row
    // takes, so the text column lines up; unprintable bytes show as dots.
    EXPECT_EQ(r.out, Header(program.size(), variables.size(), c.start) + "1 PRINT\n# 6 bytes of variables:\n" +
                         "# 0006  61 00 00 05 00 00" + std::string(32, ' ') + "a.....\n");
    EXPECT_EQ(r.status, 0);
  }
}

// What zmakebas cannot make is still listed, and said on standard error.
TEST(CatBasic, ReportsWhatZmakebasCannotMake) {
  // 2100 characters make the REM line of the fourth case longer than zmakebas reads.
  const std::string rem(2100, 'x');
  struct Case {
    const char* what;
    Bytes program;
    std::string lines;
    std::string err;
  } cases[] = {
      {"a hidden number that is not its text", Line(10, Cat({{kLet}, Text("a="), Num("1", Int(7))})),
       "10 LET a=1\n", "(WARN ) MakeCat: Line 10 of 'prog.B': number 1 is stored as 7\n"},
      {"a number beyond the range of numbers", Line(10, Cat({{kPrint}, Num("1E400", Int(0))})), "10 PRINT 1E400\n",
       "(WARN ) MakeCat: Line 10 of 'prog.B': number 1E400 is stored as 0\n"},
      {"a line number above 9999", Line(10000, {kPrint}), "10000 PRINT\n",
       "(WARN ) MakeCat: Line 10000 of 'prog.B' is numbered above 9999; zmakebas cannot make it\n"},
      {"a line longer than zmakebas reads", Line(5, Cat({{kRem}, Text(rem)})), "5 REM " + rem + "\n",
       "(WARN ) MakeCat: Line 5 of 'prog.B' is too long; zmakebas cannot make it\n"},
      {"a line without ENTER", Cat({{0, 7, 1, 0, kPrint}, Line(8, {kPrint})}), "7 PRINT\n8 PRINT\n",
       "(WARN ) MakeCat: Line 7 of 'prog.B' does not end with ENTER (0Dh); zmakebas cannot make it\n"},
      {"a line longer than the program", Cat({Line(1, {kPrint}), {0, 2, 9, 0, kPrint, '1'}}), "1 PRINT\n2 PRINT \\{0x31}\n",
       "(WARN ) MakeCat: Line 2 of 'prog.B' runs past the end of the program; zmakebas cannot make it\n"},
      {"bytes after the last line", Cat({Line(1, {kPrint}), {0, 2}}), "1 PRINT\n# 00 02\n",
       "(WARN ) MakeCat: 'prog.B' ends with 2 byte(s) that are no program line\n"},
  };
  // Each flaw still lists with status 0 and the warning goes to standard error only. A claimed
  // byte past the end shows as an escape such as \{0x31}, and leftover bytes become a commented
  // hex row.
  for (const Case& c : cases) {
    kit::Run r = cpkit::OnDisk(DirWithProgram(c.program), "cat", {});
    EXPECT_EQ(r.out, Header(c.program.size(), 0) + c.lines) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
  }
}

// A loader with code behind its program: the program is listed and every
// allocated byte behind it dumped, none lost.
TEST(CatBasic, CodeBehindALoaderIsDumped) {
  const Bytes program = Line(10, {kRandomize});
  const Bytes code = kit::Pattern(300, 4);
  kit::Disk d = kit::NewDisk();
  // Both lengths in the entry are the program's 6 bytes, so the catalogue covers none of the 4
  // bytes and 300 code bytes written after it. The 310 bytes in all take two 256-byte sectors,
  // which is what the warning reports.
  kit::Entry e{"prog", 'B', static_cast<uint16_t>(program.size()), static_cast<uint16_t>(program.size())};
  kit::AddFile(d, e, Cat({program, {0x80, 0xAA, 10, 0}, code}));
  std::string dir = kit::ScratchDir();
  cpkit::PutDisk(dir, d);
  kit::Run r = cpkit::OnDisk(dir, "cat", {});
  // 506 bytes: everything in the two sectors past the 6-byte program, since there are no
  // variables.
  const std::size_t behind = 2 * kit::kSectorSize - program.size();
  EXPECT_EQ(r.err, "(WARN ) MakeCat: BetaDisk file 'prog.B' is 6 bytes long in 2 sectors; all 512 bytes kept\n");
  EXPECT_EQ(r.status, 0);
  const std::string head = Header(program.size(), 0) + "10 RANDOMIZE\n# " + std::to_string(behind) +
                           " bytes behind the program and its variables:\n# 0006  80 AA 0A 00 ";
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  // One commented dump row of 16 bytes a line, from offset 6 to the end of the second sector.
  const std::size_t rows = (behind + 15) / 16;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<long>(3 + rows));
  // The last row starts at 6 + 31 * 16 = 502, which is 01F6 hex, so finding it shows the dump
  // reaches the end of the second sector.
  EXPECT_NE(r.out.find("\n# 01F6  "), std::string::npos);
}

// Arrays as rows of their last dimension; anything else as a dump of its
// catalogue length, not of its whole sectors.
TEST(CatData, ArraysAsRowsOtherFilesAsDumps) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk();
  // minusOne is the 5-byte small-integer form with sign byte FF; half is the floating form with
  // exponent 80h and zero mantissa, so cat prints it as 0.5.
  const Bytes minusOne = {0, 0xFF, 0xFF, 0xFF, 0};
  const Bytes half = {0x80, 0, 0, 0, 0};
  // Dimensions {2, 3} print as two rows of three values. cat reads the names c and s$ of the
  // expected text from the 0x8300 and 0xD300 type words.
  kit::AddArray(d, "nums", 0x8300, {2, 3}, Cat({Int(1), Int(2), Int(3), minusOne, half, Int(65535)}));
  // Six characters fill 2 rows of 3. A quote inside a row is doubled, and the bytes 90h, 7Fh and
  // backslash print as the zmakebas escapes \a, \* and \\.
  kit::AddArray(d, "strs", 0xD300, {2, 3}, Cat({Text("a\"b"), {0x90, 0x7F, '\\'}}));
  // Three data bytes for a one-element array do not make an array cat accepts, so it is dumped
  // instead: 6 bytes, including the three that precede xyz.
  kit::AddArray(d, "junk", 0x8100, {1}, Text("xyz"));
  // 20 bytes make one full 16-byte row and one 4-byte row. The dump stops at the catalogue length
  // rather than the sector end, and the newline shows as a dot.
  kit::AddCode(d, "code", 32768, Text("0123456789ABCDEFGHI\n"));
  cpkit::PutDisk(dir, d);
  kit::Run r = cpkit::OnDisk(dir, "cat", {});
  EXPECT_EQ(r.out,
            "# nums.D: numeric array c(2,3)\n"
            "1 2 3\n"
            "-1 0.5 65535\n"
            "# strs.D: character array s$(2,3)\n"
            "\"a\"\"b\"\n"
            "\"\\a\\*\\\\\"\n"
            "# junk.D: DATA, 6 bytes, no array\n"
            "0000  01 01 00 78 79 7A                                ...xyz\n"
            "# code.C: CODE, 20 bytes, start 32768\n"
            "0000  30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46  0123456789ABCDEF\n"
            "0010  47 48 49 0A                                      GHI.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(CatData, SelectsByPatternAndFailsWhenNothingMatches) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk();
  kit::AddCode(d, "one", 1, Text("1"));
  kit::AddCode(d, "two", 2, Text("2"));
  cpkit::PutDisk(dir, d);
  // t* selects only two.C. A pattern that matches nothing prints nothing and exits with status 6.
  kit::Run r = cpkit::OnDisk(dir, "cat", {"t*"});
  EXPECT_EQ(r.out, "# two.C: CODE, 1 bytes, start 2\n0000  32                                               2\n");
  EXPECT_EQ(r.status, 0);
  r = cpkit::OnDisk(dir, "cat", {"none"});
  EXPECT_EQ(r.out, "");
  // The message names what matched nothing (issue 17; it said "No BetaDisk file selected").
  EXPECT_EQ(r.err, "(ERROR) MakeCat: No BetaDisk file matches 'none'\n");
  EXPECT_EQ(r.status, 6);
}

// A line break in a catalogue name would end the comment line early.
TEST(CatData, ControlBytesOfANameStayInsideTheComment) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk();
  // The newline and the 90h byte in the name both print as ?, which keeps the heading on a single
  // line; the 47 blanks pad one hex byte to the text column.
  kit::AddCode(d, std::string("a\nb\x90"), 7, Text("z"));
  cpkit::PutDisk(dir, d);
  kit::Run r = cpkit::OnDisk(dir, "cat", {});
  EXPECT_EQ(r.out, "# a?b?.C: CODE, 1 bytes, start 7\n0000  7A" + std::string(47, ' ') + "z\n");
  EXPECT_EQ(r.status, 0);
}

// Text that could not be written is a failure, not a silent loss.
TEST(CatData, FullOutputIsAFailure) {
  // Every write to /dev/full fails; the test is skipped where the device does not exist.
  if (!kit::FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk();
  kit::AddCode(d, "code", 1, Text("1"));
  cpkit::PutDisk(dir, d);
  // The shell points standard error at the captured pipe before it points standard output at
  // /dev/full. The error message is therefore captured while the listing cannot be written, and
  // echo appends the exit status. VEMO and VEMOINIT are unset for this run.
  toolkit::ToolRun t = toolkit::Tool(
      dir, "env -u VEMO -u VEMOINIT '" + kit::BinaryPath() + "' cat -M0 -Fdisk.trd 2>&1 >/dev/full; echo \"status $?\"");
  EXPECT_EQ(t.out, "(ERROR) MakeCat: Unknown error writing text to file 'standard output'\nstatus 6\n");
}

TEST(CatSample, ListsTheSampleProgram) {
  kit::RunOptions opt;
  // Runs from the binary's directory, where sample.trd lies. cat selects prog from it, and the
  // expected output is its 64-byte program and 6 bytes of variables.
  opt.cwd = std::filesystem::path(kit::BinaryPath()).parent_path().string();
  kit::Run r = kit::RunVemo({"cat", "-M0", "-Fsample.trd", "prog"}, opt);
  EXPECT_EQ(r.out,
            "# prog.B: BASIC, 64 bytes of program, 6 of variables, runs from line 10\n"
            "10 LET a=5\n"
            "20 BORDER 1: PRINT \"VEMO SAMPLE DISK\";a\n"
            "30 GO TO 20\n"
            "# 6 bytes of variables:\n"
            "# 0040  61 00 00 05 00 00                                a.....\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// ---- Against the independent tools -------------------------------------------

class CatRoundTrip : public ::testing::Test {
 protected:
  // Every round-trip test is skipped unless both zmakebas and listbasic are installed.
  void SetUp() override { toolkit::RequireTools({"zmakebas", "listbasic"}); }
};

// zmakebas of the listing gives the program bytes back.
void ExpectZmakebasRebuilds(const std::string& dir, const Bytes& program, const std::string& what,
                            const std::vector<std::string>& names = {}) {
  // cat's whole output goes to listing.txt and zmakebas builds it with -r into rebuilt.bin. The
  // heading and dumps are # lines, so the rebuilt file must equal the program bytes alone.
  kit::Run r = cpkit::OnDisk(dir, "cat", names);
  kit::WriteText(dir + "/listing.txt", r.out);
  toolkit::ToolRun z = toolkit::Tool(dir, "zmakebas -r -o rebuilt.bin listing.txt");
  EXPECT_EQ(z.status, 0) << what << "\n" << z.out;
  EXPECT_EQ(kit::ReadBytes(dir + "/rebuilt.bin"), program) << what << "\n" << r.out;
}

// The lines without comments and trailing blanks, line numbers not aligned.
std::vector<std::string> Lines(const std::string& text) {
  // Splits on newlines and trims blanks at both ends, so listbasic's right-aligned line numbers
  // compare with cat's; blank lines and # lines are dropped. Text with no final newline still
  // yields its last line.
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // For an all-blank line, find_first_not_of gives npos and the whole line is erased. On the
    // empty string, npos + 1 wraps to 0, so the next erase does nothing.
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// listbasic of the program on a tape lists the lines cat lists.
void ExpectListbasicAgrees(const std::string& dir, const Bytes& program, const std::string& what) {
  const unsigned len = static_cast<unsigned>(program.size());
  // Builds a tape image of a header block (flag 00) and a data block (flag FF). The header's
  // length and program-length fields are both the program size, so there are no variables.
  kit::WriteFile(dir + "/prog.tap", Cat({cpkit::TapBlock(0x00, cpkit::TapeHeader(0, "prog", len, kAutostart, len)),
                                         cpkit::TapBlock(0xFF, program)}));
  toolkit::ToolRun l = toolkit::Tool(dir, "listbasic prog.tap");
  EXPECT_EQ(l.status, 0) << what << "\n" << l.out;
  // cat reads whatever disk dir already holds, so callers pass a directory whose disk holds this
  // same program.
  kit::Run r = cpkit::OnDisk(dir, "cat", {});
  EXPECT_EQ(Lines(l.out), Lines(r.out)) << what;
}

TEST_F(CatRoundTrip, ZmakebasRebuildsEveryExpressibleProgram) {
  // Each case gets a fresh directory, so no listing or rebuilt file from one case reaches the
  // next.
  for (const ListCase& c : ExpressibleCases()) ExpectZmakebasRebuilds(DirWithProgram(c.program), c.program, c.what);
}

TEST_F(CatRoundTrip, ListbasicListsTheSameLines) {
  // The programs without bytes that the two tools spell differently on purpose.
  for (const ListCase& c : ExpressibleCases())
    if (c.lines.find("\\{") == std::string::npos) ExpectListbasicAgrees(DirWithProgram(c.program), c.program, c.what);
}

TEST_F(CatRoundTrip, ProgramTokenisedByZmakebas) {
  // A program tokenised by zmakebas itself. cat must list it without a warning, and both checks
  // below reuse this directory, which then holds source.bas, prog.bin and the disk.
  std::string dir = kit::ScratchDir();
  kit::WriteText(dir + "/source.bas",
                 "10 REM round trip\n"
                 "20 DIM a$(3,8): LET n=0: DEF FN s(x)=x*x\n"
                 "30 FOR i=1 TO 3: READ a$(i): NEXT i\n"
                 "40 IF INKEY$=\"\" THEN GO SUB 100: GO TO 40\n"
                 "50 PRINT AT 2,3; INK 4;\"\\:'\\a\";CHR$ 65;FN s(4);SCREEN$ (1,1);ATTR (2,2)\n"
                 "60 DATA \"one\",\"two\",\"three\": RESTORE: RANDOMIZE USR 15619: STOP\n"
                 "100 LET n=n+1: PRINT n;\" \";n*.25;\" \";1E10;\" \";BIN 1111: RETURN\n"
                 "9999 CLEAR 32767: LOAD \"\"CODE: POKE 23606,0: BEEP .5,-3\n");
  toolkit::ToolRun z = toolkit::Tool(dir, "zmakebas -r -o prog.bin source.bas");
  ASSERT_EQ(z.status, 0) << z.out;
  const Bytes program = kit::ReadBytes(dir + "/prog.bin");
  kit::Disk d = kit::NewDisk();
  kit::AddBasic(d, "prog", program, static_cast<uint16_t>(program.size()), kAutostart);
  cpkit::PutDisk(dir, d);
  kit::Run r = cpkit::OnDisk(dir, "cat", {});
  EXPECT_EQ(r.err, "");
  ExpectZmakebasRebuilds(dir, program, "zmakebas program");
  ExpectListbasicAgrees(dir, program, "zmakebas program");
}

TEST_F(CatRoundTrip, SampleProgram) {
  const std::string bin = std::filesystem::path(kit::BinaryPath()).parent_path().string();
  const Bytes disk = kit::ReadBytes(bin + "/sample.trd");
  // Guards the slice below against an image too short to hold the program.
  ASSERT_GE(disk.size(), kSampleFirstByte + kSampleProgram);
  const Bytes program = cpkit::Slice(disk, kSampleFirstByte, kSampleProgram);
  std::string dir = kit::ScratchDir();
  // The image is written under cpkit::kDumpName, so cat reads it in place of a built disk and
  // selects prog. listbasic instead gets a fresh disk holding just the 64 bytes.
  kit::WriteFile(dir + "/" + cpkit::kDumpName, disk);
  // The dump of the variables behind the listing is a comment to zmakebas.
  ExpectZmakebasRebuilds(dir, program, "sample", {"prog"});
  ExpectListbasicAgrees(DirWithProgram(program), program, "sample");
}

}  // namespace
