// End-to-end tests of `cp`: the bytes of every conversion method, host file
// naming and collisions, the copy driver's reading and messages, the array
// letter, the array analysis, the autostart report and damaged entries.
// Each case runs the built binary on a raw dump in its own directory and
// copies into its subdirectory out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "extract_helpers.h"
#include "run_vemo.h"

namespace {

using cpkit::Cat;
using cpkit::Copied;
using cpkit::LinesWith;
using cpkit::PutDisk;
using cpkit::PutEntry;
using cpkit::RunsFrom;
using cpkit::SetFileCount;
using cpkit::Slice;
using cpkit::TapBlock;
using cpkit::TapeHeader;
using cpkit::Word;
using cpkit::Xor;
using kit::Bytes;
using kit::Entry;

constexpr uint8_t kNumericKind = 1;
constexpr uint8_t kCharKind = 2;
constexpr uint8_t kCodeKind = 3;
constexpr int kTapPrefix = 3;       // length word and flag of a tape block
constexpr int kRs232NameByte = 5;
constexpr int kTapeNameByte = 14;
constexpr int kDigits = 10;
constexpr uint16_t kArrayAddress = 40000;
constexpr uint16_t kCodeAddress = 32768;
constexpr std::size_t kMessageSize = 256;

struct CopyRun {
  std::string dir;
  std::string out;  // the target directory
  kit::Run r;
};

// cp <words> out on a raw dump of d; prepare may fill out beforehand;
// tracks > 0 cuts the dump after that many tracks.
CopyRun RunCp(const kit::Disk& d, std::vector<std::string> words,
              const std::function<void(const std::string&)>& prepare = {}, int tracks = 0) {
  CopyRun c;
  c.dir = kit::ScratchDir();
  c.out = cpkit::MakeSubdir(c.dir, "out");
  PutDisk(c.dir, d, tracks);
  if (prepare) prepare(c.out);
  words.push_back("out");
  c.r = cpkit::OnDisk(c.dir, "cp", words);
  return c;
}

Bytes OutFile(const CopyRun& c, const std::string& name) { return kit::ReadBytes(c.out + "/" + name); }

std::string Method(int m) { return "-C" + std::to_string(m); }

// ---- Conversion methods ---------------------------------------------------------

// BASIC 'game': program and variables 1000 bytes, program 800, line 10.
TEST(CpMethodTest, BasicProgramInEveryMethod) {
  Bytes program = kit::Pattern(1000, 1);
  kit::Disk d = kit::NewDisk();
  kit::AddBasic(d, "game", program, 800, 10);
  // The 17-byte tape header that methods 2 to 4 share: type 0, the name padded with spaces to 10
  // bytes, the little-endian length 1000, then parameter 1 and parameter 2 (800).
  const Bytes tapeHeader = {0x00, 0x67, 0x61, 0x6D, 0x65, 0x20, 0x20, 0x20, 0x20,
                            0x20, 0x20, 0xE8, 0x03, 0x00, 0x80, 0x20, 0x03};
  // Expected host name and bytes per method. 0 writes the bare data and 1 puts a 9-byte header
  // before them under the same name. 2 and 3 write the same 17-byte header plus data under a bare
  // name and an 8.3-style name. 4 writes a .tap image: a header block 19 bytes long (17 plus flag
  // and checksum) and a data block of 1002 (0x03EA: 1000 plus flag and checksum).
  struct Case {
    int method;
    const char* file;
    Bytes want;
  } cases[] = {
      {0, "game.bas", program},
      {1, "game.bas", Cat({{0x00, 0xE8, 0x03, 0x05, 0x5D, 0x20, 0x03, 0xFF, 0xFF}, program})},
      {2, "game", Cat({tapeHeader, program})},
      {3, "game____.__b", Cat({tapeHeader, program})},
      {4, "game.tap",
       Cat({{0x13, 0x00, 0x00}, tapeHeader, {0x46}, {0xEA, 0x03, 0xFF}, program,
            {Xor(0xFF, program)}})},
  };
  for (const Case& c : cases) {
    CopyRun run = RunCp(d, {Method(c.method)});
    // BASIC copies report the autostart line before the copy line. All messages go to stderr;
    // stdout stays empty.
    EXPECT_EQ(run.r.err, RunsFrom("game", 10) + Copied("game", std::string("out/") + c.file))
        << "method " << c.method;
    EXPECT_EQ(run.r.out, "");
    EXPECT_EQ(run.r.status, 0);
    // Exactly one host file per method, so no second output or leftover name is left. ASSERT stops
    // the test before a missing file is read.
    ASSERT_EQ(cpkit::ListDir(run.out), std::vector<std::string>{c.file}) << "method " << c.method;
    EXPECT_EQ(OutFile(run, c.file), c.want) << "method " << c.method;
  }
}

// CODE at 32768, 3 sectors but only 700 bytes of it used: the file is its
// whole sectors whatever the length word says.
TEST(CpMethodTest, CodeOfThreeSectorsInMethodsZeroToThree) {
  // 700 bytes occupy three 256-byte sectors. The expected file pads them with zeros to 768, which
  // is also the length that methods 1 to 3 give (0x0300).
  Bytes data = kit::Pattern(700, 2);
  kit::Disk d = kit::NewDisk();
  kit::AddCode(d, "code", kCodeAddress, data);
  Bytes sectors = data;
  sectors.resize(3 * kit::kSectorSize, 0);
  // CODE tape header: type 3, padded name, length 768, parameter 1 the load address 32768
  // (0x8000), parameter 2 zero.
  const Bytes tapeHeader = Cat({{0x03}, cpkit::Text("code      "), {0x00, 0x03, 0x00, 0x80, 0x00, 0x00}});
  struct Case {
    int method;
    const char* file;
    Bytes want;
  } cases[] = {
      {0, "code.cod", sectors},
      {1, "code.cod", Cat({{0x03, 0x00, 0x03, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}, sectors})},
      {2, "code", Cat({tapeHeader, sectors})},
      {3, "code____.__c", Cat({tapeHeader, sectors})},
  };
  for (const Case& c : cases) {
    CopyRun run = RunCp(d, {Method(c.method)});
    EXPECT_EQ(run.r.err, Copied("code", std::string("out/") + c.file)) << "method " << c.method;
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(OutFile(run, c.file), c.want) << "method " << c.method;
  }
}

TEST(CpMethodTest, CodeOfTwoSectorsAsTapeImage) {
  Bytes data = kit::Pattern(512, 3);
  kit::Disk d = kit::NewDisk();
  kit::AddCode(d, "code", kCodeAddress, data);
  Bytes header = Cat({{0x03}, cpkit::Text("code      "), {0x00, 0x02, 0x00, 0x80, 0x00, 0x00}});
  // 512 bytes fill exactly two sectors, so nothing is padded. The data block's length word is 514
  // (0x0202) for data, flag and checksum. Each block's checksum comes from Xor seeded with that
  // block's flag byte.
  Bytes want = Cat({{0x13, 0x00, 0x00}, header, {Xor(0x00, header)}, {0x02, 0x02, 0xFF}, data,
                    {Xor(0xFF, data)}});
  CopyRun run = RunCp(d, {"-C4"});
  EXPECT_EQ(run.r.err, Copied("code", "out/code.tap"));
  EXPECT_EQ(run.r.status, 0);
  EXPECT_EQ(OutFile(run, "code.tap"), want);
}

TEST(CpMethodTest, OutOfRangeMethodIsTapeImage) {
  Bytes data = kit::Pattern(256, 4);
  kit::Disk d = kit::NewDisk();
  kit::AddCode(d, "code", kCodeAddress, data);
  // A method number past 4 gives the same .tap output as -C4, and the message names the .tap file.
  CopyRun run = RunCp(d, {"-C7"});
  EXPECT_EQ(run.r.err, Copied("code", "out/code.tap"));
  EXPECT_EQ(OutFile(run, "code.tap"),
            Cat({TapBlock(0x00, TapeHeader(kCodeKind, "code", 256, kCodeAddress, 0)),
                 TapBlock(0xFF, data)}));
}

TEST(CpMethodTest, SelectionOfNothingWritesNothing) {
  kit::Disk d = kit::NewDisk();
  kit::AddCode(d, "code", kCodeAddress, kit::Pattern(256));
  // A file selection that matches no entry is not an error: no message, status 0 and an empty
  // target.
  CopyRun run = RunCp(d, {"-C0", "nothing"});
  EXPECT_EQ(run.r.err, "");
  EXPECT_EQ(run.r.out, "");
  EXPECT_EQ(run.r.status, 0);
  EXPECT_TRUE(cpkit::ListDir(run.out).empty());
}

TEST(CpMethodTest, MissingTargetDirectoryIsFatal) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk();
  kit::AddCode(d, "code", kCodeAddress, kit::Pattern(256));
  PutDisk(dir, d);
  kit::Run r = cpkit::OnDisk(dir, "cp", {"-C0", "nowhere"});
  // A target that does not exist ends cp with status 5 before anything is written, so only the
  // dump stays in the directory.
  EXPECT_EQ(r.err, "(FATAL) GetAllOptions: Target directory 'nowhere' does not exist\n");
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(cpkit::ListDir(dir), std::vector<std::string>{cpkit::kDumpName});
}

