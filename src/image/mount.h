// Mounting, unmounting and the end-of-command reset.
#pragma once

namespace image {

void MountDisk();
void UnMountDisk();
void CleanUp();

}  // namespace image
