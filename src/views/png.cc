// png: every selected screen as a 256x192 picture in the Spectrum's colours.
#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <cstdio>

#include "catalogue/entry.h"
#include "diag/messages.h"
#include "export/files.h"
#include "export/rules.h"
#include "views/views.h"

namespace views {
namespace {

using exports::File;

constexpr int kMsgNoScreen = 78;      // catalogue name, length
constexpr int kMsgNoneSelected = 79;  // what was looked for
constexpr int kMsgPngFailed = 80;     // catalogue name, host name, libpng's reason
constexpr const char* kOperation = "MakePng";
constexpr const char* kSuffix = ".png";

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr std::size_t kBitmapBytes = 6144;
constexpr std::size_t kAttrBytes = 768;
constexpr std::size_t kScreenBytes = kBitmapBytes + kAttrBytes;
constexpr int kColumns = 32;   // character cells across
constexpr int kCellSize = 8;   // pixels a cell is wide and high
// Without attributes the picture is black ink on white paper.
constexpr uint8_t kPlainAttr = 0x38;
constexpr uint8_t kInkMask = 0x07;
constexpr int kPaperShift = 3;
constexpr uint8_t kBright = 0x40;
constexpr int kColours = 8;
constexpr int kPalette = 15;  // black is the same bright or not
constexpr uint8_t kNormal = 0xD7;
constexpr uint8_t kFull = 0xFF;
constexpr int kBitDepth = 4;      // enough for the 15 colours
constexpr int kDeflateLevel = 1;  // zlib's fastest that still packs
constexpr int kReasonSize = 96;

// Palette index of a colour 0..7 (bit 0 blue, 1 red, 2 green), bright or not.
uint8_t Index(int colour, bool bright) {
  return static_cast<uint8_t>(colour == 0 || !bright ? colour : colour + kColours - 1);
}

std::array<png_color, kPalette> Palette() {
  std::array<png_color, kPalette> palette{};
  for (int c = 0; c < kColours; ++c)
    for (bool bright : {false, true}) {
      const uint8_t level = bright ? kFull : kNormal;
      palette[Index(c, bright)] = {static_cast<png_byte>(c & 2 ? level : 0), static_cast<png_byte>(c & 4 ? level : 0),
                                   static_cast<png_byte>(c & 1 ? level : 0)};
    }
  return palette;
}

constexpr int kPixelsPerByte = 2;  // 4-bit indices, the left pixel in the high half
constexpr int kRowBytes = kWidth / kPixelsPerByte;
constexpr int kNibble = 4;
constexpr uint8_t kPairMask = 0x03;  // two bitmap bits: one output byte
constexpr int kPairs = 4;
using Picture = std::array<std::array<png_byte, kRowBytes>, kHeight>;
Picture Pixels;                         // the screen being written, as packed palette indices
std::array<char, kReasonSize> Reason;  // why libpng gave up

// The bitmap keeps the screen in thirds of eight character rows; within a
// third, the first pixel row of every character row comes first, then the
// second, and so on. Flashing cells are shown in their first phase. Rows are
// made packed, two pixels a byte, as libpng writes them: a cell's bitmap byte
// gives four output bytes, each from two of its bits.
void Decode(const uint8_t* screen, bool attributes) {
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = screen + ((y & 0xC0) << 5 | (y & 0x07) << 8 | (y & 0x38) << 2);
    const uint8_t* attrs = screen + kBitmapBytes + (y / kCellSize) * kColumns;
    png_byte* out = Pixels[static_cast<std::size_t>(y)].data();
    for (int column = 0; column < kColumns; ++column) {
      const uint8_t attr = attributes ? attrs[column] : kPlainAttr;
      const bool bright = attr & kBright;
      const uint8_t ink = Index(attr & kInkMask, bright);
      const uint8_t paper = Index((attr >> kPaperShift) & kInkMask, bright);
      // The output byte of each pair of bits: 00, 01, 10, 11.
      const std::array<png_byte, kPairs> pair = {
          static_cast<png_byte>(paper << kNibble | paper), static_cast<png_byte>(paper << kNibble | ink),
          static_cast<png_byte>(ink << kNibble | paper), static_cast<png_byte>(ink << kNibble | ink)};
      const uint8_t bits = row[column];
      for (int k = 0; k < kCellSize / kPixelsPerByte; ++k)
        *out++ = pair[(bits >> (kCellSize - kPixelsPerByte * (k + 1))) & kPairMask];
    }
  }
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  std::snprintf(Reason.data(), Reason.size(), "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  // WriteTarget reports the failure; libpng only has to stop.
  if (!exports::WriteTarget(file, data, length, kOperation)) png_longjmp(png, 1);
}

void OnFlush(png_structp) {}

// Writes Pixels to file; false when libpng or a write failed.
bool Encode(std::FILE* file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  Reason[0] = '\0';
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(Reason.data(), Reason.size(), "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  static const std::array<png_color, kPalette> palette = Palette();
  png_set_write_fn(png, file, OnWrite, OnFlush);
  png_set_IHDR(png, info, kWidth, kHeight, kBitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), kPalette);
  // The fastest settings that give the same pixels: the 15 colours in 4-bit
  // indices, packed here, deflate's quickest level looking for runs alone
  // (a screen's blank and filled areas; matching further back costs most of
  // the time on a busy screen and gains little), and no row filter, which a
  // palette picture gains little from. The indices are always in the
  // palette, so libpng need not check them.
  png_set_compression_level(png, kDeflateLevel);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_check_for_invalid_index(png, 0);
  png_write_info(png, info);
  for (auto& row : Pixels) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

int Screens = 0;  // screens found among the selected files

void WritePng() {
  exports::ReadWhole(kOperation);
  const std::size_t length = exports::ExactLength(kOperation);
  const bool basic = File.entry[catalogue::kEntType] == 'B';
  if (basic || (length != kScreenBytes && length != kBitmapBytes)) {
    diag::Say(diag::kWarn, kMsgNoScreen, diag::EStat[diag::kWarn], kOperation, File.shown.data(),
              static_cast<unsigned>(length));
    return;
  }
  ++Screens;
  Decode(File.data.data(), length == kScreenBytes);
  std::array<char, exports::kHostNameSize> name{};
  const std::size_t nameLen = exports::HostName(name.data());
  std::FILE* file = exports::OpenTarget(name.data(), nameLen, kOperation, kSuffix);
  if (!file) return;
  if (Encode(file)) {
    exports::CloseTarget(file, File.shown.data(), kOperation);
    return;
  }
  if (!Reason[0]) {
    exports::CloseTarget(file, File.shown.data(), kOperation);  // reports the failed write
    return;
  }
  // libpng gave up with every write done: the file is closed without the message that it was written.
  exports::AbandonTarget(file);
  diag::Say(diag::kError, kMsgPngFailed, diag::EStat[diag::kError], kOperation, File.shown.data(),
            exports::Target.data(), Reason.data());
  diag::RaiseStatus(diag::kStatusIncomplete);
}

}  // namespace

void MakePng() {
  diag::Trace(kOperation, "\n");
  Screens = 0;
  const int files = exports::ForEachFile(WritePng);
  if (files == 0) return exports::NothingSelected(nullptr, kOperation);
  if (Screens > 0) return;
  diag::Say(diag::kError, kMsgNoneSelected, diag::EStat[diag::kError], kOperation, "screen");
  diag::RaiseStatus(diag::kStatusIncomplete);
}

}  // namespace views