// ---- Naming -----------------------------------------------------------------------

enum class Kind { kBasic, kCode, kNumeric, kChars };

void AddOfKind(kit::Disk& d, const std::string& name, Kind kind) {
  switch (kind) {
    case Kind::kBasic: kit::AddBasic(d, name, kit::Pattern(20, 5), 20, 1); break;
    case Kind::kCode: kit::AddCode(d, name, kCodeAddress, kit::Pattern(300, 6)); break;
    case Kind::kNumeric: kit::AddArray(d, name, kArrayAddress, {2}, kit::Pattern(10, 7)); break;
    case Kind::kChars: kit::AddArray(d, name, kArrayAddress, {3}, cpkit::Text("abc")); break;
  }
}

// The tape header's name field: behind the flag block for method 4.
std::string HeaderName(const Bytes& file, int method) {
  // The name field starts behind the type byte; in a .tap image it also starts behind the
  // three-byte block prefix.
  std::size_t at = 1 + (method == 4 ? kTapPrefix : 0);
  Bytes name = Slice(file, at, cpkit::kTapeNameLen);
  return std::string(name.begin(), name.end());
}

std::string Padded(const std::string& name) {
  // Headers hold names space-padded to the full field, so expected names get the same padding.
  std::string p = name;
  p.resize(cpkit::kTapeNameLen, ' ');
  return p;
}

// One naming case: the catalogue name, the file kind, the method and the expected host file. For
// methods 2 to 4 it also holds the name written into the tape header.
struct NameCase {
  std::string stored;  // the catalogue name bytes
  Kind kind;
  int method;
  const char* want;
  const char* head;    // tape header name, nullptr for methods 0 and 1
};

// Names are lowercased. Space, '.', '*', '|', quotes and slashes are dropped, while '~' and '!'
// stay, and bytes outside the printable range go. A name left empty becomes "noname". An erased
// entry's first byte 0x01 becomes '&' for methods 0 and 4 but '_' for method 3. Method 3 also
// turns '-' into '_', pads the name to eight with '_' and marks the kind in the extension (.__b,
// .__c, .__n, .__r).
std::vector<NameCase> NameCases() {
  return {
      {"Hello W", Kind::kBasic, 1, "hellow.bas", nullptr},
      {"a.b*c", Kind::kCode, 0, "abc.cod", nullptr},
      {"***", Kind::kCode, 0, "noname.cod", nullptr},
      {"***", Kind::kCode, 3, "noname__.__c", "noname"},
      {"\x01" "ELLO", Kind::kBasic, 0, "&ello.bas", nullptr},
      {"\x01" "ELLO", Kind::kBasic, 3, "_ello___.__b", "_ello"},
      {"\x01" "ELLO", Kind::kBasic, 4, "&ello.tap", "&ello"},
      {"prog", Kind::kBasic, 2, "prog", "prog"},
      {"prog", Kind::kBasic, 3, "prog____.__b", "prog"},
      {"prog", Kind::kBasic, 4, "prog.tap", "prog"},
      {"name", Kind::kNumeric, 3, "name____.__n", "name"},
      {"name", Kind::kChars, 3, "name____.__r", "name"},
      {"name", Kind::kNumeric, 0, "name.nmb", nullptr},
      {"name", Kind::kChars, 1, "name.chr", nullptr},
      {"name", Kind::kNumeric, 2, "name", "name"},
      {"name", Kind::kChars, 4, "name.tap", "name"},
      {"code", Kind::kCode, 1, "code.cod", nullptr},
      {"GAME\x90\x1f\x7f", Kind::kCode, 2, "game", "game"},
      {"a1-b", Kind::kCode, 3, "a1_b____.__c", "a1_b"},
      {"Ab~!", Kind::kCode, 0, "ab~!.cod", nullptr},
      {"x|?`'\"/\\", Kind::kCode, 0, "x.cod", nullptr},
      {"<>,.:;+=", Kind::kCode, 2, "noname", "noname"},
      {"%*ABCDEF", Kind::kCode, 4, "abcdef.tap", "abcdef"},
  };
}

// Copy messages show an erased entry with '&' in place of its 0x01 marker byte.
std::string Shown(const std::string& stored) {
  std::string s = stored;
  if (!s.empty() && s[0] == '\x01') s[0] = '&';
  return s;
}

