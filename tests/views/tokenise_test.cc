// The BASIC tokeniser: zmakebas' reading of a text (checked against zmakebas
// itself when it is installed), cat's comment lines read back, and cat's
// text of a program tokenised into the program's own bytes wherever cat
// reports nothing.
#include "views/tokenise.h"

#include "views/tokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "basic_programs.h"
#include "disk_builder.h"
#include "extract_helpers.h"
#include "run_vemo.h"
#include "tool_run.h"

namespace {

using namespace basickit;  // NOLINT: the shared programs, their tokens and Line

// Calls views::TokeniseBasic through Tokenise, which gathers its result flag, BasicText and error
// text in one struct. The bytes it produces are compared with hand-written hex bodies, expected
// error messages, cat's own output and, when installed, zmakebas' output. TrickyTexts feeds both
// the direct test and the zmakebas comparison, so each body is checked both ways. DiskWith and
// ExpectCatComesBack run cat on a built disk and tokenise its text back, demanding the same
// program, variables, autostart and name. The random programs and random texts come from a fixed
// seed, so every run checks the same cases.
constexpr uint16_t kAutostart = 10;
constexpr uint16_t kNoAutostart = 0x8000;
constexpr int kRandomPrograms = 300;
constexpr unsigned kSeed = 19;
constexpr int kRandomTexts = 200;
constexpr int kTimedOut = 124;  // timeout(1)'s status

// Turns each pair of hex digits into one byte; an odd final digit is ignored.
Bytes Hex(const std::string& hex) {
  Bytes b;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

// ok stays false unless TokeniseBasic succeeds; error then holds its message.
struct Tokenised {
  bool ok = false;
  views::BasicText basic;
  std::string error;
};

Tokenised Tokenise(const std::string& text) {
  Tokenised t;
  // The text is passed as raw bytes, so any byte value in it reaches the tokeniser unchanged.
  t.ok = views::TokeniseBasic(reinterpret_cast<const uint8_t*>(text.data()), text.size(), t.basic, t.error);
  return t;
}

struct TextCase {
  const char* what;
  std::string text;  // line 10's text
  std::string body;  // its bytes before ENTER, in hex, as zmakebas makes them
};

// What zmakebas makes of line 10 with these texts.
std::vector<TextCase> TrickyTexts() {
  // Each text follows "10 " and must produce exactly Line(10, body).
  return {
      {"numbers as typed, binary ones", "print 1.5e3;.5;BIN 101",
       "f5312e3565330e0000dc05003b2e350e80000000003bc43130310e0000050000"},
      {"two-word keywords with one blank or none; two blanks make letters, and a number behind them",
       "go to 1:go  sub 2:GoTo 3:deffn a()=1",
       "ec310e00000100003a676f737562320e00000200003aec330e00000300003ace6128293d310e0000010000"},
      {"VAL$ is VAL and a dollar", "print val$ a$;VAL$\"x\"", "f5b02461243bb024227822"},
      {"a keyword that a letter follows stays letters", "close #e:open#4:close # 5",
       "636c6f736523653ad3340e00000400003ad4350e0000050000"},
      {"a number begins wherever no letter of the text stands before it", "print a12;a 12;\\{0x61}2;\\a2;a.5;a$1",
       "f56131320e00000200003b6131320e00000c00003b61320e00000200003b90323b612e350e00000500003b6124310e0000010000"},
      {"numbers as the C library reads them", "print 0x1f;1.2.3;1e+;..5;1.e2",
       "f5307831660e00001f00003b312e320e811999999a2e330e7f1999999a3b310e0000010000652b3b2e2e350e80000000003b312e6532"
       "0e0000640000"},
      {"5-byte forms rounded, at the ends of their range",
       "print 0.1;1e10;123456789;1.7e38;2.9e-39;65535;65536",
       "f5302e310e7d4ccccccd3b316531300ea21502f9003b3132333435363738390e9b6b79a2a03b312e376533380eff7fc99e3c3b322e39"
       "652d33390e007ca0293c3b36353533350e0000ffff003b36353533360e9100000000"},
      {"BIN: binary digits, 0x, what follows them", "print bin 102;bin 0x1f;bin 1e3;bin \\{0x31}2;bin.",
       "f5c431300e0000020000320e00000200003bc4307831660e00001f00003bc4310e000001000065333bc431320e00000200003bc42e"},
      {"REM: its text as it stands, one blank dropped", "rem  print 1 \"a", "ea207072696e742031202261"},
      {"a REM behind a first \"rem\" that is no keyword: keywords found, blanks behind them dropped",
       "print remx: rem  a  print  b  <>  c", "f572656d783aea612020f5622020c963"},
      {"strings keep blanks and keywords; an open string runs to the end", "print \"a<>b  print\";\"x",
       "f522613c3e6220207072696e74223b2278"},
      {"escapes: UDGs, copyright, at, backslash, graphics, codes, an unknown one",
       "print \"\\a\\U\\*\\@\\\\\\:'\\ .\\..\\{0x41}\\{65}\\{010}\\{5x}\\{}\\q\"", "f52290a47f405c8b848c4141080500a022"},
      {"tabs go everywhere", "print \"a\tb\";\ta", "f5226162223b61"},
      {"keywords are found before escapes are read", "print \\oR;\\{0x62}in;\\at", "f5c53b62bf3bac"},
      {"keywords between letters or digits", "let at=ink1:print xin2;chr$a;inkey$a",
       "f1ac3dd9310e00000100003af578696e323b63687224613b696e6b65792461"},
      {"comparison tokens between letters", "print a<>b;c<=d;e>=f;g<>=h", "f561c9623b63c7643b65c8663b67c93d68"},
  };
}

TEST(TokeniseBasic, ReadsTextAsZmakebasDoes) {
  for (const TextCase& c : TrickyTexts()) {
    const Tokenised t = Tokenise("10 " + c.text + "\n");
    ASSERT_TRUE(t.ok) << c.what << ": " << t.error;
    EXPECT_EQ(t.basic.bytes, Line(10, Hex(c.body))) << c.what;
    // With no heading there are no variables, so programLength covers all the bytes, autostart is
    // -1 and the name is empty.
    EXPECT_EQ(t.basic.programLength, t.basic.bytes.size()) << c.what;
    EXPECT_EQ(t.basic.autostart, -1) << c.what;
    EXPECT_EQ(t.basic.name, "") << c.what;
  }
}

TEST(TokeniseBasic, LinesCommentsAndContinuations) {
  struct Case {
    const char* what;
    std::string text;
    Bytes program;
  } cases[] = {
      {"blanks before the number, none behind it, a leading zero", "  010print\n0020 cls",
       Cat({Line(10, {kPrint}), Line(20, {0xFB})})},
      {"comments and blank lines skipped", "# a comment\n\n10 print\n#\n   \n20 print\n",
       Cat({Line(10, {kPrint}), Line(20, {kPrint})})},
      {"a backslash at the end continues the line", "10 print \\\n1\n20 cls", Cat({Line(10, Cat({{kPrint}, N(1)})), Line(20, {0xFB})})},
      // Left to us: zmakebas keeps the CR of CR LF as a byte 0Dh in the line; a text edited elsewhere should not.
      {"CR LF line ends", "10 print\r\n20 cls\r\n", Cat({Line(10, {kPrint}), Line(20, {0xFB})})},
  };
  for (const Case& c : cases) {
    const Tokenised t = Tokenise(c.text);
    ASSERT_TRUE(t.ok) << c.what << ": " << t.error;
    EXPECT_EQ(t.basic.bytes, c.program) << c.what;
  }
}

TEST(TokeniseBasic, ErrorsNameTheTextLine) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "no program line"},
      {"# only a comment\n", "no program line"},
      {"print\n", "line 1: no line number"},
      {"10 print\n\n10 cls\n", "line 3: line number 10 does not follow 10"},
      {"10 print\n5 cls\n", "line 2: line number 5 does not follow 10"},
      {"10000 print\n", "line 1: line number above 9999"},
      {"10 print bin 2\n", "line 1: BIN is followed by no binary digit"},
      {"10 print bin 0x;1\n", "line 1: BIN 0x has no hexadecimal digits"},
      {"10 print \\{256}\n", "line 1: character code \\{256} is not a byte (0 to 255)"},
      {"10 print \\{-1}\n", "line 1: character code \\{-1} is not a byte (0 to 255)"},
      {"10 print \\{5\n", "line 1: a \\{ escape has no closing brace"},
      {"10 print \\.a\n", "line 1: a block graphic escape needs two of \" .':\""},
      {"10 print 1e39\n", "line 1: number 1e39 is beyond the range of numbers"},
      {"10 print 1e-40\n", "line 1: number 1e-40 is beyond the range of numbers"},
      {"10 print \\\n\\{999}\n20 cls\n", "line 1: character code \\{999} is not a byte (0 to 255)"},
      {"# a.B: BASIC, 3 bytes of program, 0 of variables, no autostart line\n10 cls\n"
       "# b.B: BASIC, 3 bytes of program, 0 of variables, no autostart line\n",
       "line 3: a second program begins here; one program is taken from a text"},
      {"# a.B: BASIC, 3 bytes of program, 0 of variables, runs from line ten\n",
       "line 1: the heading names no autostart line (\"runs from line N\" or \"no autostart line\")"},
      {"10 cls\n# 2 bytes of variables:\n# 0005  zz\n", "line 3: a dump row without bytes"},
      {"10 cls\n# 2 bytes of variables:\n# 0005  01\n# face it\n# 0006  0\n", "line 5: a dump row without bytes"},
      {"10 cls\n# 20 bytes of variables:\n# 0005  01 02\n# 0010  03\n",
       "line 4: the dump row does not follow the row before it"},
  };
  for (const Case& c : cases) {
    const Tokenised t = Tokenise(c.text);
    EXPECT_FALSE(t.ok) << c.text;
    EXPECT_EQ(t.error, c.error) << c.text;
    EXPECT_TRUE(t.basic.bytes.empty()) << c.text;
  }
}

