#include "image/convert.h"

namespace image {

void MakeTrd() {}

}  // namespace image