TEST(CpNamingTest, NameFromCatalogueKindAndMethod) {
  for (const NameCase& c : NameCases()) {
    kit::Disk d = kit::NewDisk();
    AddOfKind(d, c.stored, c.kind);
    // Erased entries are copied with -u added to the options. The copy message is searched for
    // rather than matched, since a BASIC file adds an autostart line before it.
    bool erased = c.stored[0] == '\x01';
    if (erased) kit::EraseEntry(d, 0);
    std::vector<std::string> words = {Method(c.method)};
    if (erased) words.push_back("-u");
    CopyRun run = RunCp(d, words);
    std::string what = std::string(c.want) + " method " + std::to_string(c.method);
    EXPECT_EQ(cpkit::ListDir(run.out), std::vector<std::string>{c.want}) << what;
    EXPECT_NE(run.r.err.find(Copied(Shown(c.stored), std::string("out/") + c.want)),
              std::string::npos)
        << what << "\n" << run.r.err;
    EXPECT_EQ(run.r.status, 0) << what;
    // The header is checked only when the file exists, so a missing file is reported once, by the
    // ListDir check above.
    if (c.head && kit::FileExists(run.out + "/" + c.want)) {
      EXPECT_EQ(HeaderName(OutFile(run, c.want), c.method), Padded(c.head)) << what;
    }
  }
}

// Names with '#' replaced by each digit.
std::vector<std::string> TenNames(const std::string& pattern) {
  std::vector<std::string> names;
  for (int i = 0; i < kDigits; ++i) {
    std::string n = pattern;
    n[n.find('#')] = static_cast<char>('0' + i);
    names.push_back(n);
  }
  return names;
}

// Puts more in front of the list, so the plain name is taken along with all ten digit names.
std::vector<std::string> With(std::vector<std::string> names, const std::string& more) {
  names.insert(names.begin(), more);
  return names;
}

struct CollisionCase {
  int method;
  std::vector<std::string> taken;
  const char* want;  // "vemoXXXXXX" for the temporary name
  const char* head;  // nullptr for methods 0 and 1
  const char* renameTo;  // OldName of message 26, nullptr when none
};

// On a clash, methods 0 and 1 put a digit in place of the extension's last character (prog.ba0).
// Method 2 replaces the name's last character (pro0), and methods 3 and 4 its first (0rog). In
// each case the lowest free digit is used, and the tape header carries the new name. With all ten
// taken, the file gets a temporary name. Methods 2 to 4 then warn to rename it to the wanted name
// and keep "prog" in the header; methods 0 and 1 give no warning.
std::vector<CollisionCase> CollisionCases() {
  return {
      {0, {"prog.bas"}, "prog.ba0", nullptr, nullptr},
      {0, {"prog.bas", "prog.ba0"}, "prog.ba1", nullptr, nullptr},
      {0, With(TenNames("prog.ba#"), "prog.bas"), "vemoXXXXXX", nullptr, nullptr},
      {1, {"prog.bas", "prog.ba0", "prog.ba1"}, "prog.ba2", nullptr, nullptr},
      {1, With(TenNames("prog.ba#"), "prog.bas"), "vemoXXXXXX", nullptr, nullptr},
      {2, {"prog"}, "pro0", "pro0", nullptr},
      {2, With(TenNames("pro#"), "prog"), "vemoXXXXXX", "prog", "prog"},
      {3, {"prog____.__b"}, "0rog____.__b", "0rog", nullptr},
      {3, With(TenNames("#rog____.__b"), "prog____.__b"), "vemoXXXXXX", "prog", "prog____.__b"},
      {4, {"prog.tap"}, "0rog.tap", "0rog", nullptr},
      {4, {"prog.tap", "0rog.tap", "1rog.tap"}, "2rog.tap", "2rog", nullptr},
      {4, With(TenNames("#rog.tap"), "prog.tap"), "vemoXXXXXX", "prog", "prog.tap"},
  };
}

TEST(CpNamingTest, ExistingFilesAreNeverOverwritten) {
  Bytes program = kit::Pattern(20, 8);
  kit::Disk d = kit::NewDisk();
  kit::AddBasic(d, "prog", program, 20, 1);
  for (const CollisionCase& c : CollisionCases()) {
    std::string what = "method " + std::to_string(c.method) + " want " + c.want;
    // Each taken name is written with its own text before cp runs, so any overwrite shows up as
    // changed content.
    CopyRun run = RunCp(d, {Method(c.method)}, [&](const std::string& out) {
      for (const auto& n : c.taken) kit::WriteText(out + "/" + n, "keep " + n);
    });
    std::string made;
    // Files not among the taken names are cp's output; the count check below expects exactly one.
    for (const auto& n : cpkit::ListDir(run.out)) {
      bool old = false;
      for (const auto& t : c.taken) old = old || t == n;
      if (old) EXPECT_EQ(kit::ReadText(run.out + "/" + n), "keep " + n) << what;
      else made = n;
    }
    EXPECT_EQ(cpkit::ListDir(run.out).size(), c.taken.size() + 1) << what;
    EXPECT_EQ(cpkit::MaskTemp(made), c.want) << what;
    // The rename warning comes first, before the autostart report and the copy line, and names the
    // temporary file in its masked form.
    std::string warn = c.renameTo ? std::string("(WARN ) PatchName: Rename file 'vemoXXXXXX' to '") +
                                        c.renameTo + "'\n"
                                  : "";
    EXPECT_EQ(cpkit::MaskTemp(run.r.err),
              warn + RunsFrom("prog", 1) + Copied("prog", std::string("out/") + c.want))
        << what;
    // With no new file there is nothing to read; the count check above has already failed.
    if (made.empty()) continue;
    Bytes file = OutFile(run, made);
    // The program sits at the file's end in every method. A .tap image ends with the data block's
    // checksum byte, hence the one-byte shift for method 4.
    EXPECT_EQ(Slice(file, file.size() - program.size() - (c.method == 4 ? 1 : 0), program.size()),
              program)
        << what;
    if (c.head) {
      EXPECT_EQ(HeaderName(file, c.method), Padded(c.head)) << what;
    }
  }
}

// Host names hold 63 characters: with a target directory of 55 (separator
// included) abcd.cod just fits, abcde.cod does not and is skipped uncut.
TEST(CpNamingTest, NameThatDoesNotFitIsSkippedNotCut) {
  // 54 characters plus the separator make 55. "abcd.cod" brings the path to 63 and "abcde.cod" to
  // 64. abcde comes first, so the skip must not keep abcd from being copied after it.
  constexpr std::size_t kDirLen = 54;
  Bytes data = kit::Pattern(256, 26);
  kit::Disk d = kit::NewDisk();
  kit::AddCode(d, "abcde", kCodeAddress, data);
  kit::AddCode(d, "abcd", kCodeAddress, data);
  std::string dir = kit::ScratchDir();
  std::string target(kDirLen, 'd');
  cpkit::MakeSubdir(dir, target);
  PutDisk(dir, d);
  kit::Run r = cpkit::OnDisk(dir, "cp", {"-C0", target});
  EXPECT_EQ(r.status, 0);
  std::size_t skipped = r.err.find(cpkit::Skipped("abcde"));
  ASSERT_NE(skipped, std::string::npos) << r.err;
  EXPECT_NE(r.err.substr(0, skipped).find("abcde"), std::string::npos)
      << "no message before the skip names the file\n" << r.err;
  // No message may show the name cut to fit: 55 characters of directory plus "abcde.co" would be
  // exactly 63.
  EXPECT_EQ(r.err.substr(0, skipped).find(target + "/abcde.co'"), std::string::npos) << r.err;
  // After the skip message, only abcd's copy line follows.
  EXPECT_EQ(r.err.substr(skipped + cpkit::Skipped("abcde").size()),
            Copied("abcd", target + "/abcd.cod"));
  EXPECT_EQ(cpkit::ListDir(dir + "/" + target), std::vector<std::string>{"abcd.cod"});
  EXPECT_EQ(kit::ReadBytes(dir + "/" + target + "/abcd.cod"), data);
}

