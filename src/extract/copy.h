// The copy driver of cp.
#pragma once
#include <array>
#include <cstdint>

#include "catalogue/directory.h"

namespace extract {

constexpr std::size_t kOutBufSize = 16384;
extern std::array<char, kOutBufSize> OutBuf;  // stream buffer of the host file

void MakeCopy();
// 0 copied, -1 skipped (nothing written), 1 written incompletely.
int CopyFile(uint8_t Dirp);
uint16_t FastTrk(uint8_t Lp, uint16_t Base);
// Bytes of the data range the driver writes: from the first sector to the end
// of the last data sector less NEG. Zero or less for a damaged entry.
long DataRange(const catalogue::DirEntry& e);
// Closes a host file left open by an abandoned copy.
void CloseHostFile();

}  // namespace extract
