/*
 * An FDI probe that always answers no; its decoder does nothing.
 */
#include "image/formats.h"

namespace image {

bool ProbeFdi(const uint8_t*, std::size_t, const char*) { return false; }
void DecodeFdi(const uint8_t*, std::size_t, const char*) {}

}  // namespace image
