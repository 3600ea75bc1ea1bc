/*
 * A Hobeta probe that rejects every file, with an empty decoder.
 */
#include "image/formats.h"

namespace image {

bool ProbeHobeta(const uint8_t*, std::size_t, const char*) { return false; }
void DecodeHobeta(const uint8_t*, std::size_t, const char*) {}

}  // namespace image
