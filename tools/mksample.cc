// Writes the bundled sample disk: a raw 80-track double-sided TR-DOS dump.
#include <cstdio>

#include "disk_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mksample OUTPUT\n");
    return 2;
  }
  kit::Disk d = kit::NewDisk(0x16, "SAMPLE");
  kit::WriteFile(argv[1], kit::RawDump(d));
  return 0;
}
