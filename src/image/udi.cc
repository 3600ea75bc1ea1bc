/*
 * A probe that never accepts any content and a decoder that does nothing.
 */
#include "image/formats.h"

namespace image {

bool ProbeUdi(const uint8_t*, std::size_t, const char*) { return false; }
void DecodeUdi(const uint8_t*, std::size_t, const char*) {}

}  // namespace image
