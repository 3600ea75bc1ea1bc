// Geometry of the mounted disk and the mapping of logical tracks.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>

namespace image {

constexpr int kSectorsPerTrack = 16;
constexpr int kSectorSize = 256;
constexpr int kTrackBytes = kSectorsPerTrack * kSectorSize;            // 4096
constexpr int kAnaHeaderSize = 8;
constexpr int kAnaTrackBytes = kSectorsPerTrack * (kAnaHeaderSize + kSectorSize);  // 4224
constexpr int kInfoSector = 8;                                         // logical sector of the info sector
constexpr int kInfoOffset = kInfoSector * kSectorSize;                 // 2048

// ---- Geometry of the mounted disk ------------------------------------------
extern uint8_t Tracks;       // cylinders per side: 40 or 80
extern uint8_t DSd;          // 1 double-sided, 0 single-sided
extern uint16_t TrackSize;   // bytes of one logical track in the dump file
extern uint8_t Ltk;          // logical track held in TrkBuf
extern uint8_t Ftk;          // physical track of the track being read
extern uint8_t Fsd;          // physical side of the track being read
extern std::array<uint8_t, kTrackBytes> TrkBuf;  // one logical track
extern std::FILE* BetaDumpFp;  // the open dump file
extern const char* BetaDump;   // base name of the dump file

uint16_t LogTS_to_AbsSc(uint8_t LogTk, uint8_t LogSc);
uint8_t LogTk_to_FysTk(uint8_t LogTk);
uint8_t LogTk_to_FysSd(uint8_t LogTk);
// Cylinders and sides from a media descriptor (defined for every value).
uint8_t TracksOf(uint8_t descriptor);
uint8_t DoubleSidedOf(uint8_t descriptor);

}  // namespace image
