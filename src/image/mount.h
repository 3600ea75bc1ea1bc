// Mounting, unmounting and the end-of-command reset.
#pragma once

namespace image {

// firstTrackOnly: the command reads logical track 0 alone (ls, df), so a
// container is decoded only as far as that track where its reader can stop.
void MountDisk(bool firstTrackOnly = false);
void UnMountDisk();
void CleanUp();
// The container kind ("SCL", ...) of a file by its content, or null for a
// raw or AnaDisk dump (or a file that cannot be read).
const char* ContainerOf(const char* path);

}  // namespace image
