// The catalogue scan behind ls and cp.
#pragma once
#include <cstdint>

namespace catalogue {

void MakeDir(int8_t Cmd);
void MakeEntry(const uint8_t* BDirp, int8_t Command);
void CheckLength(const uint8_t* BDndx, uint8_t DirEnt, uint16_t AbSec);

}  // namespace catalogue
