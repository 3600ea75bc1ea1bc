// Writes the crafted worst cases of the sector-level readers into a
// directory, for the benchmark: small files that ask for far more work than
// their size (see tests/support/bombs.h).
#include <cstdio>
#include <string>

#include "bombs.h"
#include "disk_builder.h"

namespace {

constexpr std::size_t kIssueTd0 = 130 * 1024;    // the size first reported
constexpr std::size_t kLargest = 4u << 20;       // the largest container read whole
constexpr std::size_t kPackedBody = 4u << 20;    // what a packed image may unpack to
constexpr int kAllCylinders = 256;
constexpr int kSize16K = 7;
constexpr int kSize1K = 3;
constexpr int kSize256 = 1;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bombs DIRECTORY\n");
    return 2;
  }
  const std::string dir = argv[1];
  kit::WriteFile(dir + "/td0-16k-130k.td0", kit::Td0Bomb(kSize16K, kIssueTd0, false));
  kit::WriteFile(dir + "/td0-16k-4m.td0", kit::Td0Bomb(kSize16K, kLargest - kIssueTd0, false));
  kit::WriteFile(dir + "/td0-256-4m.td0", kit::Td0Bomb(kSize256, kLargest - kIssueTd0, false));
  kit::WriteFile(dir + "/td-16k-packed.td0", kit::Td0Bomb(kSize16K, kPackedBody, true));
  kit::WriteFile(dir + "/td-256-packed.td0", kit::Td0Bomb(kSize256, kPackedBody, true));
  kit::WriteFile(dir + "/udi-1k.udi", kit::UdiBomb(kAllCylinders, kSize1K));
  kit::WriteFile(dir + "/udi-256.udi", kit::UdiBomb(kAllCylinders, kSize256));
  return 0;
}
