// The copy driver of cp.
#pragma once
#include <array>
#include <cstdint>

namespace extract {

constexpr std::size_t kOutBufSize = 16384;
extern std::array<char, kOutBufSize> OutBuf;  // stream buffer of the host file

void MakeCopy();
// 0 copied, -1 skipped (nothing written), 1 written incompletely.
int CopyFile(uint8_t Dirp);
uint16_t FastTrk(uint8_t Lp, uint16_t Base);
// Closes a host file left open by an abandoned copy.
void CloseHostFile();

}  // namespace extract
