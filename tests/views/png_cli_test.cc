// png end to end: the pictures are decoded with libpng and compared pixel by
// pixel with the screen as this test lays it out (thirds, character rows,
// pixel rows, attributes).
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "extract_helpers.h"
#include "containers.h"
#include "run_vemo.h"
#include "sector_images.h"

namespace {

using cpkit::Cat;
using kit::Bytes;

// Builds screens in memory, stores them as CODE files on scratch disks or reads them from
// sample.trd, runs the png command, and decodes each written PNG with libpng's simplified API.
// Expected lays the same bytes out as the Spectrum screen and Colour maps attribute colours to
// RGB, so ExpectPicture compares every pixel. Other tests check the INFO and WARN lines built by
// Written and NoScreen, renaming instead of overwriting, status 6 on failure, a screen cut short
// by the dump, and identical output from every image kind.
constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kThirds = 3;
constexpr int kRowsPerThird = 8;
constexpr int kPixelRows = 8;
constexpr int kColumns = 32;
// 8 character rows of 8 pixel rows of 32 bytes; three such thirds give kBitmap, 6144, and 24 by 32
// cells give kAttrs, 768.
constexpr int kThirdBytes = 2048;
constexpr int kPixelRowBytes = 256;
constexpr std::size_t kBitmap = 6144;
constexpr std::size_t kAttrs = 768;
// Paper colour 7 sits in bits 3 to 5 and ink colour 0 in bits 0 to 2.
constexpr uint8_t kWhitePaperBlackInk = 0x38;
constexpr uint8_t kNormalLevel = 0xD7;
constexpr uint8_t kBrightLevel = 0xFF;
constexpr std::size_t kSampleScreen = kit::kTrackBytes + kit::kSectorSize;  // track 1, sector 1

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Colour 0..7: bit 0 blue, bit 1 red, bit 2 green.
Rgb Colour(int c, bool bright) {
  const uint8_t level = bright ? kBrightLevel : kNormalLevel;
  return {static_cast<uint8_t>(c & 2 ? level : 0), static_cast<uint8_t>(c & 4 ? level : 0),
          static_cast<uint8_t>(c & 1 ? level : 0)};
}

// The screen as the Spectrum shows it, flashing cells in their first phase.
std::vector<Rgb> Expected(const Bytes& screen) {
  std::vector<Rgb> pixels(kWidth * kHeight);
  // A bitmap-only screen of 6144 bytes gets white paper and black ink in every cell.
  const bool attributes = screen.size() > kBitmap;
  for (int third = 0; third < kThirds; ++third)
    for (int charRow = 0; charRow < kRowsPerThird; ++charRow)
      for (int pixelRow = 0; pixelRow < kPixelRows; ++pixelRow)
        for (int col = 0; col < kColumns; ++col) {
          // The byte address interleaves rows: third * 2048 + pixelRow * 256 + charRow * 32 + col.
          // For example, pixel row 1 of character row 0 in the top third is byte 256, not 32,
          // although on screen it is y = 1.
          const uint8_t bits = screen[third * kThirdBytes + pixelRow * kPixelRowBytes + charRow * kColumns + col];
          const uint8_t attr =
              attributes ? screen[kBitmap + (third * kRowsPerThird + charRow) * kColumns + col] : kWhitePaperBlackInk;
          const int y = third * kRowsPerThird * kPixelRows + charRow * kPixelRows + pixelRow;
          for (int bit = 0; bit < 8; ++bit) {
            const bool ink = bits & (0x80 >> bit);
            // Bit 7 is the leftmost pixel. Set bits take ink from attribute bits 0 to 2, clear
            // bits take paper from bits 3 to 5, and bit 6 brightens both; bit 7 of the attribute
            // is not read.
            pixels[y * kWidth + col * 8 + bit] = Colour(ink ? attr & 7 : (attr >> 3) & 7, attr & 0x40);
          }
        }
  return pixels;
}

std::vector<Rgb> Decoded(const std::string& path) {
  // On any read failure a test failure is recorded and an empty vector is returned, which
  // ExpectPicture's size check then stops on. A wrong size is reported, but decoding continues.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return {};
  }
  EXPECT_EQ(image.width, static_cast<png_uint_32>(kWidth)) << path;
  EXPECT_EQ(image.height, static_cast<png_uint_32>(kHeight)) << path;
  // Asks libpng for packed 8-bit RGB whatever the file's own format; PNG_IMAGE_SIZE then gives
  // width times height times 3, and stride 0 means rows packed back to back.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> raw(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, raw.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << image.message;
    return {};
  }
  std::vector<Rgb> pixels;
  // Groups the row-major bytes in threes; the i + 2 bound skips any trailing partial triple.
  for (std::size_t i = 0; i + 2 < raw.size(); i += 3) pixels.push_back({raw[i], raw[i + 1], raw[i + 2]});
  return pixels;
}