TEST(CpNamingTest, TargetDirectoryTooLongIsRefused) {
  constexpr std::size_t kDirLen = 63;  // its directory form needs 64 characters and a terminator
  kit::Disk d = kit::NewDisk();
  kit::AddCode(d, "a", kCodeAddress, kit::Pattern(256));
  std::string dir = kit::ScratchDir();
  std::string target(kDirLen, 'd');
  cpkit::MakeSubdir(dir, target);
  PutDisk(dir, d);
  kit::Run r = cpkit::OnDisk(dir, "cp", {"-C0", target});
  // Refused with status 5 and a fatal message, and nothing is copied into the directory.
  EXPECT_EQ(r.status, 5);
  EXPECT_NE(r.err.find("(FATAL) "), std::string::npos) << r.err;
  EXPECT_TRUE(cpkit::ListDir(dir + "/" + target).empty());
}

// ---- Copy driver ------------------------------------------------------------------

// The first file's host name is a dangling link into a missing directory:
// a taken name like any other, so the file takes the next digit name (it
// was once skipped with an error) and the link is left as it was.
TEST(CpDriverTest, DanglingLinkAtTheNameIsATakenName) {
  Bytes data = kit::Pattern(256, 9);
  kit::Disk d = kit::NewDisk();
  kit::AddBasic(d, "prog", kit::Pattern(30), 30, 1);
  kit::AddCode(d, "code", kCodeAddress, data);
  CopyRun run = RunCp(d, {"-C0"}, [](const std::string& out) {
    // "prog.bas" becomes a link to a path that does not exist. An ASSERT failure here leaves only
    // the lambda, so RunCp still runs cp and the test fails on the messages.
    ASSERT_EQ(symlink("missing/prog.bas", (out + "/prog.bas").c_str()), 0);
  });
  // The link's name counts as taken, so prog goes to prog.ba0 as in any other collision, and code
  // is copied normally.
  EXPECT_EQ(run.r.err, "(INFO ) RunLine: Program 'prog' runs from line 1\n" + Copied("prog", "out/prog.ba0") +
                           Copied("code", "out/code.cod"));
  EXPECT_EQ(run.r.status, 0);
  EXPECT_EQ(OutFile(run, "code.cod"), data);
}

// Entry 0 lies on track 5, entry 1 on track 3.
kit::Disk BackwardsDisk(Bytes& late, Bytes& early) {
  late = kit::Pattern(256, 10);
  early = kit::Pattern(256, 11);
  kit::Disk d = kit::NewDisk();
  // The catalogue lists 'late' first although its data lie two tracks further in. Reading in
  // catalogue order must therefore move backwards for 'early'.
  PutEntry(d, 0, Entry{"late", 'C', kCodeAddress, 256, 1, 0, 5}, late);
  PutEntry(d, 1, Entry{"early", 'C', kCodeAddress, 256, 1, 4, 3}, early);
  // The count of files covers both hand-placed entries.
  SetFileCount(d, 2, 0);
  return d;
}

TEST(CpDriverTest, SequentialReadingSkipsAFileBeforeThePreviousOne) {
  Bytes late, early;
  kit::Disk d = BackwardsDisk(late, early);
  CopyRun run = RunCp(d, {"-C0"});
  // Without -S, cp reads forward only. After track 5 it cannot go back to track 3, so it logs an
  // error and skips 'early'. The run still ends with status 0 and the first file intact.
  EXPECT_EQ(run.r.err, Copied("late", "out/late.cod") +
                           "(ERROR) SeekTrk: Sequential access failed on track 3 of file 'disk.trd'\n" +
                           cpkit::Skipped("early"));
  EXPECT_EQ(run.r.status, 0);
  EXPECT_EQ(cpkit::ListDir(run.out), std::vector<std::string>{"late.cod"});
  EXPECT_EQ(OutFile(run, "late.cod"), late);
}

TEST(CpDriverTest, RandomSeekCopiesBoth) {
  Bytes late, early;
  kit::Disk d = BackwardsDisk(late, early);
  // -S lets cp seek backwards, so both files come out whole, in catalogue order.
  CopyRun run = RunCp(d, {"-C0", "-S"});
  EXPECT_EQ(run.r.err, Copied("late", "out/late.cod") + Copied("early", "out/early.cod"));
  EXPECT_EQ(OutFile(run, "late.cod"), late);
  EXPECT_EQ(OutFile(run, "early.cod"), early);
}

// A file of the given number of sectors, placed from track and sector; writes holds the expected
// "bytes from track" lines.
struct WriteCase {
  const char* what;
  int track, sector, sectors;
  int dumpTracks;  // 0: the whole disk; else the dump ends there
  std::string writes;
};

// Message 18 lines at -D0 show how the data reach the host file: the tail of
// the first track, whole middle tracks, the head of the last track.
std::vector<WriteCase> WriteCases() {
  // Builds one debug line. The offset is the sector number times 256 in hex, so sector 5 gives
  // 0500h and sector 2 gives 0200h.
  auto line = [](const char* op, int n, int tk, const char* off) {
    return std::string("(DEBUG) ") + op + ": " + std::to_string(n) + " bytes from track " +
           std::to_string(tk) + " (offset " + off + "h) written to 'out/f.cod'\n";
  };
  // Tracks hold 16 sectors. 14 sectors from sector 2 end at sector 15 (3584 bytes). 30 sectors
  // split 14 + 16, and 40 split 14 + 16 + 10 (3584, 4096, 2560). FastTrk writes every piece but
  // the last, which CopyFile writes. dumpTracks of 2 and 3 end the dump right after the file's
  // last track.
  return {
      {"one sector inside a track", 1, 5, 1, 2, line("CopyFile", 256, 1, "0500")},
      {"ends at sector 15 of the dump's last track", 1, 2, 14, 2,
       line("CopyFile", 3584, 1, "0200")},
      {"a whole track", 2, 0, 16, 3, line("CopyFile", 4096, 2, "0000")},
      {"two tracks ending at sector 15", 1, 2, 30, 3,
       line("FastTrk", 3584, 1, "0200") + line("CopyFile", 4096, 2, "0000")},
      {"three tracks", 1, 2, 40, 0,
       line("FastTrk", 3584, 1, "0200") + line("FastTrk", 4096, 2, "0000") +
           line("CopyFile", 2560, 3, "0000")},
  };
}

