// Mounting, unmounting and the end-of-command reset.
#pragma once
#include <cstdint>

namespace image {

// What of the disk a command reads: a container is decoded only as far as
// that, where its reader can stop or find its tracks apart.
enum class Reach : uint8_t {
  kWhole,     // every track (cp -C, trd, check, di, od)
  kTrackZero, // logical track 0 alone (ls, df)
  kFiles,     // track 0 and the tracks of the files the file list selects
};
void MountDisk(Reach reach = Reach::kWhole);
void UnMountDisk();
void CleanUp();
// The container kind ("SCL", ...) of a file by its content, or null for a
// raw or AnaDisk dump (or a file that cannot be read).
const char* ContainerOf(const char* path);
// Whether logical track 0 (catalogue and info sector, its first nine sectors) holds a known disk type and a
// catalogue whose every entry, up to the end marker, lies inside that disk.
bool CatalogueFits(const uint8_t* track0);
// Whether the file at path will be read as a raw dump although -M says
// AnaDisk: no source set -M and its content can only be a raw TR-DOS disk.
bool FoundRaw(const char* path);
// Whether logical track 0 is a TR-DOS disk's: the TR-DOS id, or a disk type
// and catalogue that hold together (a disk whose id alone was lost).
bool TrDosDisk(const uint8_t* track0);

}  // namespace image
