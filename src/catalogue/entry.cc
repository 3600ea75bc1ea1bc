#include "catalogue/entry.h"

#include <array>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace catalogue {
namespace {

constexpr std::size_t kNameBytes = 8;
constexpr std::size_t kHobetaSummed = 15;
constexpr uint16_t kHobetaFactor = 257;
constexpr uint16_t kHobetaBias = 105;  // the sum of the byte positions 0..14

bool ThreeLetters(const uint8_t* entry) {
  const uint8_t type = entry[kEntType];
  if (type == 'B' || type == 'C' || type == 'D' || type == '#') return false;
  return Printable(entry[kEntStart]) && Printable(entry[kEntStart + 1]);
}

}  // namespace

bool Printable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

void ShownExtension(const uint8_t* entry, char* out) {
  std::size_t n = 0;
  out[n++] = static_cast<char>(entry[kEntType]);
  if (ThreeLetters(entry)) {
    out[n++] = static_cast<char>(entry[kEntStart]);
    out[n++] = static_cast<char>(entry[kEntStart + 1]);
  }
  out[n] = '\0';
}

void ShownName(const uint8_t* entry, char* out) {
  std::size_t len = kNameBytes;
  while (len > 0 && entry[kEntName + len - 1] == ' ') --len;
  for (std::size_t i = 0; i < len; ++i) out[i] = static_cast<char>(entry[kEntName + i]);
  out[len] = '.';
  ShownExtension(entry, out + len + 1);
}

uint16_t HobetaChecksum(const uint8_t* header) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < kHobetaSummed; ++i) sum += header[i];
  return static_cast<uint16_t>(kHobetaFactor * sum + kHobetaBias);
}

uint32_t SclSum(const uint8_t* data, std::size_t size, uint32_t sum) {
  std::size_t i = 0;
#ifdef __SSE2__
  // Four vectors of sixteen bytes a step: psadbw sums each half of a vector
  // into a 64-bit lane, which no archive's bytes could overflow.
  constexpr std::size_t kVector = sizeof(__m128i);
  constexpr std::size_t kStep = 4 * kVector;
  const __m128i zero = _mm_setzero_si128();
  __m128i lanes = zero;
  const auto sad = [&](std::size_t at) {
    return _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), zero);
  };
  for (; size - i >= kStep; i += kStep)
    lanes = _mm_add_epi64(lanes, _mm_add_epi64(_mm_add_epi64(sad(i), sad(i + kVector)),
                                               _mm_add_epi64(sad(i + 2 * kVector), sad(i + 3 * kVector))));
  for (; size - i >= kVector; i += kVector) lanes = _mm_add_epi64(lanes, sad(i));
  std::array<uint64_t, 2> halves{};
  _mm_storeu_si128(reinterpret_cast<__m128i*>(halves.data()), lanes);
  sum += static_cast<uint32_t>(halves[0] + halves[1]);
#else
  // Eight bytes a step, summed in four 16-bit lanes that are folded into the
  // sum before one could overflow (128 steps add at most 2 * 255 * 128). The
  // steps of a block are a fixed count, so the compiler unrolls them.
  constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
  constexpr uint64_t kEvenWords = 0x0000FFFF0000FFFFull;
  constexpr std::size_t kStep = sizeof(uint64_t);
  constexpr std::size_t kStepsPerFold = 128;
  constexpr std::size_t kBlock = kStep * kStepsPerFold;
  for (; size - i >= kBlock; i += kBlock) {
    uint64_t lanes = 0;
    for (std::size_t k = 0; k < kBlock; k += kStep) {
      uint64_t w;
      std::memcpy(&w, data + i + k, kStep);
      lanes += (w & kEvenBytes) + (w >> 8 & kEvenBytes);
    }
    lanes = (lanes & kEvenWords) + (lanes >> 16 & kEvenWords);
    sum += static_cast<uint32_t>(lanes) + static_cast<uint32_t>(lanes >> 32);
  }
#endif
  for (; i < size; ++i) sum += data[i];
  return sum;
}

}  // namespace catalogue