TEST(CpDriverTest, DataGoOutTrackByTrack) {
  for (const WriteCase& c : WriteCases()) {
    // The data fill exactly the given number of sectors, so the host file equals them with no
    // padding.
    Bytes data = kit::Pattern(static_cast<std::size_t>(c.sectors) * kit::kSectorSize, 12);
    kit::Disk d = kit::NewDisk();
    cpkit::NextFileAt(d, c.track, c.sector);
    kit::AddCode(d, "f", kCodeAddress, data);
    CopyRun run = RunCp(d, {"-C0", "-D0"}, {}, c.dumpTracks);
    EXPECT_EQ(LinesWith(run.r.err, " bytes from track "), c.writes) << c.what;
    EXPECT_EQ(LinesWith(run.r.err, "(FATAL)"), "") << c.what;
    // The copy line is the one holding "MakeCopy: BetaDisk"; equality shows it appears exactly
    // once.
    EXPECT_EQ(LinesWith(run.r.err, "MakeCopy: BetaDisk"), Copied("f", "out/f.cod")) << c.what;
    EXPECT_EQ(run.r.status, 0) << c.what;
    EXPECT_EQ(OutFile(run, "f.cod"), data) << c.what;
  }
}

TEST(CpDriverTest, TapeImageOfThreeTracksWithChecksumMessages) {
  // 40 sectors from track 1, sector 2 make 10240 bytes, the length the header announces, and they
  // reach into track 3 as in the three-track case above.
  Bytes data = kit::Pattern(40 * kit::kSectorSize, 13);
  kit::Disk d = kit::NewDisk();
  cpkit::NextFileAt(d, 1, 2);
  kit::AddCode(d, "big", 24576, data);
  CopyRun run = RunCp(d, {"-C4", "-D0"});
  Bytes header = TapeHeader(kCodeKind, "big", 10240, 24576, 0);
  EXPECT_EQ(OutFile(run, "big.tap"), Cat({TapBlock(0x00, header), TapBlock(0xFF, data)}));
  char want[kMessageSize];
  // Checksums are printed as two-digit uppercase hex. The header's is seeded with 0x00 and the
  // data's with 0xFF, the flag of each block.
  std::snprintf(want, sizeof want,
                "(DEBUG) MakeTapeHd: Checksum for the header block of file 'out/big.tap' is %02Xh\n"
                "(DEBUG) CopyFile: Checksum for the data block of file 'out/big.tap' is %02Xh\n",
                Xor(0x00, header), Xor(0xFF, data));
  EXPECT_EQ(LinesWith(run.r.err, "Checksum for the"), want);
  // The .tap data also go out track by track.
  EXPECT_FALSE(LinesWith(run.r.err, " bytes from track ").empty());
  EXPECT_EQ(run.r.status, 0);
}

// ---- Array letter --------------------------------------------------------------------

// Two numeric arrays, then a character array.
kit::Disk ArrayDisk() {
  // The order decides the letters: num1, num2 and chr1 take the first, second and third.
  kit::Disk d = kit::NewDisk();
  kit::AddArray(d, "num1", kArrayAddress, {2}, kit::Pattern(10, 14));
  kit::AddArray(d, "num2", kArrayAddress, {2}, kit::Pattern(10, 15));
  kit::AddArray(d, "chr1", kArrayAddress, {3}, cpkit::Text("abc"));
  return d;
}

// totLen counts the descriptor too: one dimension byte, a two-byte size and the elements. That
// gives 1 + 2 + 10 = 13 for the numeric arrays and 1 + 2 + 3 = 6 for chr1. dims0 is the size of
// the one dimension.
struct ArrayFile {
  const char* name;
  uint8_t kind;
  unsigned totLen;
  unsigned dims0;
};
constexpr ArrayFile kArrays[] = {{"num1", kNumericKind, 13, 2},
                                 {"num2", kNumericKind, 13, 2},
                                 {"chr1", kCharKind, 6, 3}};

// Host name per method for an array, as in NameCases; any method above 3 gives .tap.
std::string HostName(const ArrayFile& a, int method) {
  std::string n = a.name;
  switch (method) {
    case 0:
    case 1: return n + (a.kind == kNumericKind ? ".nmb" : ".chr");
    case 2: return n;
    case 3: return n + "____" + (a.kind == kNumericKind ? ".__n" : ".__r");
    default: return n + ".tap";
  }
}

// Message 19 as GetAType prints it for a one-dimensional array, with the letter the array was
// given.
std::string Report(const ArrayFile& a, char letter) {
  return std::string("(INFO ) GetAType: '") + a.name + "' (" + std::to_string(a.totLen) +
         " bytes) contains " + (a.kind == kNumericKind ? "numeric" : "character") + " array " +
         letter + " (" + std::to_string(a.dims0) + " elem. in 1 dims.)\n";
}

// The header that each method puts in front of an array's data.
Bytes ArrayHeader(const ArrayFile& a, int method, uint8_t nameByte) {
  // Method 1 carries the name byte first among the four trailing bytes. Methods 2 and 3 carry it
  // as the high byte of parameter 1, and method 4 puts the same header inside a tape block. Method
  // 0 has no header.
  switch (method) {
    case 1: return cpkit::Rs232Header(a.kind, a.totLen, kArrayAddress, {nameByte, 0xFF, 0xFF, 0xFF});
    case 2:
    case 3: return TapeHeader(a.kind, a.name, a.totLen, nameByte << 8, 0);
    case 4: return TapBlock(0x00, TapeHeader(a.kind, a.name, a.totLen, nameByte << 8, 0));
    default: return {};
  }
}

struct LetterCase {
  std::vector<std::string> options;
  int method;
  const char* letters;  // reported by message 19, one per array
  Bytes nameBytes;      // in the headers, one per array
};

// A name byte is 0x80 plus the letter's place in the alphabet for numeric arrays (A 0x81, Y 0x99,
// Z 0x9A) and 0xC0 plus it for character arrays (C 0xC3). Letters advance by one per array header
// and wrap from Z to A. -f holds one letter for all, and -d sets the first letter in either case.
// Method 0 writes no header and stays at A.
std::vector<LetterCase> LetterCases() {
  return {
      {{}, 1, "ABC", {0x81, 0x82, 0xC3}},
      {{}, 2, "ABC", {0x81, 0x82, 0xC3}},
      {{}, 3, "ABC", {0x81, 0x82, 0xC3}},
      {{}, 4, "ABC", {0x81, 0x82, 0xC3}},
      {{"-f"}, 1, "AAA", {0x81, 0x81, 0xC1}},
      {{"-f", "-dy"}, 4, "YYY", {0x99, 0x99, 0xD9}},
      {{"-dZ"}, 1, "ZAB", {0x9A, 0x81, 0xC2}},
      {{"-dz"}, 2, "ZAB", {0x9A, 0x81, 0xC2}},
      {{"-dY"}, 2, "YZA", {0x99, 0x9A, 0xC1}},
      {{}, 0, "AAA", {}},  // no header, no advance
  };
}

