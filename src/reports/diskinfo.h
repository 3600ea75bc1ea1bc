// di and df.
#pragma once
#include <cstdint>

namespace reports {

void DiskInfo(const uint8_t* Boots);
void VolInfo(const uint8_t* BootSector);
void ShoSpace(uint16_t Space, const char* Label);

}  // namespace reports
