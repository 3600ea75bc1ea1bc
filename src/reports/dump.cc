/*
 * Prints one logical track sector by sector for od, in hex or, when config::_ASC_ is set, as
 * printable characters. MakeDump checks the track number against the disk size and lets SeekTrk
 * bring the track into image::TrkBuf. Only then does it call DumpSect for each sector. The dump
 * routines read TrkBuf at the sector's offset and load nothing themselves.
 */
#include "reports/dump.h"

#include <array>
#include <cstdio>

#include "config/settings.h"
#include "diag/messages.h"
#include "image/geometry.h"
#include "image/track.h"

namespace reports {
namespace {

using diag::EStat;
using diag::kFatal;

constexpr int kHexRow = 16;
constexpr int kHexGroup = 4;
constexpr std::size_t kHexLineSize = 80;  // "nnn (XXh)" then sixteen bytes in four groups
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr int kAsciiRow = 64;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7E;

}  // namespace

void MakeDump(uint8_t DmpTrk) {
  diag::Trace("MakeDump", "(unsigned char)DmpTrk=%u\n", DmpTrk);
  // This is the last logical track across both sides: 80 tracks with DSd 1 give 159, so 160 is
  // refused.
  uint8_t MaxTrk = static_cast<uint8_t>(image::Tracks * (image::DSd + 1) - 1);
  if (DmpTrk > MaxTrk) diag::Say(kFatal, 13, EStat[kFatal], "MakeDump", DmpTrk, MaxTrk + 1u);
  // SeekTrk returns without reading when the track is already current, relying on TrkBuf still
  // holding it.
  if (image::SeekTrk(DmpTrk) != 0) diag::Say(kFatal, 21, EStat[kFatal], "MakeDump", "Disk", DmpTrk, image::BetaDump);
  for (uint8_t sc = 0; sc < image::kSectorsPerTrack; ++sc) DumpSect(DmpTrk, sc);
}

void DumpSect(uint8_t NoTrk, uint8_t NoSc) {
  diag::Trace("DumpSect", "(unsigned char)NoTrk=%u (unsigned char)NoSc=%u\n", NoTrk, NoSc);
  std::printf("\nTrack %u (%02Xh), sector %u (%02Xh)\n\n", NoTrk, NoTrk, NoSc, NoSc);
  if (config::_ASC_) DumpAscii(NoSc);
  else DumpHex(NoSc);
}

void DumpHex(uint8_t Offset) {
  diag::Trace("DumpHex", "(unsigned char)Offset=%u\n", Offset);
  const uint8_t* s = image::TrkBuf.data() + Offset * image::kSectorSize;
  for (int r = 0; r < image::kSectorSize; r += kHexRow) {
    // Built by hand: one printf with sixteen conversions per row dominated od.
    std::array<char, kHexLineSize> line{};
    // The 12 header characters, 48 for sixteen " xx" bytes, 6 for three " -" group marks and the
    // newline make 67, under 80.
    int n = std::snprintf(line.data(), line.size(), "%3u (%02Xh)    ", r, r);
    for (int i = 0; i < kHexRow; ++i) {
      if (i > 0 && i % kHexGroup == 0) {
        line[n++] = ' ';
        line[n++] = '-';
      }
      line[n++] = ' ';
      line[n++] = kHexDigits[s[r + i] >> 4];
      line[n++] = kHexDigits[s[r + i] & 0xF];
    }
    line[n++] = '\n';
    std::fwrite(line.data(), 1, static_cast<std::size_t>(n), stdout);
  }
}

void DumpAscii(uint8_t OffSet) {
  diag::Trace("DumpAscii", "(unsigned char)OffSet=%u\n", OffSet);
  const uint8_t* s = image::TrkBuf.data() + OffSet * image::kSectorSize;
  // line[64] stays zero from the value-initialisation, so each row prints as a 64-character
  // string.
  std::array<char, kAsciiRow + 1> line{};
  for (int r = 0; r < image::kSectorSize; r += kAsciiRow) {
    for (int i = 0; i < kAsciiRow; ++i) {
      uint8_t c = s[r + i];
      line[i] = (c < kFirstPrintable || c > kLastPrintable) ? '.' : static_cast<char>(c);
    }
    std::printf("%3u (%02Xh)     %s\n", r, r, line.data());
  }
}

}  // namespace reports
