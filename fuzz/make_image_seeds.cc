// Writes the seed corpora of the container-reader targets:
// make_image_seeds fuzz/corpus (seeds go to <dir>/<format>_fuzz/).
#include <sys/stat.h>

#include <string>

#include "bombs.h"
#include "disk_builder.h"
#include "sector_images.h"

namespace {

std::string gRoot;

void Seed(const std::string& target, const std::string& name, const kit::Bytes& bytes) {
  const std::string dir = gRoot + "/" + target;
  mkdir(dir.c_str(), 0755);
  kit::WriteFile(dir + "/" + name, bytes);
}

// Two cylinders, two sides, a few sectors a track: small, yet with every
// kind of record the readers know.
kit::StoredDisk SeedDisk() {
  kit::Disk d = kit::NewDisk(0x16, "SEEDS");
  kit::AddCode(d, "code", 30000, kit::Pattern(3000, 1));
  kit::StoredDisk s = kit::StoreDisk(d, 2, true);
  s.cylinders = 2;
  s.tracks.resize(4);
  for (kit::StoredTrack& t : s.tracks) t.sectors.resize(4);
  s.tracks[1].sectors[1].crcError = true;
  s.tracks[2].sectors[2].noData = true;
  s.tracks[3].sectors.push_back(s.tracks[3].sectors[0]);
  s.tracks[3].sectors.back().n = 2;
  s.tracks[3].sectors.back().data.resize(512, 0xE5);
  s.rawTrackBytes = 0;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  gRoot = argv[1];
  const kit::StoredDisk s = SeedDisk();
  Seed("td0_fuzz", "plain", kit::Td0(s, false));
  Seed("td0_fuzz", "plain-comment", kit::Td0(s, false, "seed"));
  Seed("td0_fuzz", "packed", kit::Td0(s, true));
  Seed("td0_fuzz", "packed-comment", kit::Td0(s, true, "seed"));
  Seed("udi_fuzz", "plain", kit::Udi(s));
  Seed("udi_fuzz", "zlib", kit::Udi(s, true));
  Seed("udi_fuzz", "extended-header", kit::Udi(s, false, 8));
  // Small cases of the layouts that once made the readers work for seconds.
  Seed("td0_fuzz", "big-sectors", kit::Td0Bomb(7, 7000, false));
  Seed("td0_fuzz", "big-sectors-packed", kit::Td0Bomb(7, 7000, true));
  Seed("udi_fuzz", "ids-in-data", kit::UdiBomb(2, 3));
  Seed("fdi_fuzz", "plain", kit::Fdi(s));
  Seed("dsk_fuzz", "dsk", kit::Dsk(s, false));
  Seed("dsk_fuzz", "edsk", kit::Dsk(s, true));
  return 0;
}