TEST(CpArrayLetterTest, LetterAdvancesPerArrayHeader) {
  for (const LetterCase& c : LetterCases()) {
    std::vector<std::string> words = c.options;
    words.push_back(Method(c.method));
    std::string what = "method " + std::to_string(c.method) + " letters " + c.letters;
    CopyRun run = RunCp(ArrayDisk(), words);
    // For each array, the expected stderr holds its analysis report and then its copy line.
    std::string err;
    for (int i = 0; i < 3; ++i)
      err += Report(kArrays[i], c.letters[i]) +
             Copied(kArrays[i].name, "out/" + HostName(kArrays[i], c.method));
    EXPECT_EQ(run.r.err, err) << what;
    EXPECT_EQ(run.r.status, 0) << what;
    for (int i = 0; i < 3; ++i) {
      std::string host = HostName(kArrays[i], c.method);
      if (!kit::FileExists(run.out + "/" + host)) {
        ADD_FAILURE() << what << ": no " << host;
        continue;
      }
      Bytes file = OutFile(run, host);
      Bytes header = c.nameBytes.empty() ? Bytes{} : ArrayHeader(kArrays[i], c.method, c.nameBytes[i]);
      EXPECT_EQ(Slice(file, 0, header.size()), header) << what << " " << host;
      // Beyond its header, a file holds the array as stored. Method 4 adds the data block's
      // two-byte length, flag and checksum.
      EXPECT_EQ(file.size(), header.size() + kArrays[i].totLen + (c.method == 4 ? 4 : 0)) << what;
    }
  }
}

// The letter stays from one shell command to the next; -f holds for its line only.
TEST(CpArrayLetterTest, LetterCarriesAcrossShellCommands) {
  std::string dir = kit::ScratchDir();
  PutDisk(dir, ArrayDisk());
  for (const char* sub : {"out1", "out2", "out3"}) cpkit::MakeSubdir(dir, sub);
  // The three commands run in one session, so the letter state lives on from one to the next.
  kit::Run r = cpkit::Vemo(dir, {},
                           "cp -C1 -M0 -Fdisk.trd out1\n"
                           "cp -C1 -f -M0 -Fdisk.trd out2\n"
                           "cp -C1 -M0 -Fdisk.trd out3\n");
  EXPECT_EQ(r.status, 0);
  // out2 uses D for all three under -f. Because -f does not advance the letter, out3 starts at D
  // again.
  struct Want {
    const char* dir;
    Bytes bytes;
    std::string letters;
  } wants[] = {{"out1", {0x81, 0x82, 0xC3}, "ABC"},
               {"out2", {0x84, 0x84, 0xC4}, "DDD"},
               {"out3", {0x84, 0x85, 0xC6}, "DEF"}};
  std::string reports;
  for (const Want& w : wants) {
    for (int i = 0; i < 3; ++i) {
      std::string path = dir + "/" + w.dir + "/" + HostName(kArrays[i], 1);
      reports += Report(kArrays[i], w.letters[static_cast<std::size_t>(i)]);
      if (!kit::FileExists(path)) {
        ADD_FAILURE() << "no " << path << "\n" << r.err;
        continue;
      }
      // Method 1 files keep the name byte at offset 5.
      EXPECT_EQ(kit::ReadBytes(path).at(kRs232NameByte), w.bytes[static_cast<std::size_t>(i)])
          << path;
    }
  }
  EXPECT_EQ(LinesWith(r.err, "GetAType"), reports);
}

// A DATA file that is no array goes out as CODE and still uses up a letter.
kit::Disk NoArrayFirstDisk(Bytes& bad) {
  // A first byte of 0x80 reads as 128 dimensions, which the analysis rejects, so 'bad' is no
  // array.
  bad = Cat({{0x80}, kit::Pattern(9, 16)});
  kit::Disk d = kit::NewDisk();
  kit::AddFile(d, Entry{"bad", 'D', kArrayAddress, 10}, bad);
  kit::AddArray(d, "num1", kArrayAddress, {2}, kit::Pattern(10, 14));
  return d;
}

TEST(CpArrayLetterTest, NoArrayAdvancesTheLetterToo) {
  Bytes bad;
  kit::Disk d = NoArrayFirstDisk(bad);
  const std::string badReport =
      "(INFO ) GetAType: 'bad' (10 bytes) contains invalid array A (1 elem. in 128 dims.)\n"
      "(ERROR) GetAType: Too many dimensions: file 'bad' written as CODE\n";
  // 'bad' goes out as CODE, with its header built as for CODE (kind 3, address 40000, no name
  // byte). It still uses letter A, so num1 gets B (0x82).
  struct Case {
    int method;
    const char* badHost;
    const char* numHost;
    Bytes badFile;
    std::size_t nameAt;
  } cases[] = {
      {1, "bad.cod", "num1.nmb",
       Cat({cpkit::Rs232Header(kCodeKind, 10, kArrayAddress, {0xFF, 0xFF, 0xFF, 0xFF}), bad}),
       kRs232NameByte},
      {2, "bad", "num1", Cat({TapeHeader(kCodeKind, "bad", 10, kArrayAddress, 0), bad}),
       kTapeNameByte},
  };
  for (const Case& c : cases) {
    CopyRun run = RunCp(d, {Method(c.method)});
    EXPECT_EQ(run.r.err, badReport + Copied("bad", std::string("out/") + c.badHost) +
                             Report(kArrays[0], 'B') + Copied("num1", std::string("out/") + c.numHost))
        << "method " << c.method;
    EXPECT_EQ(OutFile(run, c.badHost), c.badFile) << "method " << c.method;
    EXPECT_EQ(OutFile(run, c.numHost).at(c.nameAt), 0x82) << "method " << c.method;
  }
}

TEST(CpArrayLetterTest, ForcedKindSkipsTheAnalysis) {
  Bytes bad;
  kit::Disk d = NoArrayFirstDisk(bad);
  struct Case {
    const char* option;
    const char* ext;
    uint8_t kind;
    Bytes nameBytes;
  } cases[] = {{"-#", ".nmb", kNumericKind, {0x81, 0x82}}, {"-$", ".chr", kCharKind, {0xC1, 0xC2}}};
  for (const Case& c : cases) {
    // -# and -$ treat every DATA file as numeric or as character without analysis. No GetAType
    // lines appear, 'bad' gets A and num1 gets B.
    CopyRun run = RunCp(d, {"-C1", c.option});
    EXPECT_EQ(run.r.err, Copied("bad", std::string("out/bad") + c.ext) +
                             Copied("num1", std::string("out/num1") + c.ext))
        << c.option;
    EXPECT_EQ(OutFile(run, std::string("bad") + c.ext),
              Cat({cpkit::Rs232Header(c.kind, 10, kArrayAddress, {c.nameBytes[0], 0xFF, 0xFF, 0xFF}),
                   bad}))
        << c.option;
    EXPECT_EQ(OutFile(run, std::string("num1") + c.ext).at(kRs232NameByte), c.nameBytes[1])
        << c.option;
  }
}

