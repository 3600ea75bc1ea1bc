// Selection by file list and the listing lines of ls.
#pragma once
#include <cstdint>

namespace catalogue {

bool CheckList(const char* BFname);
void DirInfo(uint8_t Entry, uint16_t Address, uint16_t Length, uint8_t NoSect);
void PrintLongHeader();

}  // namespace catalogue