TEST(TokeniseBasic, ReadsCatsHeadingAndDumps) {
  const Tokenised t = Tokenise(
      "# my prog.B: BASIC, 3 bytes of program, 6 of variables, runs from line 0\n"
      "1 cls\n"
      "# 6 bytes of variables:\n"
      "# 0003  61 00 00 05 00 00                                a.....\n"
      "# 18 bytes behind the program and its variables:\n"
      "# 0009  80 AA 00 00 30 31 32 33 34 35 36 37 38 39 41 42  ....0123456789AB\n"
      "# 0019  43 44                                            CD\n");
  ASSERT_TRUE(t.ok) << t.error;
  EXPECT_EQ(t.basic.name, "my prog");
  EXPECT_EQ(t.basic.autostart, 0);
  EXPECT_EQ(t.basic.programLength, 6u);
  EXPECT_EQ(t.basic.bytes, Cat({Line(1, {0xFB}), {0x61}, Int(5)}));
  EXPECT_EQ(t.basic.behind, Cat({{0x80, 0xAA, 0, 0}, Text("0123456789ABCD")}));

  // An autostart line above 9999, as the file's autostart bytes may hold one.
  const Tokenised high = Tokenise("# x.B: BASIC, 3 bytes of program, 0 of variables, runs from line 32767\n1 cls\n");
  ASSERT_TRUE(high.ok) << high.error;
  EXPECT_EQ(high.basic.autostart, 32767);

  // A heading alone gives an empty program and the name without its .B.
  const Tokenised none = Tokenise("# x.B: BASIC, 0 bytes of program, 0 of variables, no autostart line\n");
  ASSERT_TRUE(none.ok) << none.error;
  EXPECT_EQ(none.basic.name, "x");
  EXPECT_EQ(none.basic.autostart, -1);
  EXPECT_TRUE(none.basic.bytes.empty());
}

