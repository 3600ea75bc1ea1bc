// Writing the disk as VEMO reads it to a raw .trd file.
#pragma once

namespace image {

void MakeTrd();

}  // namespace image
