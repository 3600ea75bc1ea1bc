// The rules every new form shares, called directly on the file in hand: the
// exact length and when every allocated byte is kept instead, reading whole,
// the autostart line, host names, and creating host files without ever
// replacing one.
#include "export/rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "disk_builder.h"
#include "export/files.h"
#include "run_vemo.h"

namespace {

using exports::File;

// The sector size used to turn sector counts into allocated and read byte counts.
constexpr int kSectorSize = 256;
constexpr uint16_t kNone = exports::kNoAutostart;

// Puts a catalogue entry into the file in hand as if it had been read whole.
void Hold(const std::string& name, uint8_t type, uint16_t w9, uint16_t w11, uint8_t sectors) {
  // Encodes the entry as the disk builder would and copies it over the global File. That state is
  // shared, so each test calls Hold first to reset the name, shown name, counts, damage flag and
  // status.
  const kit::Entry e{name, type, w9, w11, sectors, 0, 1};
  const auto raw = kit::EncodeEntry(e);
  std::memcpy(File.entry.data(), raw.data(), raw.size());
  File.name.fill(0);
  std::string shown = name;
  // A leading byte 1 is shown as '&', as the host name "&ldcode.C" below expects.
  if (!shown.empty() && static_cast<uint8_t>(shown[0]) == 1) shown[0] = '&';
  std::memcpy(File.name.data(), shown.c_str(), shown.size());
  // ShownName builds the shown name from the raw entry; the first character is then overwritten so
  // a leading byte 1 also shows as '&'.
  catalogue::ShownName(File.entry.data(), File.shown.data());
  if (!shown.empty()) File.shown[0] = shown[0];
  File.allocated = File.read = static_cast<std::size_t>(sectors) * kSectorSize;
  File.damaged = false;
  diag::CommandStatus = 0;
  // At info level the "(INFO )" lines that the target tests compare against are printed.
  config::O_DbgLvl = diag::kInfo;
}

struct LengthCase {
  const char* what;
  uint8_t type;
  uint16_t w9, w11;
  uint8_t sectors;
  std::size_t length;
  bool kept;  // every allocated byte kept, with a warning
};

class ExactLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ExactLengthTest, CatalogueLengthOrEveryAllocatedByte) {
  const LengthCase& c = GetParam();
  Hold("file", c.type, c.w9, c.w11, c.sectors);
  testing::internal::CaptureStderr();
  // Whenever a case has kept true, ExactLength must warn and return every allocated byte;
  // otherwise it must say nothing.
  EXPECT_EQ(exports::ExactLength("MakeX"), c.length);
  const std::string err = testing::internal::GetCapturedStderr();
  std::string want;
  if (c.kept) {
    // BASIC takes its length from w9 and every other type from w11, as the basic case shows: 1000
    // and 800 give 1000.
    const unsigned length = c.type == 'B' ? c.w9 : c.w11;
    want = "(WARN ) MakeX: BetaDisk file '" + std::string(File.shown.data()) + "' is " + std::to_string(length) +
           " bytes long in " + std::to_string(c.sectors) + " sectors; all " + std::to_string(c.length) +
           " bytes kept\n";
  }
  EXPECT_EQ(err, want);
}

// Traced cases. 1435 bytes need 6 sectors, so the length is exact. 252 + 4 trailer bytes fill one
// sector; 253 + 4 spill into the second. 254 in one sector cuts the trailer but still gives 254.
// 1000 in 10 sectors keeps 2560. 3000 in 2 keeps 512. Length 0 in 255 sectors keeps 255 × 256 =
// 65280.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExactLengthTest,
    ::testing::Values(LengthCase{"code", 'C', 32768, 1435, 6, 1435, false},
                      LengthCase{"screen", 'C', 16384, 6912, 27, 6912, false},
                      LengthCase{"empty", 'C', 0, 0, 0, 0, false},
                      LengthCase{"array", 'D', 40000, 53, 1, 53, false},
                      LengthCase{"threeLetters", 't', 0x7478, 300, 2, 300, false},
                      LengthCase{"basic", 'B', 1000, 800, 4, 1000, false},
                      LengthCase{"basicTrailerNextSector", 'B', 253, 253, 2, 253, false},
                      LengthCase{"basicTrailerFits", 'B', 252, 252, 1, 252, false},
                      LengthCase{"basicTrailerCut", 'B', 254, 254, 1, 254, false},
                      LengthCase{"multiPartLengthZero", 'C', 0, 0, 255, 65280, true},
                      LengthCase{"sectorsBeyondLength", 'C', 32768, 1000, 10, 2560, true},
                      LengthCase{"longerThanSectors", 'C', 32768, 3000, 2, 512, true},
                      LengthCase{"loaderWithCodeBehind", 'B', 100, 100, 5, 1280, true},
                      LengthCase{"basicLongerThanSectors", 'B', 600, 600, 2, 512, true}),
    [](const testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.what); });

