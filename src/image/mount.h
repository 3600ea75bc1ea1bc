// Mounting, unmounting and the end-of-command reset.
#pragma once

namespace image {

void MountDisk();
void UnMountDisk();
void CleanUp();
// The container kind ("SCL", ...) of a file by its content, or null for a
// raw or AnaDisk dump (or a file that cannot be read).
const char* ContainerOf(const char* path);

}  // namespace image