TEST(TokeniseBasic, KnowsBasicTextFromOtherFiles) {
  struct Case {
    std::string data;
    bool basic;
  } cases[] = {
      {"# prog.B: BASIC, 3 bytes of program, 0 of variables, no autostart line\n10 CLS\n", true},
      {"\n# a comment\n  10 PRINT\n", true},
      {"10 PRINT\r\n", true},
      {"PRINT 1\n10 PRINT\n", false},
      {"# only comments\n", false},
      {"", false},
      {"# code.C: CODE, 2 bytes, start 7\n0000  30 31   01\n", false},
      {"# nums.D: numeric array c(2)\n1 2\n", false},
      {std::string("10 PRINT\n\0\x01", 11), false},
      {"10 PRINT \"\xA3\"\n", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(views::LooksLikeBasicText(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size()), c.basic)
        << c.data;
}

// ---- cat's text back into the program's bytes -------------------------------

std::string DiskWith(const Bytes& program, const Bytes& variables, uint16_t autostart) {
  // The same disk as cat's tests build: a BASIC file named prog of program and variables, with the
  // program length given apart.
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk();
  kit::AddBasic(d, "prog", Cat({program, variables}), static_cast<uint16_t>(program.size()), autostart);
  cpkit::PutDisk(dir, d);
  return dir;
}

// cat must be silent on standard error or the test stops, since the round trip is only expected
// where cat warns of nothing. kNoAutostart comes back as -1, and behind stays empty because the
// file has no bytes past its variables.
void ExpectCatComesBack(const Bytes& program, const Bytes& variables, uint16_t autostart, const std::string& what) {
  const kit::Run r = cpkit::OnDisk(DiskWith(program, variables, autostart), "cat", {});
  ASSERT_EQ(r.err, "") << what;
  const Tokenised t = Tokenise(r.out);
  ASSERT_TRUE(t.ok) << what << ": " << t.error << "\n" << r.out;
  EXPECT_EQ(t.basic.bytes, Cat({program, variables})) << what << "\n" << r.out;
  EXPECT_EQ(t.basic.programLength, program.size()) << what;
  EXPECT_EQ(t.basic.autostart, autostart == kNoAutostart ? -1 : autostart) << what;
  EXPECT_EQ(t.basic.name, "prog") << what;
  EXPECT_TRUE(t.basic.behind.empty()) << what;
}

TEST(TokeniseCat, CatsListingsComeBack) {
  for (const ListCase& c : ExpressibleCases()) ExpectCatComesBack(c.program, {}, kAutostart, c.what);
  ExpectCatComesBack(Line(1, {kPrint}), Cat({{0x61}, Int(5), {0xC1, 2, 0, 'h', 'i'}}), kNoAutostart, "variables");
  ExpectCatComesBack({}, Cat({{0x61}, Int(5)}), 0, "variables and no program");
}

// A loader with code behind its program: every byte comes back, the code in behind.
TEST(TokeniseCat, CodeBehindALoaderComesBack) {
  const Bytes program = Line(10, {kRandomize});
  const Bytes code = kit::Pattern(300, 4);
  kit::Disk d = kit::NewDisk();
  // The catalogue lengths claim 6 bytes, yet the file's 310 bytes fill two sectors. The tokenised
  // text returns the program in bytes and the rest of those sectors in behind. Behind runs on to
  // the sector end, so only its first 310 bytes are compared with the file.
  kit::Entry e{"prog", 'B', static_cast<uint16_t>(program.size()), static_cast<uint16_t>(program.size())};
  const Bytes file = Cat({program, {0x80, 0xAA, 10, 0}, code});
  kit::AddFile(d, e, file);
  std::string dir = kit::ScratchDir();
  cpkit::PutDisk(dir, d);
  const kit::Run r = cpkit::OnDisk(dir, "cat", {});
  const Tokenised t = Tokenise(r.out);
  ASSERT_TRUE(t.ok) << t.error;
  EXPECT_EQ(t.basic.bytes, program);
  EXPECT_EQ(t.basic.autostart, 10);
  Bytes all = Cat({t.basic.bytes, t.basic.behind});
  ASSERT_GE(all.size(), file.size());
  EXPECT_EQ(Bytes(all.begin(), all.begin() + static_cast<long>(file.size())), file);
}

TEST(TokeniseCat, SampleProgram) {
  kit::RunOptions opt;
  opt.cwd = std::filesystem::path(kit::BinaryPath()).parent_path().string();
  const kit::Run r = kit::RunVemo({"cat", "-M0", "-Fsample.trd", "prog"}, opt);
  const Tokenised t = Tokenise(r.out);
  ASSERT_TRUE(t.ok) << t.error;
  // The sample's 64 program bytes plus its 6 bytes of variables give the 70 in bytes.
  EXPECT_EQ(t.basic.programLength, 64u);
  EXPECT_EQ(t.basic.bytes.size(), 70u);
  EXPECT_EQ(t.basic.autostart, 10);
  EXPECT_EQ(t.basic.name, "prog");
}

// Where cat's text would not come back as the program, cat says so.
TEST(TokeniseCat, CatWarnsWhereItsTextWouldNotComeBack) {
  struct Case {
    const char* what;
    Bytes program;
    std::string err;
  } cases[] = {
      {"a form the Spectrum's own rounding made", Line(10, Cat({{kPrint}, Num(".5", {0x7F, 0x7F, 0xFF, 0xFF, 0xFF})})),
       "(WARN ) MakeCat: Line 10 of 'prog.B': number .5 is stored as 0.499999999884\n"},
      {"lines out of order", Cat({Line(20, {kPrint}), Line(10, {kPrint})}),
       "(WARN ) MakeCat: Line 10 of 'prog.B' is not numbered above the line before it; zmakebas cannot make it\n"},
      {"a line number twice", Cat({Line(10, {kPrint}), Line(10, {kPrint})}),
       "(WARN ) MakeCat: Line 10 of 'prog.B' is not numbered above the line before it; zmakebas cannot make it\n"},
  };
  // Each case still lists with status 0 but warns. A .5 stored as a value just below one half is
  // reported with that value, and repeated or falling line numbers are reported because zmakebas
  // cannot make them.
  for (const Case& c : cases) {
    const kit::Run r = cpkit::OnDisk(DiskWith(c.program, {}, kAutostart), "cat", {});
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
  }
}

// A 0 and an x behind it would read as a hexadecimal number: cat parts them.
TEST(TokeniseCat, ZeroBeforeAnX) {
  // 0 followed by the letters x1 would read back as the hexadecimal 0x1, so cat puts a blank after
  // the 0. The expected 10x shows that 10 gets no blank. substr skips the heading line.
  const Bytes program = Line(10, Cat({{kPrint}, N(0), Text("x1;"), N(10), Text("x")}));
  const kit::Run r = cpkit::OnDisk(DiskWith(program, {}, kAutostart), "cat", {});
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "10 PRINT 0 x1;10x\n");
  ExpectCatComesBack(program, {}, kAutostart, "0 x");
}

// Loaders from disks nobody on the project made: the program, its variables
// and the code behind them come back whole from cat's text.
TEST(TokeniseCat, RealLoadersComeBack) {
  // The hob command writes the file with a 17-byte Hobeta header, which is skipped before
  // comparing.
  constexpr std::size_t kHobetaHeader = 17;
  struct Case {
    const char* image;
    const char* file;
  } cases[] = {{"zx-format8.trd", "LoneWolf"}, {"zx-format8.trd", "PT 3.31"}, {"insult.scl", "INSULT"}};
  for (const Case& c : cases) {
    // Images come from shared/real beside the source tree; a missing image skips the test.
    const std::string image = std::string(VEMO_SOURCE_DIR "/../shared/real/") + c.image;
    if (!kit::FileExists(image)) GTEST_SKIP() << "no " << image;
    const std::string dir = kit::ScratchDir();
    const kit::Run r = cpkit::Vemo(dir, {"cat", "-M0", "-F" + image, c.file});
    // The one message: the whole sectors are kept, code and all.
    EXPECT_NE(r.err.find("bytes kept\n"), std::string::npos) << c.file;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.file << "\n" << r.err;
    // hob extracts the same file into dir. Its bytes past the header are the reference: cat's text
    // must give back the program, the variables and everything behind them.
    ASSERT_EQ(cpkit::Vemo(dir, {"hob", "-M0", "-F" + image, c.file, "."}).status, 0) << c.file;
    const Bytes hobeta = kit::ReadBytes(dir + "/" + c.file + ".$B");
    ASSERT_GT(hobeta.size(), kHobetaHeader) << c.file;
    const Tokenised t = Tokenise(r.out);
    ASSERT_TRUE(t.ok) << c.file << ": " << t.error;
    EXPECT_EQ(Cat({t.basic.bytes, t.basic.behind}), Bytes(hobeta.begin() + kHobetaHeader, hobeta.end())) << c.file;
  }
}

// ---- Random programs ---------------------------------------------------------

// A program line of random pieces: keywords, letters, digits with and
// without their numbers, strings and REMs of any bytes, colour controls.
Bytes RandomBody(std::mt19937& rng) {
  // pick(n) gives a value from 0 to n - 1 by taking rng's output modulo n.
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  Bytes body;
  const unsigned pieces = pick(8);
  for (unsigned p = 0; p < pieces; ++p) {
    switch (pick(10)) {
      // Keyword token bytes A3h to FFh.
      case 0: body.push_back(static_cast<uint8_t>(0xA3 + pick(0x100 - 0xA3))); break;
      case 1: body.push_back(static_cast<uint8_t>((pick(2) ? 'a' : 'A') + pick(26))); break;
      // Printable characters 20h to 7Eh.
      case 2: body.push_back(static_cast<uint8_t>(' ' + pick(0x7F - ' '))); break;
      case 3: {
        // Two times in three the number is below 100, otherwise anywhere from 0 to 65535.
        const unsigned v = pick(3) ? pick(100) : pick(65536);
        body = Cat({body, N(v)});
        break;
      }
      // Two numbers with fixed 5-byte forms beside their text.
      case 4: body = Cat({body, pick(2) ? Num(".5", {0x80, 0, 0, 0, 0}) : Num("0.1", {0x7D, 0x4C, 0xCC, 0xCC, 0xCD})}); break;
      case 5: {
        body.push_back('"');
        for (unsigned n = pick(6); n > 0; --n) {
          // Any byte except a quote and ENTER, so the string ends where its closing quote is
          // pushed; drawing one of those two makes the string shorter.
          const uint8_t c = static_cast<uint8_t>(pick(0x100));
          if (c != '"' && c != kEnter) body.push_back(c);
        }
        body.push_back('"');
        break;
      }
      // A control byte 10h to 17h followed by two bytes from 0 to 7.
      case 6: body = Cat({body, {static_cast<uint8_t>(0x10 + pick(8)), static_cast<uint8_t>(pick(8)), static_cast<uint8_t>(pick(8))}}); break;
      case 7: body.push_back(static_cast<uint8_t>(pick(0x100))); break;
      case 8: {
        // A keyword's letters (or the 0 of a hexadecimal number): cat must keep zmakebas from reading them.
        const char* word = pick(8) ? views::kTokenTexts[pick(views::kTokenCount)] : "0x";
        // Each letter's case is chosen at random, so zmakebas' case-free keyword reading is
        // exercised.
        for (const char* c = word; *c; ++c) body.push_back(static_cast<uint8_t>(pick(2) ? std::tolower(*c) : *c));
        break;
      }
      default: body.push_back(static_cast<uint8_t>(" :;,=+-()$"[pick(10)])); break;
    }
  }
  // One line in six ends with REM followed by up to seven random bytes, so nothing after it is
  // read as keywords.
  if (pick(6) == 0) {
    body.push_back(kRem);
    for (unsigned n = pick(8); n > 0; --n) body.push_back(static_cast<uint8_t>(pick(0x100)));
  }
  return body;
}

// Wherever cat says nothing about a random program, its text comes back as the program.
TEST(TokeniseCat, RandomProgramsComeBackWhereCatSaysNothing) {
  std::mt19937 rng(kSeed);
  int checked = 0;
  for (int i = 0; i < kRandomPrograms; ++i) {
    Bytes program;
    // Line numbers start below 20 and rise by 1 to 500 per line, so they always increase; at most
    // 19 + 3 * 500 = 1519. One program in three gets up to 39 random variable bytes.
    unsigned number = rng() % 20;
    for (unsigned lines = 1 + rng() % 4; lines > 0; --lines) {
      program = Cat({program, Line(number, RandomBody(rng))});
      number += 1 + rng() % 500;
    }
    Bytes variables;
    for (unsigned n = rng() % 3 == 0 ? rng() % 40 : 0; n > 0; --n) variables.push_back(static_cast<uint8_t>(rng()));
    const kit::Run r = cpkit::OnDisk(DiskWith(program, variables, kAutostart), "cat", {});
    // Programs that cat warns about are skipped; the rest must come back byte for byte, variables
    // included.
    if (!r.err.empty()) continue;
    ++checked;
    const Tokenised t = Tokenise(r.out);
    ASSERT_TRUE(t.ok) << "program " << i << ": " << t.error << "\n" << r.out;
    ASSERT_EQ(t.basic.bytes, Cat({program, variables})) << "program " << i << "\n" << r.out;
  }
  // Most random programs are ones cat lists without a word.
  EXPECT_GT(checked, kRandomPrograms / 2);
}

// ---- Against zmakebas -------------------------------------------------------

class TokeniseZmakebas : public ::testing::Test {
 protected:
  void SetUp() override { toolkit::RequireTools({"zmakebas"}); }
};

void ExpectSameAsZmakebas(const std::string& text, const std::string& what) {
  const std::string dir = kit::ScratchDir();
  kit::WriteText(dir + "/prog.txt", text);
  const toolkit::ToolRun z = toolkit::Tool(dir, "zmakebas -r -o prog.bin prog.txt");
  // Only the first programLength bytes are compared, since zmakebas -r writes the program alone
  // while the tokeniser also appends any dumped variables.
  ASSERT_EQ(z.status, 0) << what << "\n" << z.out;
  const Tokenised t = Tokenise(text);
  ASSERT_TRUE(t.ok) << what << ": " << t.error;
  EXPECT_EQ(Bytes(t.basic.bytes.begin(), t.basic.bytes.begin() + static_cast<long>(t.basic.programLength)),
            kit::ReadBytes(dir + "/prog.bin"))
      << what << "\n" << text;
}

TEST_F(TokeniseZmakebas, TrickyTexts) {
  for (const TextCase& c : TrickyTexts()) ExpectSameAsZmakebas("10 " + c.text + "\n", c.what);
}

TEST_F(TokeniseZmakebas, CatsListings) {
  for (const ListCase& c : ExpressibleCases()) {
    const kit::Run r = cpkit::OnDisk(DiskWith(c.program, {}, kAutostart), "cat", {});
    // cat's output goes to zmakebas as it stands, heading and all, so its # lines must not change
    // the program zmakebas makes.
    ExpectSameAsZmakebas(r.out, c.what);
  }
}

// Random texts of zmakebas' language: keywords in any case and spacing,
// numbers of every kind, strings, escapes, REMs, continued lines. Where
// zmakebas refuses a text the tokeniser refuses it too.
TEST_F(TokeniseZmakebas, RandomTexts) {
  // Pieces cover keyword spellings and spacings, number forms, escapes, strings and a
  // continuation; each is followed by a blank one time in three.
  const char* const pieces[] = {
      "print", "PRINT", "Print", "go to", "goto", "go  to", "gosub", "go sub", "def fn", "deffn", "open #", "open#",
      "close #", "rem", "REM", "bin", "val$", "val", "inkey$", "pi", "rnd", "at", "attr", "tab", "to", "step",
      "then", "if", "let", "for", "next", "in", "int", "ink", "input", "or", "and", "not", "<>", "<=", ">=", "<",
      ">", "=", "line", "code", "chr$", "str$", "usr", "data", "randomise", "spectrum", "play", "fn", "screen$",
      "ln", "cat", "format", "cls", "copy", "a", "b", "x", "e", "E", "1", "0", "2", ".", "12", ".5", "1.5e3", "1e",
      "1e+", "1e-3", "0x1f", "0x", "0b1", "1.2.3", "..5", "65535", "65536", "1e10", "0.1", " ", "  ", "\t", ":",
      ";", ",", "(", ")", "$", "#", "\"", "\"abc\"", "\"a b\"", "\\a", "\\U", "\\*", "\\@", "\\\\",
      "\\{0x41}", "\\{65}", "\\{010}", "\\{0x0E}", "\\{0xF5}", "\\:'", "\\ .", "\\..", "\\q",
      "\\{5x}", "\\{}", "+", "-", "*", "'", "`", "bin 101", "bin 102", "bin 0x1f", "bin .1", "bin 2", "ab12",
      "a12", "@", "<>=", "GoTo", "Go To", "dEf Fn", "\\oR", "remx", "\\\n"};
  std::mt19937 rng(kSeed);
  for (int i = 0; i < kRandomTexts; ++i) {
    std::string text;
    // Numbers grow by 1 to 50 before each line, so they always rise and stay below 210.
    unsigned number = rng() % 10;
    for (unsigned lines = 1 + rng() % 4; lines > 0; --lines) {
      number += 1 + rng() % 50;
      text += std::to_string(number) + " ";
      for (unsigned n = rng() % 9; n > 0; --n)
        text += std::string(pieces[rng() % std::size(pieces)]) + (rng() % 3 ? "" : " ");
      // A line ends with a blank: zmakebas reads an even run of backslashes
      // that ends a line in a way of its own (not as \\ and a continuation).
      text += " \n";
    }
    const std::string dir = kit::ScratchDir();
    kit::WriteText(dir + "/prog.txt", text);
    // zmakebas runs for ever on a number beyond the range (1e400).
    const toolkit::ToolRun z = toolkit::Tool(dir, "timeout 5 zmakebas -r -o prog.bin prog.txt");
    if (z.status == kTimedOut) continue;
    const Tokenised t = Tokenise(text);
    // The tokeniser must refuse exactly the texts that zmakebas rejects, and where both accept,
    // the program bytes must match.
    ASSERT_EQ(t.ok, z.status == 0) << text << "\n" << z.out << t.error;
    if (!t.ok) continue;
    ASSERT_EQ(Bytes(t.basic.bytes.begin(), t.basic.bytes.begin() + static_cast<long>(t.basic.programLength)),
              kit::ReadBytes(dir + "/prog.bin"))
        << text;
  }
}

TEST_F(TokeniseZmakebas, AProgramWrittenForZmakebas) {
  // The program of cat's round-trip test with a leading comment, compared with zmakebas directly.
  ExpectSameAsZmakebas(
      "# comment\n"
      "10 REM round trip\n"
      "20 DIM a$(3,8): LET n=0: DEF FN s(x)=x*x\n"
      "30 FOR i=1 TO 3: READ a$(i): NEXT i\n"
      "40 IF INKEY$=\"\" THEN GO SUB 100: GO TO 40\n"
      "50 PRINT AT 2,3; INK 4;\"\\:'\\a\";CHR$ 65;FN s(4);SCREEN$ (1,1);ATTR (2,2)\n"
      "60 DATA \"one\",\"two\",\"three\": RESTORE: RANDOMIZE USR 15619: STOP\n"
      "100 LET n=n+1: PRINT n;\" \";n*.25;\" \";1E10;\" \";BIN 1111: RETURN\n"
      "9999 CLEAR 32767: LOAD \"\"CODE: POKE 23606,0: BEEP .5,-3\n",
      "a program");
}

}  // namespace
