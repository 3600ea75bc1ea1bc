// A raw 16-byte TR-DOS catalogue entry: its fields, and its name as TR-DOS shows it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace catalogue {

// Offsets in a catalogue entry (and in SCL and Hobeta headers, which copy them).
constexpr int kEntName = 0x00;     // 8 bytes, blank-padded
constexpr int kEntType = 0x08;     // type letter
constexpr int kEntStart = 0x09;    // word: start address; BASIC: program + variables
constexpr int kEntLength = 0x0B;   // word: length; BASIC: program alone
constexpr int kEntSectors = 0x0D;  // sectors allocated
constexpr int kEntSector = 0x0E;   // first sector 0..15
constexpr int kEntTrack = 0x0F;    // first logical track

// A byte TR-DOS shows as itself: 20h..7Eh.
bool Printable(uint8_t c);

// "name.ext": the name without trailing blanks, a dot and the extension as
// TR-DOS 5 shows it: three letters when the type is none of B C D # and both
// start bytes are printable (they hold the second and third letters), else
// the type letter alone. Bytes are kept as they are.
constexpr std::size_t kShownNameSize = 8 + 1 + 3 + 1;  // terminator included
void ShownName(const uint8_t* entry, char* out);
// The extension alone (one or three letters), as in ShownName.
void ShownExtension(const uint8_t* entry, char* out);

// Hobeta header checksum over header bytes 0..14.
uint16_t HobetaChecksum(const uint8_t* header);
// Byte sum of an SCL archive, continued from sum.
uint32_t SclSum(const uint8_t* data, std::size_t size, uint32_t sum);

}  // namespace catalogue
