/*
 * A DSK probe that never recognises a file; decoding does nothing.
 */
#include "image/formats.h"

namespace image {

bool ProbeDsk(const uint8_t*, std::size_t, const char*) { return false; }
void DecodeDsk(const uint8_t*, std::size_t, const char*) {}

}  // namespace image
