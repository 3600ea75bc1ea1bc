// The disk check: findings about the catalogue, the extents, the info sector and the image.
#pragma once

namespace check {

void MakeCheck();

}  // namespace check