void ExpectPicture(const std::string& path, const Bytes& screen) {
  const std::vector<Rgb> got = Decoded(path);
  const std::vector<Rgb> want = Expected(screen);
  // Stops on a size mismatch. Otherwise every wrong pixel is counted, only the first five are
  // named, and the total fails once.
  ASSERT_EQ(got.size(), want.size()) << path;
  int wrong = 0;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (!(got[i] == want[i]) && ++wrong <= 5)
      ADD_FAILURE() << path << ": pixel x=" << i % kWidth << " y=" << i / kWidth;
  EXPECT_EQ(wrong, 0) << path;
}

// Every attribute value three times, a bitmap with no two rows alike.
Bytes Screen(uint8_t seed) {
  Bytes attrs;
  // Attribute i is (i * 7 + seed) mod 256. Because 7 is odd, the 256 values of i's low byte give
  // 256 different attributes, so 768 cells cover each three times.
  for (std::size_t i = 0; i < kAttrs; ++i) attrs.push_back(static_cast<uint8_t>(i * 7 + seed));
  return Cat({kit::Pattern(kBitmap, seed), attrs});
}

std::string Written(const std::string& name, const std::string& host) {
  return "(INFO ) MakePng: BetaDisk file '" + name + "' written to '" + host + "'\n";
}

std::string NoScreen(const std::string& name, std::size_t length) {
  return "(WARN ) MakePng: BetaDisk file '" + name + "' is no screen (" + std::to_string(length) +
         " bytes); skipped\n";
}

TEST(PngScreens, EveryPixelAsTheScreenLaysItOut) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk();
  const Bytes colour = Screen(3);
  const Bytes mono = kit::Pattern(kBitmap, 9);
  // The 100-byte program and the 6913-byte CODE file are refused as no screen, while the 6912-byte
  // screen and the 6144-byte bitmap are written. Messages follow catalogue order, and only those
  // two PNGs appear in out; skips leave the status at 0.
  kit::AddBasic(d, "prog", kit::Pattern(100), 100, 10);
  kit::AddCode(d, "pic", 16384, colour);
  kit::AddCode(d, "mono", 16384, mono);
  kit::AddCode(d, "big", 16384, kit::Pattern(kBitmap + kAttrs + 1));
  cpkit::PutDisk(dir, d);
  cpkit::MakeSubdir(dir, "out");
  kit::Run r = cpkit::OnDisk(dir, "png", {"out"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, NoScreen("prog.B", 100) + Written("pic.C", "out/pic.C.png") + Written("mono.C", "out/mono.C.png") +
                       NoScreen("big.C", kBitmap + kAttrs + 1));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(kit::ListDir(dir + "/out"), (std::vector<std::string>{"mono.C.png", "pic.C.png"}));
  ExpectPicture(dir + "/out/pic.C.png", colour);
  ExpectPicture(dir + "/out/mono.C.png", mono);
}

TEST(PngScreens, NeverOverwritesAFile) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk();
  const Bytes screen = Screen(5);
  kit::AddCode(d, "pic", 16384, screen);
  cpkit::PutDisk(dir, d);
  const std::string out = cpkit::MakeSubdir(dir, "out");
  // A file already named pic.C.png must survive; the first run writes pi0.C.png, the second
  // pi1.C.png, both of the full screen.
  kit::WriteText(out + "/pic.C.png", "mine");
  kit::Run r = cpkit::OnDisk(dir, "png", {"pic", "out"});
  // The digit replaces the last letter of the name, not the type (once pic.0.png).
  EXPECT_EQ(r.err, Written("pic.C", "out/pi0.C.png"));
  EXPECT_EQ(r.status, 0);
  r = cpkit::OnDisk(dir, "png", {"pic", "out"});
  EXPECT_EQ(r.err, Written("pic.C", "out/pi1.C.png"));
  EXPECT_EQ(kit::ReadText(out + "/pic.C.png"), "mine");
  ExpectPicture(out + "/pi0.C.png", screen);
  ExpectPicture(out + "/pi1.C.png", screen);
}

TEST(PngScreens, FailsWhenNoScreenIsSelected) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk();
  kit::AddCode(d, "code", 32768, kit::Pattern(10));
  cpkit::PutDisk(dir, d);
  cpkit::MakeSubdir(dir, "out");
  struct Case {
    const char* pattern;
    std::string err;
  } cases[] = {{"code", NoScreen("code.C", 10) + "(ERROR) MakePng: No screen selected\n"},
               // The message names what matched nothing (issue 17; it said "No BetaDisk file selected").
               {"none", "(ERROR) MakePng: No BetaDisk file matches 'none'\n"}};
  // Both cases exit with 6 and write nothing. A selected file that is no screen gets its warning
  // before the error; a pattern that matches nothing gets only the error.
  for (const Case& c : cases) {
    kit::Run r = cpkit::OnDisk(dir, "png", {c.pattern, "out"});
    EXPECT_EQ(r.err, c.err) << c.pattern;
    EXPECT_EQ(r.status, 6) << c.pattern;
    EXPECT_TRUE(kit::ListDir(dir + "/out").empty()) << c.pattern;
  }
}

