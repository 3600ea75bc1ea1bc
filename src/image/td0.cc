/*
 * A probe that never accepts any content and a decoder that does nothing.
 */
#include "image/formats.h"

namespace image {

bool ProbeTd0(const uint8_t*, std::size_t, const char*) { return false; }
void DecodeTd0(const uint8_t*, std::size_t, const char*) {}

}  // namespace image
