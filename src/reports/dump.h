// od: one logical track in hexadecimal or ASCII.
#pragma once
#include <cstdint>

namespace reports {

void MakeDump(uint8_t DmpTrk);
void DumpSect(uint8_t NoTrk, uint8_t NoSc);
void DumpHex(uint8_t Offset);
void DumpAscii(uint8_t OffSet);

}  // namespace reports