// A screen that runs past the end of the dump: what was read is drawn, the
// rest as zero bytes, and the exit status says the file was not whole.
TEST(PngScreens, ScreenCutShortByTheDump) {
  std::string dir = kit::ScratchDir();
  kit::Disk d = kit::NewDisk();
  Bytes screen = Screen(1);
  kit::AddCode(d, "pic", 16384, screen);
  // Written this way, the dump holds only kTrackBytes of the screen, which begins at the first
  // data track. The rest, 6912 minus that, is drawn as zeros.
  cpkit::PutDisk(dir, d, 2);
  cpkit::MakeSubdir(dir, "out");
  kit::Run r = cpkit::OnDisk(dir, "png", {"out"});
  const std::size_t read = kit::kTrackBytes;
  EXPECT_EQ(r.err, "(ERROR) MakePng: BetaDisk file 'pic.C' not read completely; " +
                       std::to_string(screen.size() - read) + " of its 6912 bytes written as zeros\n" +
                       Written("pic.C", "out/pic.C.png"));
  EXPECT_EQ(r.status, 6);
  // The expected screen is zeroed from the same point, so the comparison checks both the part read
  // and the zero fill.
  std::fill(screen.begin() + static_cast<long>(read), screen.end(), 0);
  ExpectPicture(dir + "/out/pic.C.png", screen);
}

TEST(PngScreens, SampleScreen) {
  const std::string bin = std::filesystem::path(kit::BinaryPath()).parent_path().string();
  const Bytes disk = kit::ReadBytes(bin + "/sample.trd");
  const std::string dir = kit::ScratchDir();
  // The sample is copied so that out can be made beside it. The expected screen is the 6912 bytes
  // at track 1, sector 1 of the image.
  kit::WriteFile(dir + "/sample.trd", disk);
  cpkit::MakeSubdir(dir, "out");
  kit::RunOptions opt;
  opt.cwd = dir;
  kit::Run r = kit::RunVemo({"png", "-M0", "-Fsample.trd", "screen", "out"}, opt);
  EXPECT_EQ(r.err, Written("screen.C", "out/screen.C.png"));
  EXPECT_EQ(r.status, 0);
  ExpectPicture(dir + "/out/screen.C.png", cpkit::Slice(disk, kSampleScreen, kBitmap + kAttrs));
}

// The same disk in every kind of image VEMO mounts gives the same listing
// and the same picture.
TEST(ViewsImages, EveryImageKindGivesTheSameViews) {
  kit::Disk d = kit::NewDisk();
  const Bytes screen = Screen(7);
  kit::AddBasic(d, "prog", Cat({{0, 10, 2, 0, 0xF5, 0x0D}}), 6, 10);
  kit::AddCode(d, "pic", 16384, screen);
  // The same disk is turned into seven image kinds. Only the raw .trd needs -M0, and the stored
  // form feeds the sector-based kinds.
  const kit::StoredDisk stored = kit::StoreDisk(d, 2);
  struct Image {
    const char* file;
    Bytes bytes;
    std::vector<std::string> mode;
  } images[] = {
      {"disk.trd", kit::RawDump(d), {"-M0"}}, {"disk.ana", kit::AnaDump(d), {}},
      {"disk.scl", kit::Scl(d), {}},          {"disk.udi", kit::Udi(stored, true), {}},
      {"disk.td0", kit::Td0(stored, true), {}}, {"disk.fdi", kit::Fdi(stored), {}},
      {"disk.dsk", kit::Dsk(stored, true), {}},
  };
  for (const Image& image : images) {
    // SCOPED_TRACE names the image file in every failure inside this loop.
    SCOPED_TRACE(image.file);
    const std::string dir = kit::ScratchDir();
    kit::WriteFile(dir + "/" + image.file, image.bytes);
    const std::string out = cpkit::MakeSubdir(dir, "out");
    kit::RunOptions opt;
    opt.cwd = dir;
    // Shared arguments come first, then each command's own: cat selects prog, png selects pic and
    // writes into out.
    std::vector<std::string> args = image.mode;
    args.push_back(std::string("-F") + image.file);
    std::vector<std::string> cat = {"cat"}, png = {"png"};
    cat.insert(cat.end(), args.begin(), args.end());
    png.insert(png.end(), args.begin(), args.end());
    cat.push_back("prog");
    png.insert(png.end(), {"pic", "out"});
    kit::Run r = kit::RunVemo(cat, opt);
    EXPECT_EQ(r.out, "# prog.B: BASIC, 6 bytes of program, 0 of variables, runs from line 10\n10 PRINT\n");
    EXPECT_EQ(r.status, 0) << r.err;
    r = kit::RunVemo(png, opt);
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectPicture(out + "/pic.C.png", screen);
  }
}

}  // namespace
