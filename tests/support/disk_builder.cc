/*
 * Builds TR-DOS disks in a flat byte vector of logical tracks and writes them out as dumps.
 * NewDisk formats the info sector. AddFile and its typed wrappers place data at the Disk's running
 * free position (nextTrack, nextSector), append a catalogue entry and refresh the info sector.
 * SetEntry, PutEntry, EraseEntry and SetFileCount write slots or counts without that bookkeeping.
 * RawDump and AnaDump walk the logical tracks in the order from InterleaveOrder, and AnaDump puts
 * an eight-byte header before each sector.
 */
#include "disk_builder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kit {
namespace {

constexpr int kCatalogueTracks = 1;
constexpr uint8_t kTrDosId = 0x10;
constexpr int kLabelLen = 8;
constexpr int kPasswordLen = 9;
constexpr int kInfoFiles = 0xE4;
constexpr int kInfoErased = 0xF4;

// Bit 0 of the descriptor selects 40 cylinders over 80, and any value up to 17h counts two sides:
// 16h gives 80 * 2 = 160 tracks, 19h gives 40 * 1 = 40.
int LogicalTracksOf(uint8_t descriptor) {
  int cylinders = (descriptor & 1) ? 40 : 80;
  int sides = descriptor <= 0x17 ? 2 : 1;
  return cylinders * sides;
}

void PutWord(uint8_t* p, unsigned v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Rewrites the first free sector, the first free track and the free sector count from the Disk's
// cursor; on a fresh 16h disk used is 16 (track 0), so free is 2560 - 16 = 2544.
void UpdateInfo(Disk& d) {
  uint8_t* info = InfoSector(d);
  info[0xE1] = static_cast<uint8_t>(d.nextSector);
  info[0xE2] = static_cast<uint8_t>(d.nextTrack);
  int used = d.nextTrack * kSectorsPerTrack + d.nextSector;
  PutWord(info + 0xE5, static_cast<unsigned>(d.logicalTracks * kSectorsPerTrack - used));
}

}  // namespace

Disk NewDisk(uint8_t descriptor, const std::string& label) {
  Disk d;
  d.descriptor = descriptor;
  d.logicalTracks = LogicalTracksOf(descriptor);
  d.data.assign(static_cast<std::size_t>(d.logicalTracks) * kTrackBytes, 0);
  // Track 0 holds the catalogue (128 entries of 16 bytes fill sectors 0..7) and the info sector 8,
  // so files start on track 1.
  d.nextTrack = kCatalogueTracks;
  uint8_t* info = InfoSector(d);
  info[0xE3] = descriptor;
  info[0xE7] = kTrDosId;
  std::memset(info + 0xEA, ' ', kPasswordLen);
  std::memset(info + 0xF5, ' ', kLabelLen);
  // A label longer than eight bytes is cut; a shorter one keeps the blank padding.
  std::memcpy(info + 0xF5, label.data(), std::min<std::size_t>(label.size(), kLabelLen));
  UpdateInfo(d);
  return d;
}

uint8_t* SectorPtr(Disk& d, int track, int sector) {
  // The sector index is not bounded to the track, so sector 16 of track 0 reaches sector 0 of
  // track 1; only a sector past the end of the disk throws.
  std::size_t off = (static_cast<std::size_t>(track) * kSectorsPerTrack + sector) * kSectorSize;
  if (off + kSectorSize > d.data.size()) throw std::out_of_range("sector outside the disk");
  return d.data.data() + off;
}

uint8_t* InfoSector(Disk& d) { return SectorPtr(d, 0, kInfoSector); }

std::array<uint8_t, kEntrySize> EncodeEntry(const Entry& e) {
  std::array<uint8_t, kEntrySize> raw{};
  // Names are cut to eight bytes and padded with blanks; the two words are stored little-endian at
  // bytes 9 and 11.
  std::memset(raw.data(), ' ', 8);
  std::memcpy(raw.data(), e.name.data(), std::min<std::size_t>(e.name.size(), 8));
  raw[8] = e.type;
  PutWord(&raw[9], e.w9);
  PutWord(&raw[11], e.w11);
  raw[13] = e.sectors;
  raw[14] = e.sector;
  raw[15] = e.track;
  return raw;
}

void SetEntry(Disk& d, int index, const std::array<uint8_t, kEntrySize>& raw) {
  // Slots sit back to back from the start of the disk, and index is not checked against the
  // catalogue size.
  std::memcpy(d.data.data() + index * kEntrySize, raw.data(), kEntrySize);
}

Entry AddFile(Disk& d, Entry e, const Bytes& data) {
  // Rounds up: 300 bytes need 2 sectors, and empty data needs none.
  int needed = static_cast<int>((data.size() + kSectorSize - 1) / kSectorSize);
  if (e.sectors == 0) e.sectors = static_cast<uint8_t>(needed);
  e.track = static_cast<uint8_t>(d.nextTrack);
  e.sector = static_cast<uint8_t>(d.nextSector);
  std::size_t start = (static_cast<std::size_t>(d.nextTrack) * kSectorsPerTrack + d.nextSector) * kSectorSize;
  std::size_t span = static_cast<std::size_t>(e.sectors) * kSectorSize;
  // The check covers the longer of the declared span and the data, because the copy below writes
  // all of the data whatever sectors says.
  if (start + std::max(span, data.size()) > d.data.size()) throw std::out_of_range("disk full");
  std::copy(data.begin(), data.end(), d.data.begin() + static_cast<long>(start));
  // Advances the cursor past the declared sectors: from track 1 sector 14 with 3 sectors, abs is
  // 33, giving track 2 sector 1.
  int abs = d.nextTrack * kSectorsPerTrack + d.nextSector + e.sectors;
  d.nextTrack = abs / kSectorsPerTrack;
  d.nextSector = abs % kSectorsPerTrack;
  SetEntry(d, d.entries++, EncodeEntry(e));
  // The file count comes from entries, which only AddFile raises.
  InfoSector(d)[kInfoFiles] = static_cast<uint8_t>(d.entries);
  UpdateInfo(d);
  return e;
}

Entry AddCode(Disk& d, const std::string& name, uint16_t start, const Bytes& data) {
  Entry e;
  e.name = name;
  e.type = 'C';
  e.w9 = start;
  e.w11 = static_cast<uint16_t>(data.size());
  return AddFile(d, e, data);
}

Entry AddBasic(Disk& d, const std::string& name, const Bytes& program, uint16_t progLen,
               uint16_t autostart) {
  Entry e;
  e.name = name;
  e.type = 'B';
  // w9 takes the program length without the four trailer bytes added below.
  e.w9 = static_cast<uint16_t>(program.size());
  e.w11 = progLen;
  Bytes data = program;
  data.push_back(0x80);
  data.push_back(0xAA);
  data.push_back(static_cast<uint8_t>(autostart & 0xFF));
  data.push_back(static_cast<uint8_t>(autostart >> 8));
  return AddFile(d, e, data);
}

Entry AddArray(Disk& d, const std::string& name, uint16_t start, const std::vector<uint16_t>& dims,
               const Bytes& elements) {
  Bytes data;
  // The layout is a dimension count byte, then each dimension as a little-endian word, then the
  // elements; w11 is this whole length.
  data.push_back(static_cast<uint8_t>(dims.size()));
  for (uint16_t dim : dims) {
    data.push_back(static_cast<uint8_t>(dim & 0xFF));
    data.push_back(static_cast<uint8_t>(dim >> 8));
  }
  data.insert(data.end(), elements.begin(), elements.end());
  Entry e;
  e.name = name;
  e.type = 'D';
  e.w9 = start;
  e.w11 = static_cast<uint16_t>(data.size());
  return AddFile(d, e, data);
}

void EraseEntry(Disk& d, int index) {
  // The entry's data, the file count and the free space are left as they are.
  d.data[static_cast<std::size_t>(index) * kEntrySize] = 0x01;
  InfoSector(d)[kInfoErased]++;
}

void PutEntry(Disk& d, int index, const Entry& e, const Bytes& data) {
  SetEntry(d, index, EncodeEntry(e));
  // The data goes at the entry's track and sector as given, and nothing checks it against other
  // files.
  if (!data.empty()) std::copy(data.begin(), data.end(), SectorPtr(d, e.track, e.sector));
}

void SetFileCount(Disk& d, int files, int erased) {
  InfoSector(d)[kInfoFiles] = static_cast<uint8_t>(files);
  InfoSector(d)[kInfoErased] = static_cast<uint8_t>(erased);
}

std::array<uint8_t, kSectorsPerTrack> InterleaveOrder(int n) {
  std::array<uint8_t, kSectorsPerTrack> order{};
  std::array<bool, kSectorsPerTrack> taken{};
  int pos = 0;
  for (int sector = 1; sector <= kSectorsPerTrack; ++sector) {
    while (taken[pos]) pos = (pos + 1) % kSectorsPerTrack;
    order[pos] = static_cast<uint8_t>(sector);
    taken[pos] = true;
    pos = (pos + n) % kSectorsPerTrack;
  }
  return order;
}

Bytes RawDump(const Disk& d, int interleave) {
  Bytes out;
  out.reserve(d.data.size());
  auto order = InterleaveOrder(interleave);
  for (int t = 0; t < d.logicalTracks; ++t)
    for (uint8_t sector : order) {
      // order holds sector numbers counted from 1, so sector s of track t comes from byte (t * 16
      // + s - 1) * 256.
      auto src = d.data.begin() + (static_cast<long>(t) * kSectorsPerTrack + sector - 1) * kSectorSize;
      out.insert(out.end(), src, src + kSectorSize);
    }
  return out;
}

Bytes AnaDump(const Disk& d, const AnaOptions& opt) {
  Bytes out;
  out.reserve(static_cast<std::size_t>(d.logicalTracks) * kAnaTrackBytes);
  bool doubleSided = d.descriptor <= 0x17;
  auto order = InterleaveOrder(opt.interleave);
  for (int t = 0; t < d.logicalTracks; ++t) {
    // A two-sided disk alternates sides, so logical track 5 is cylinder 2, side 1.
    int cylinder = doubleSided ? t / 2 : t;
    int side = doubleSided ? t % 2 : 0;
    for (int pos = 0; pos < kSectorsPerTrack; ++pos) {
      uint8_t sector = order[pos];
      uint8_t header[kAnaHeaderSize] = {static_cast<uint8_t>(cylinder), static_cast<uint8_t>(side),
                                        static_cast<uint8_t>(cylinder), static_cast<uint8_t>(side),
                                        sector, 1, 0x00, 0x01};
      // The hook sees the default header and may change it in place before it is copied out.
      if (opt.editHeader) opt.editHeader(t, pos, header);
      out.insert(out.end(), header, header + kAnaHeaderSize);
      auto src = d.data.begin() + (static_cast<long>(t) * kSectorsPerTrack + sector - 1) * kSectorSize;
      out.insert(out.end(), src, src + kSectorSize);
    }
  }
  return out;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  // Only the open is checked, and an existing file is truncated first.
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, Bytes(text.begin(), text.end()));
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
  Bytes b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

bool FileExists(const std::string& path) {
  struct stat st;
  // Any existing entry counts, directories included.
  return stat(path.c_str(), &st) == 0;
}

std::string MakeDir(const std::string& parent, const std::string& name) {
  std::string path = parent + "/" + name;
  // The result of mkdir is not looked at, so an existing directory yields its path as well.
  mkdir(path.c_str(), 0755);
  return path;
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  DIR* dp = opendir(path.c_str());
  // An unreadable directory gives an empty list.
  if (!dp) return names;
  while (dirent* de = readdir(dp)) {
    std::string n = de->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(dp);
  std::sort(names.begin(), names.end());
  return names;
}

Bytes Pattern(std::size_t n, uint8_t seed) {
  Bytes b(n);
  // An xorshift generator seeded from seed: the same n and seed always give the same bytes, and
  // each byte is the low byte of the state.
  uint32_t x = 2463534242u + seed;
  for (auto& v : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v = static_cast<uint8_t>(x);
  }
  return b;
}

}  // namespace kit