// ---- Array analysis --------------------------------------------------------------------

struct AnalysisCase {
  Bytes data;         // the whole DATA file; its size is the entry's length
  const char* ext;    // of the host file with method 0
  std::string report; // message 19 from "contains " on
  const char* error;  // DataError text of message 20, nullptr when none
};

// An array file: the descriptor (dimension count, then two-byte sizes) followed by the given
// number of pattern bytes.
Bytes Array(const Bytes& descriptor, std::size_t elementBytes) {
  return Cat({descriptor, kit::Pattern(elementBytes, 17)});
}

std::vector<AnalysisCase> AnalysisCases() {
  // Elements are the product of the sizes: 3 × 4 = 12, 300 × 300 = 90000 (0x012C each) and 256 ×
  // 256 = 65536. Zero dimensions are reported as 1 element. Numeric arrays take five bytes per
  // element (10 elements, 50 bytes) and character arrays one (12 bytes). The other lengths in
  // these cases go out as CODE, as do 128 dimensions and a zero size.
  return {
      {Array({0x01, 0x0A, 0x00}, 50), ".nmb", "numeric array A (10 elem. in 1 dims.)", nullptr},
      {Array({0x02, 0x03, 0x00, 0x04, 0x00}, 12), ".chr", "character array A (12 elem. in 2 dims.)",
       nullptr},
      {Array({0x02, 0x03, 0x00, 0x04, 0x00}, 13), ".cod", "invalid array A (12 elem. in 2 dims.)",
       "Corrupt data"},
      {Array({0x02, 0x03, 0x00, 0x04, 0x00}, 24), ".cod", "invalid array A (12 elem. in 2 dims.)",
       "Unknown type"},
      {Array({0x80}, 9), ".cod", "invalid array A (1 elem. in 128 dims.)", "Too many dimensions"},
      {Array({0x02, 0x2C, 0x01, 0x2C, 0x01}, 10), ".cod", "invalid array A (90000 elem. in 2 dims.)",
       "Too many elements"},
      {Array({0x02, 0x00, 0x01, 0x00, 0x01}, 0), ".cod", "invalid array A (65536 elem. in 2 dims.)",
       "Unknown type"},
      {Array({0x00}, 5), ".nmb", "numeric array A (1 elem. in 0 dims.)", nullptr},
      {Array({0x00}, 1), ".chr", "character array A (1 elem. in 0 dims.)", nullptr},
      {Array({0x01, 0x40, 0x9C}, 40000), ".chr", "character array A (40000 elem. in 1 dims.)",
       nullptr},
      {Array({0x01, 0x00, 0x00}, 5), ".cod", "invalid array A (0 elem. in 1 dims.)", "Corrupt data"},
  };
}

TEST(CpAnalysisTest, ArrayKindFromDescriptorAndLength) {
  for (const AnalysisCase& c : AnalysisCases()) {
    kit::Disk d = kit::NewDisk();
    // The entry's length equals the data. The host file holds the data unchanged, whichever
    // extension the analysis picks.
    kit::AddFile(d, Entry{"arr", 'D', kArrayAddress, static_cast<uint16_t>(c.data.size())}, c.data);
    CopyRun run = RunCp(d, {"-C0"});
    std::string want = "(INFO ) GetAType: 'arr' (" + std::to_string(c.data.size()) +
                       " bytes) contains " + c.report + "\n";
    if (c.error) want += std::string("(ERROR) GetAType: ") + c.error + ": file 'arr' written as CODE\n";
    want += Copied("arr", std::string("out/arr") + c.ext);
    EXPECT_EQ(run.r.err, want) << c.report;
    EXPECT_EQ(run.r.status, 0);
    ASSERT_EQ(cpkit::ListDir(run.out), std::vector<std::string>{std::string("arr") + c.ext}) << c.report;
    EXPECT_EQ(OutFile(run, std::string("arr") + c.ext), c.data) << c.report;
  }
}

TEST(CpAnalysisTest, ErrorAtDebugLevelFourEndsTheCommand) {
  kit::Disk d = kit::NewDisk();
  Bytes bad = Array({0x80}, 9);
  kit::AddFile(d, Entry{"bad", 'D', kArrayAddress, 10}, bad);
  CopyRun run = RunCp(d, {"-C0", "-D4"});
  // At -D4 only the error line appears, with no report or copy line, and the command ends with
  // status 4.
  EXPECT_EQ(run.r.err, "(ERROR) GetAType: Too many dimensions: file 'bad' written as CODE\n");
  EXPECT_EQ(run.r.status, 4);
}

// ---- Autostart line ----------------------------------------------------------------------

struct AutostartCase {
  unsigned totLen;
  int sector;      // first sector on track 1
  unsigned line;
  bool reachable;  // else message 24
  int dumpTracks;
};

TEST(CpAutostartTest, LineReadBehindTheProgram) {
  // The autostart line is read from the bytes behind the program, so it depends on the free bytes
  // left in the last sector (the NEG comments). For example, 1000 bytes from sector 0 end in
  // sector 3 with 1024 − 1000 = 24 free. Reading on into the next sector works inside track 1, but
  // at sector 15 three free bytes or fewer leave the line unreadable, and cp warns.
  const AutostartCase cases[] = {
      {1000, 0, 10, true, 0},     // NEG 24, last sector 3
      {1020, 0, 20, true, 0},     // NEG 4
      {1024, 0, 30, true, 0},     // NEG 0: the trailer fills the next sector
      {1000, 5, 40, true, 0},     // program starting inside the track
      {2, 0, 9999, true, 0},
      {1000, 0, 32768, true, 0},  // any number is reported
      {4092, 0, 50, true, 2},     // NEG 4 at sector 15: still in this track
      {4093, 0, 60, false, 0},    // NEG 3 at sector 15
      {4094, 0, 70, false, 0},    // NEG 2 at sector 15
      {4096, 0, 80, false, 0},    // NEG 0: the whole trailer on the next track
  };
  for (const AutostartCase& c : cases) {
    Bytes program = kit::Pattern(c.totLen, 18);
    kit::Disk d = kit::NewDisk();
    cpkit::NextFileAt(d, 1, c.sector);
    kit::AddBasic(d, "prog", program, static_cast<uint16_t>(c.totLen), static_cast<uint16_t>(c.line));
    CopyRun run = RunCp(d, {"-C0"}, {}, c.dumpTracks);
    std::string report =
        c.reachable ? RunsFrom("prog", c.line)
                    : "(WARN ) RunLine: Unable to determine autoRUN linenumber of program 'prog'\n";
    // Whether the line is found or not, the file is written whole and the command succeeds.
    EXPECT_EQ(run.r.err, report + Copied("prog", "out/prog.bas")) << "length " << c.totLen;
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(OutFile(run, "prog.bas"), program) << "length " << c.totLen;
  }
}

