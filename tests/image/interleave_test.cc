// The interleave sequences: the printed table, and the formatting rule that
// every sequence must follow (checked as a property, sector by sector).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "image/anadisk.h"

namespace {

using image::FscSeq;
using image::kSectorsPerTrack;

TEST(Interleave, SequencesAreThePrintedTable) {
  const std::array<std::array<int, kSectorsPerTrack>, image::kInterleaves> printed = {{
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
      {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16},
      {1, 12, 7, 2, 13, 8, 3, 14, 9, 4, 15, 10, 5, 16, 11, 6},
      {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16},
      {1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3, 16, 13, 10, 7, 4},
      {1, 9, 4, 12, 7, 15, 2, 10, 5, 13, 8, 16, 3, 11, 6, 14},
      {1, 8, 15, 6, 13, 4, 11, 2, 9, 16, 7, 14, 5, 12, 3, 10},
      {1, 3, 5, 7, 9, 11, 13, 15, 2, 4, 6, 8, 10, 12, 14, 16},
  }};
  for (int i = 0; i < image::kInterleaves; ++i) {
    for (int pos = 0; pos < kSectorsPerTrack; ++pos) EXPECT_EQ(FscSeq[i][pos], printed[i][pos]) << i << "/" << pos;
    EXPECT_EQ(FscSeq[i][kSectorsPerTrack], 0) << "sequence " << i << " ends in 0";
  }
}

// Sector 1 stands at position 0; sector k stands n positions after sector
// k - 1, or at the first position after that one not taken by a lower sector.
TEST(Interleave, EverySequenceFollowsTheFormattingRule) {
  for (int i = 0; i < image::kInterleaves; ++i) {
    const int n = i + 1;
    std::array<int, kSectorsPerTrack + 1> where{};  // position of each sector number
    std::array<bool, kSectorsPerTrack + 1> seen{};
    for (int pos = 0; pos < kSectorsPerTrack; ++pos) {
      const int sector = FscSeq[i][pos];
      ASSERT_GE(sector, 1);
      ASSERT_LE(sector, kSectorsPerTrack);
      ASSERT_FALSE(seen[sector]) << "sector " << sector << " twice in sequence " << i;
      seen[sector] = true;
      where[sector] = pos;
    }
    EXPECT_EQ(where[1], 0);
    for (int k = 2; k <= kSectorsPerTrack; ++k) {
      int pos = (where[k - 1] + n) % kSectorsPerTrack;
      auto takenByLower = [&](int p) { return FscSeq[i][p] < k; };
      while (takenByLower(pos)) pos = (pos + 1) % kSectorsPerTrack;
      EXPECT_EQ(where[k], pos) << "sector " << k << " of interleave " << n << ":1";
    }
  }
}

}  // namespace