TEST(ReadWholeTest, MissingBytesBecomeZerosAndRaiseTheStatus) {
  Hold("cut", 'C', 32768, 1024, 4);
  // Marks all four sectors 0xEE so it shows which bytes ReadWhole clears: with 512 read, byte 511
  // keeps 0xEE and bytes 512 to 1023 become 0.
  std::memset(File.data.data(), 0xEE, 4 * kSectorSize);
  File.read = 2 * kSectorSize;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(exports::ReadWhole("MakeX"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "(ERROR) MakeX: BetaDisk file 'cut.C' not read completely; 512 of its 1024 bytes written as zeros\n");
  EXPECT_EQ(diag::CommandStatus, diag::kStatusIncomplete);
  EXPECT_EQ(File.data[2 * kSectorSize - 1], 0xEE);
  for (std::size_t i = 2 * kSectorSize; i < 4 * kSectorSize; ++i) ASSERT_EQ(File.data[i], 0) << i;
}

TEST(ReadWholeTest, DamagedSectorsAreReportedAndKept) {
  Hold("bad", 'C', 32768, 256, 1);
  File.data[0] = 0x42;
  // With damaged sectors, the bytes are kept as read and only the message and status change.
  File.damaged = true;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(exports::ReadWhole("MakeX"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "(ERROR) MakeX: BetaDisk file 'bad.C' has damaged sectors; written as read\n");
  EXPECT_EQ(diag::CommandStatus, diag::kStatusIncomplete);
  EXPECT_EQ(File.data[0], 0x42);
}

TEST(ReadWholeTest, WholeFileSaysNothing) {
  Hold("good", 'C', 32768, 256, 1);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(exports::ReadWhole("MakeX"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(diag::CommandStatus, 0);
}

struct AutostartCase {
  const char* what;
  uint8_t type;
  std::vector<uint8_t> trailer;  // the bytes behind a 20-byte program
  std::size_t read;              // bytes read of the one sector
  uint16_t line;
};

TEST(AutostartLineTest, FromTheTrailerOnly) {
  constexpr uint16_t kProgram = 20;
  const std::vector<AutostartCase> cases = {
      {"line 10", 'B', {0x80, 0xAA, 10, 0}, kSectorSize, 10},
      {"line 0", 'B', {0x80, 0xAA, 0, 0}, kSectorSize, 0},
      {"line 9999", 'B', {0x80, 0xAA, 0x0F, 0x27}, kSectorSize, 9999},
      {"no autostart", 'B', {0x80, 0xAA, 0x00, 0x80}, kSectorSize, kNone},
      {"no marker", 'B', {0x00, 0x00, 10, 0}, kSectorSize, kNone},
      {"trailer not read", 'B', {0x80, 0xAA, 10, 0}, kProgram + 3, kNone},
      {"not BASIC", 'C', {0x80, 0xAA, 10, 0}, kSectorSize, kNone},
  };
  for (const auto& c : cases) {
    Hold("prog", c.type, kProgram, kProgram, 1);
    std::memcpy(File.data.data() + kProgram, c.trailer.data(), c.trailer.size());
    File.read = c.read;
    EXPECT_EQ(exports::AutostartLine(), c.line) << c.what;
  }
}

TEST(HostNameTest, NameExtMadeSafe) {
  struct NameCase {
    std::string name;
    uint8_t type;
    uint16_t w9;
    const char* host;
    const char* hobeta;
  };
  const std::vector<NameCase> cases = {
      {"prog", 'B', 100, "prog.B", "prog.$B"},
      {"Hello W", 'C', 32768, "Hello W.C", "Hello W.$C"},
      {"PlayHelp", 't', 0x7478, "PlayHelp.txt", "PlayHelp.$t"},
      {"memo", 'm', 0x8000, "memo.m", "memo.$m"},
      {"a/b\\c:d", 'C', 0, "a_b_c_d.C", "a_b_c_d.$C"},
      {"*?\"<>|", 'C', 0, "______.C", "______.$C"},
      {"x\x7F\xA0y", 'C', 0, "x__y.C", "x__y.$C"},
      {"\x01ldcode", 'C', 0, "&ldcode.C", "&ldcode.$C"},
      {"        ", 'C', 0, "noname.C", "noname.$C"},
      {"odd", '/', 0x2F2F, "odd.___", "odd.$_"},
      {"ctl", 0x07, 0, "ctl._", "ctl.$_"},
  };
  for (const auto& c : cases) {
    Hold(c.name, c.type, c.w9, 0, 1);
    // Hold copied the eight blanks into File.name; clearing it makes the empty name fall back to
    // "noname".
    if (c.name == "        ") File.name.fill(0);
    std::array<char, exports::kHostNameSize> out{};
    exports::HostName(out.data());
    EXPECT_STREQ(out.data(), c.host) << c.name;
    exports::HobetaName(out.data());
    EXPECT_STREQ(out.data(), c.hobeta) << c.name;
  }
}

class TargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kit::ScratchDir();
    const std::string withSep = dir_ + "/";
    // TgtDir is a fixed global buffer; the test needs its path and separator to fit before strcpy.
    ASSERT_LT(withSep.size(), config::kTgtDirSize);
    std::strcpy(config::TgtDir.data(), withSep.c_str());
    Hold("prog", 'B', 100, 100, 1);
  }
  // TgtDir is global, so clearing it keeps later tests from writing into this scratch directory.
  void TearDown() override { config::TgtDir.fill(0); }

  // Opens and closes one target; returns the messages.
  std::string WriteOne(const char* base, const std::string& content) {
    testing::internal::CaptureStderr();
    // The name part is what stands before the last '.': the extension keeps the type.
    const char* dot = std::strrchr(base, '.');
    const std::size_t nameLen = dot ? static_cast<std::size_t>(dot - base) : std::strlen(base);
    // If OpenTarget fails it reports the error itself and returns null, so nothing is written or
    // closed.
    std::FILE* f = exports::OpenTarget(base, nameLen, "MakeX");
    if (f) {
      exports::WriteTarget(f, reinterpret_cast<const uint8_t*>(content.data()), content.size(), "MakeX");
      exports::CloseTarget(f, File.shown.data(), "MakeX");
    }
    return testing::internal::GetCapturedStderr();
  }

  std::string dir_;
};

TEST_F(TargetTest, TakenNamesGetADigitThenAUniqueName) {
  EXPECT_EQ(WriteOne("prog.$B", "first"), "(INFO ) MakeX: BetaDisk file 'prog.B' written to '" + dir_ + "/prog.$B'\n");
  // The digit replaces the last character of the name part; the extension,
  // which tells the type, stays (it used to replace the type letter: prog.$0).
  EXPECT_EQ(WriteOne("prog.$B", "second"), "(INFO ) MakeX: BetaDisk file 'prog.B' written to '" + dir_ + "/pro0.$B'\n");
  for (char d = '1'; d <= '9'; ++d) kit::WriteText(dir_ + "/pro" + d + ".$B", std::string(1, d));
  const std::string err = WriteOne("prog.$B", "third");
  const std::string prefix = "(INFO ) MakeX: BetaDisk file 'prog.B' written to '" + dir_ + "/vemo";
  ASSERT_EQ(err.substr(0, prefix.size()), prefix) << err;
  // Skipping back over "vemo" in the prefix, the next ten characters are the new file's name in
  // the scratch directory.
  const std::string temp = err.substr(prefix.size() - 4, 10);
  EXPECT_EQ(kit::ReadText(dir_ + "/" + temp), "third");
  // Nothing that existed was touched.
  EXPECT_EQ(kit::ReadText(dir_ + "/prog.$B"), "first");
  EXPECT_EQ(kit::ReadText(dir_ + "/pro0.$B"), "second");
  for (char d = '1'; d <= '9'; ++d) EXPECT_EQ(kit::ReadText(dir_ + "/pro" + d + ".$B"), std::string(1, d));
  // prog, pro0, pro1 to pro9 and the vemo file make 12.
  EXPECT_EQ(kit::ListDir(dir_).size(), 12u);
  EXPECT_EQ(diag::CommandStatus, 0);
}

TEST_F(TargetTest, UncreatableFileIsAnErrorWithTheStatus) {
  // The subdirectory does not exist, so the file cannot be created; the path in the message is
  // TgtDir plus the base name.
  const std::string err = WriteOne("missing/prog.$B", "x");
  EXPECT_EQ(err, "(ERROR) MakeX: Unable to open file '" + dir_ + "/missing/prog.$B'\n");
  EXPECT_EQ(diag::CommandStatus, diag::kStatusIncomplete);
}

TEST_F(TargetTest, FailedWriteIsNeverReportedWritten) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full here";
  // WriteTarget and CloseTarget name the file held in Target, so it must name /dev/full for the
  // message.
  std::strcpy(exports::Target.data(), "/dev/full");
  const std::vector<uint8_t> bytes(2 * kSectorSize, 0x55);
  testing::internal::CaptureStderr();
  // /dev/full opens but rejects every write. 512 bytes may stay in the stdio buffer, so the
  // failure may only surface at close; CloseTarget must return false either way.
  exports::WriteTarget(full, bytes.data(), bytes.size(), "MakeX");
  EXPECT_FALSE(exports::CloseTarget(full, "prog.B", "MakeX"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "(ERROR) MakeX: Unknown error writing data to file '/dev/full'\n");
  EXPECT_EQ(diag::CommandStatus, diag::kStatusIncomplete);
}

}  // namespace
