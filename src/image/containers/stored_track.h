// Sector-level containers (TD0, UDI, FDI, DSK/EDSK) hand the sectors of each
// stored track to these functions, which keep the right copy of every TR-DOS
// sector in the decoded disk and account for the rest.
#pragma once
#include <cstddef>
#include <cstdint>

#include "image/containers/container.h"

namespace image {

constexpr int kTrDosSizeCode = 1;  // N of a 256-byte sector

// Bytes between offset and size, zero when offset lies past the end.
inline std::size_t Left(std::size_t size, std::size_t offset) { return offset < size ? size - offset : 0; }

// Starts the decoded disk for a reader; name is the image's base name.
void StartStored(const char* kind, const char* name, int cylinders, int sides);
// The reader builds the wanted tracks alone (see Wanted); the others are
// neither filled nor reported.
void BuildWantedOnly();
// The sectors that follow belong to this physical track.
void BeginTrack(int cylinder, int side);
// One sector as stored: ID fields R and N, its data (null when it has no data
// field), how many data bytes the image holds (fewer than a sector when it was
// cut) and whether its data CRC was good. Of several copies of one sector the
// first good one is kept, otherwise the first one.
void OfferSector(int r, int n, const uint8_t* data, std::size_t available, bool crcGood);
// Whether a sector with these ID fields would change the decoded disk: a
// TR-DOS sector inside the kept geometry whose place holds no good copy yet.
// Readers expand and check the data of no other sector; those the TR-DOS view
// cannot use are still offered without data, so that they are reported.
bool SectorWanted(int r, int n);
// Whether the TR-DOS view has a place for a sector of this ID and size code.
inline bool TrDosSector(int r, int n) { return n == kTrDosSizeCode && r >= 1 && r <= kSectorsPerTrack; }
// Reports the sectors of the track that the TR-DOS view cannot use.
void EndTrack();
// Marks every sector never found (tracks never stored included) missing and
// every kept copy with a failed CRC bad, then reports the damage a track a line.
void FinishStored();

// Messages of the sector-level readers.
void SayChecksum(const char* what, int digits, unsigned long stored, unsigned long calculated);
void SayCut(std::size_t offset, const char* where);
void SayTrack(int level, int cylinder, int side, const char* what);
// A fault of one sector goes into its track's line (see ReportDamage).
void SaySector(int r, int cylinder, int side, const char* what);
void SayTooLarge(int cylinders);
void SayUnsupported(const char* what);

}  // namespace image
