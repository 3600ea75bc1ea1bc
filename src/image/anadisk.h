// AnaDisk sector headers, interleave sequences and the one dump reader.
#pragma once
#include <array>
#include <cstdint>

#include "image/geometry.h"

namespace image {

constexpr int kInterleaves = 8;
constexpr int kSeqLen = kSectorsPerTrack + 1;  // sixteen sector numbers and a 0
using InterleaveTable = std::array<std::array<uint8_t, kSeqLen>, kInterleaves>;
extern const InterleaveTable FscSeq;  // sector order for interleave 1:1 .. 8:1

extern std::array<uint8_t, kAnaTrackBytes> InpBuf;  // stream buffer of the dump file

void FillBuf(uint8_t* buf, int No);
const uint8_t* CheckHeader(const InterleaveTable& SecTable, const uint8_t* BufP, int8_t BufN,
                           uint8_t LogTk);
const uint8_t* GetILeave(const InterleaveTable& Table, uint8_t SecHd, const uint8_t* OrgP,
                         int8_t Seq);

}  // namespace image
