// Selection by file list and the listing lines of ls.
#pragma once
#include <cstdint>

namespace catalogue {

bool CheckList(const char* BFname);
void DirInfo(uint8_t Entry, uint16_t Address, uint16_t Length, uint8_t NoSect);
void PrintLongHeader();
// A catalogue name (or the disk's label, at most 16 bytes) as ls writes it: on a terminal each control byte (below
// 20h, and 7Fh) shows as '?', so that no name can drive the terminal; to a
// file or a pipe the bytes go as they are. The result lives until the next call.
const char* ListedName(const char* name);

}  // namespace catalogue
