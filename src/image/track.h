// Reading logical tracks into TrkBuf.
#pragma once
#include <cstdint>

namespace image {

void GetTrk(uint8_t LogTk);
int SeekTrk(uint8_t ReqLtk);

}  // namespace image
