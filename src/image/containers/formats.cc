#include "image/containers/formats.h"

#include <cstring>

#include "catalogue/entry.h"

namespace image {

// Strong checks first; Hobeta, whose header is the weakest evidence, last.
const ContainerFormat Formats[] = {
    {"SCL", ProbeScl, DecodeScl},
    {"UDI", ProbeUdi, DecodeUdi},
    {"FDI", ProbeFdi, DecodeFdi},
    {"TD0", ProbeTd0, DecodeTd0},
    {"DSK", ProbeDsk, DecodeDsk},
    {"Hobeta", ProbeHobeta, DecodeHobeta},
};
const int kFormatCount = sizeof Formats / sizeof Formats[0];

namespace {

// The fixed bytes each format begins with (Hobeta has none).
constexpr const char* kSignatures[] = {"SINCLAIR", "UDI!", "FDI", "TD", "td", "MV - CPC", "EXTENDED"};
constexpr int kHobetaSum = 15;  // the header checksum word follows the summed bytes

}  // namespace

bool MaybeContainer(const uint8_t* head, std::size_t size, const char* name) {
  for (const char* sig : kSignatures) {
    const std::size_t n = std::strlen(sig);
    if (size >= n && std::memcmp(head, sig, n) == 0) return true;
  }
  if (size == kHeadBytes && catalogue::HobetaChecksum(head) == (head[kHobetaSum] | head[kHobetaSum + 1] << 8))
    return true;
  const char* dot = name ? std::strrchr(name, '.') : nullptr;
  return dot && (dot[1] == '$' || dot[1] == '!');
}

}  // namespace image