// ---- Damaged entries and forced sizes -----------------------------------------------------

bool HasWarnNaming(const std::string& err, const std::string& name) {
  // Tells whether any WARN line names the file. A last line without a newline is searched to the
  // end of the text, and the loop then stops.
  std::size_t pos = 0;
  while ((pos = err.find("(WARN ) ", pos)) != std::string::npos) {
    std::size_t end = err.find('\n', pos);
    if (err.substr(pos, end - pos).find(name) != std::string::npos) return true;
    pos = end;
  }
  return false;
}

TEST(CpDamagedTest, BasicOfZeroSectorsIsWrittenEmpty) {
  Bytes good = kit::Pattern(512, 19);
  kit::Disk d = kit::NewDisk();
  // A BASIC entry that allocates no sectors. cp reports that it needs 3, warns about it and writes
  // an empty file, then copies the next entry as usual.
  PutEntry(d, 0, Entry{"zero", 'B', 510, 400, 0, 0, 1});
  PutEntry(d, 1, Entry{"good", 'C', kCodeAddress, 512, 2, 0, 2}, good);
  SetFileCount(d, 2, 0);
  CopyRun run = RunCp(d, {"-C0"});
  EXPECT_EQ(run.r.status, 0) << run.r.err;
  EXPECT_NE(run.r.err.find("(ERROR) CheckLength: File 'zero' needs 3 sectors but allocates 0 sectors\n"),
            std::string::npos)
      << run.r.err;
  EXPECT_TRUE(HasWarnNaming(run.r.err, "zero")) << run.r.err;
  EXPECT_NE(run.r.err.find(Copied("zero", "out/zero.bas")), std::string::npos) << run.r.err;
  EXPECT_NE(run.r.err.find(Copied("good", "out/good.cod")), std::string::npos) << run.r.err;
  ASSERT_TRUE(kit::FileExists(run.out + "/zero.bas"));
  EXPECT_EQ(OutFile(run, "zero.bas"), Bytes{});
  EXPECT_EQ(OutFile(run, "good.cod"), good);
}

// 40-track single-sided disk: the last entry claims 64 sectors from track 38.
TEST(CpDamagedTest, ExtentPastTheDiskIsWrittenEmpty) {
  Bytes good = kit::Pattern(256, 20);
  kit::Disk d = kit::NewDisk(0x19);
  PutEntry(d, 0, Entry{"good", 'C', kCodeAddress, 256, 1, 0, 1}, good);
  // 'past' claims 64 sectors from track 38, while a 40-track side of 16 sectors per track has only
  // 32 left there.
  PutEntry(d, 1, Entry{"past", 'C', kCodeAddress, 0, 64, 0, 38});
  SetFileCount(d, 2, 0);
  // Both sequential (-S-) and seeking (-S) reading must write 'past' empty without a fatal error.
  for (const char* seek : {"-S-", "-S"}) {
    CopyRun run = RunCp(d, {"-C0", seek});
    EXPECT_EQ(run.r.status, 0) << seek << "\n" << run.r.err;
    EXPECT_EQ(LinesWith(run.r.err, "(FATAL)"), "") << seek;
    EXPECT_TRUE(HasWarnNaming(run.r.err, "past")) << seek << "\n" << run.r.err;
    EXPECT_NE(run.r.err.find(Copied("good", "out/good.cod")), std::string::npos) << run.r.err;
    EXPECT_EQ(OutFile(run, "good.cod"), good) << seek;
    ASSERT_TRUE(kit::FileExists(run.out + "/past.cod")) << seek;
    EXPECT_EQ(OutFile(run, "past.cod"), Bytes{}) << seek;
  }
}

// DATA of 300 bytes in 3 sectors: a character array of 297 elements.
TEST(CpDamagedTest, DataOfThreeSectorsWithAndWithoutForcedSize) {
  // The data fill all three sectors (3 + 765 = 768 bytes). The descriptor gives one dimension of
  // 297 (0x0129), so 300 bytes make a character array.
  Bytes sectors = Cat({{0x01, 0x29, 0x01}, kit::Pattern(765, 21)});
  kit::Disk d = kit::NewDisk();
  PutEntry(d, 0, Entry{"arr", 'D', kCodeAddress, 300, 3, 0, 1}, sectors);
  SetFileCount(d, 1, 0);
  // 300 bytes need two sectors, so the third allocated sector is reported as an error even without
  // -s.
  const std::string needs = "(ERROR) CheckLength: File 'arr' needs 2 sectors but allocates 3 sectors\n";
  const std::string asChars =
      needs + "(INFO ) GetAType: 'arr' (300 bytes) contains character array A (297 elem. in 1 dims.)\n";
  // With -s the size becomes the 768 bytes of three sectors. That no longer matches 297 one-byte
  // elements, so the file goes out as CODE with all of them.
  const std::string forced =
      needs + "(WARN ) CheckLength: Filesize adjusted; 'arr' now 768 bytes long\n"
              "(INFO ) GetAType: 'arr' (768 bytes) contains invalid array A (297 elem. in 1 dims.)\n"
              "(ERROR) GetAType: Corrupt data: file 'arr' written as CODE\n";
  Bytes range = Slice(sectors, 0, 556);  // three sectors less NEG 212
  // The -C4 header carries 0xC1, character array A, as the high byte of parameter 1. The forced
  // cases keep the CODE address and the full 768 bytes.
  struct Case {
    std::vector<std::string> words;
    const char* file;
    std::string err;
    Bytes want;
  } cases[] = {
      {{"-C0"}, "arr.chr", asChars + Copied("arr", "out/arr.chr"), range},
      {{"-C4"}, "arr.tap", asChars + Copied("arr", "out/arr.tap"),
       // The header announces the 556 bytes its data block holds.
       Cat({TapBlock(0x00, TapeHeader(kCharKind, "arr", 556, 0xC100, 0)), TapBlock(0xFF, range)})},
      {{"-C0", "-s"}, "arr.cod", forced + Copied("arr", "out/arr.cod"), sectors},
      {{"-C4", "-s"}, "arr.tap", forced + Copied("arr", "out/arr.tap"),
       Cat({TapBlock(0x00, TapeHeader(kCodeKind, "arr", 768, kCodeAddress, 0)),
            TapBlock(0xFF, sectors)})},
  };
  for (const Case& c : cases) {
    CopyRun run = RunCp(d, c.words);
    // The option count in the trace tells the -s cases from the others that share a host name.
    EXPECT_EQ(run.r.err, c.err) << c.words.size() << " " << c.file;
    EXPECT_EQ(run.r.status, 0);
    EXPECT_EQ(OutFile(run, c.file), c.want) << c.words.size() << " " << c.file;
  }
}

}  // namespace
