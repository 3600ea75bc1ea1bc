// Host file names for extracted files.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>

namespace extract {

constexpr std::size_t kHostNameSize = 64;  // DOSFname, terminator included
constexpr std::size_t kHeadNameSize = 9;   // Headname, terminator included

extern std::array<char, kHostNameSize> DOSFname;  // the host file being written
extern std::FILE* DOSFp;                          // its stream
extern std::array<char, kHeadNameSize> Headname;  // name for the tape header
extern bool DOSFcreated;  // naming already created the file (temporary name)

// Null when the name does not fit DOSFname (the file is then skipped).
const char* GetName(const char* BDiskname, uint8_t Type);
void PatchName(uint16_t DirLen, uint16_t PatchPos, bool Warning);

}  // namespace extract
