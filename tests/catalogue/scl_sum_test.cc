// The SCL sum taken in wide steps equals the plain sum of the bytes, whatever
// the length (whole blocks, a tail, none) and however large the bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "catalogue/entry.h"

namespace {

uint32_t PlainSum(const std::vector<uint8_t>& d, uint32_t sum) {
  for (uint8_t b : d) sum += b;
  return sum;
}

TEST(SclSum, EqualsThePlainSumOfTheBytes) {
  for (std::size_t size : {0u, 1u, 7u, 8u, 1023u, 1024u, 1025u, 4096u + 13u, 655360u}) {
    std::vector<uint8_t> full(size, 0xFF);
    std::vector<uint8_t> mixed(size);
    for (std::size_t i = 0; i < size; ++i) mixed[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
    EXPECT_EQ(catalogue::SclSum(full.data(), size, 5), PlainSum(full, 5)) << size;
    EXPECT_EQ(catalogue::SclSum(mixed.data(), size, 0), PlainSum(mixed, 0)) << size;
  }
}

}  // namespace
