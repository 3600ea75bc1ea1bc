/*
 * Holds the mounted disk's geometry and one-track buffer as globals, and maps logical tracks to
 * physical ones; DSd decides whether logical tracks alternate between the two sides.
 */
#include "image/geometry.h"

#include "diag/messages.h"

namespace image {

// ---- Geometry of the mounted disk ------------------------------------------
uint8_t Tracks = 80;
uint8_t DSd = 1;
uint16_t TrackSize = kAnaTrackBytes;
uint8_t Ltk = 0;
uint8_t Ftk = 0;
uint8_t Fsd = 0;
std::array<uint8_t, kTrackBytes> TrkBuf = {};
std::FILE* BetaDumpFp = nullptr;
const char* BetaDump = "";

namespace {
constexpr uint8_t kLastDoubleSided = 0x17;
constexpr uint8_t kShortTracks = 40;
constexpr uint8_t kLongTracks = 80;
}  // namespace

uint16_t LogTS_to_AbsSc(uint8_t LogTk, uint8_t LogSc) {
  diag::Trace("LogTS_to_AbsSc", "(unsigned char)LogTk=%u (unsigned char)LogSc=%u\n", LogTk, LogSc);
  // Logical track 2, sector 3 gives absolute sector 2*16+3 = 35.
  return static_cast<uint16_t>(LogTk * kSectorsPerTrack + LogSc);
}

uint8_t LogTk_to_FysTk(uint8_t LogTk) {
  diag::Trace("LogTk_to_FysTk", "(unsigned char)LogTk=%u\n", LogTk);
  // Double-sided, logical track 5 becomes cylinder 2, and LogTk_to_FysSd gives side 1.
  return DSd ? static_cast<uint8_t>(LogTk / 2) : LogTk;
}

uint8_t LogTk_to_FysSd(uint8_t LogTk) {
  diag::Trace("LogTk_to_FysSd", "(unsigned char)LogTk=%u\n", LogTk);
  return DSd ? static_cast<uint8_t>(LogTk % 2) : 0;
}

// Odd descriptors mean 40 cylinders, even ones 80.
uint8_t TracksOf(uint8_t descriptor) { return (descriptor & 1) ? kShortTracks : kLongTracks; }

// Descriptors up to 17h count as double-sided.
uint8_t DoubleSidedOf(uint8_t descriptor) { return descriptor <= kLastDoubleSided ? 1 : 0; }

}  // namespace image
