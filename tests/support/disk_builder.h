// Builds TR-DOS disks in memory and writes them as raw or AnaDisk dumps.
// Test and tool code only: the tool itself never links this.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kit {

constexpr int kSectorSize = 256;
constexpr int kSectorsPerTrack = 16;
constexpr int kTrackBytes = kSectorSize * kSectorsPerTrack;
constexpr int kAnaHeaderSize = 8;
constexpr int kAnaTrackBytes = kSectorsPerTrack * (kAnaHeaderSize + kSectorSize);
constexpr int kInfoSector = 8;
constexpr int kCatalogueEntries = 128;
constexpr int kEntrySize = 16;

using Bytes = std::vector<uint8_t>;

// A disk as its logical tracks, sectors in ascending order.
struct Disk {
  uint8_t descriptor = 0x16;
  int logicalTracks = 160;
  Bytes data;             // logicalTracks * kTrackBytes
  int nextTrack = 1;      // where AddFile places the next file
  int nextSector = 0;
  int entries = 0;        // catalogue entries written
};

// An empty formatted disk: info sector filled as TR-DOS does (descriptor,
// free sectors, first free position, TR-DOS id, blank password, label).
Disk NewDisk(uint8_t descriptor = 0x16, const std::string& label = "SAMPLE");
uint8_t* SectorPtr(Disk& d, int track, int sector);
uint8_t* InfoSector(Disk& d);

struct Entry {
  std::string name;       // up to 8 bytes, padded with blanks
  uint8_t type = 'C';
  uint16_t w9 = 0;        // BASIC total length, else start address
  uint16_t w11 = 0;       // BASIC program length, DATA array length, CODE length
  uint8_t sectors = 0;
  uint8_t sector = 0;     // first sector index
  uint8_t track = 0;      // first logical track
};
std::array<uint8_t, kEntrySize> EncodeEntry(const Entry& e);
// Writes a raw catalogue slot (no bookkeeping).
void SetEntry(Disk& d, int index, const std::array<uint8_t, kEntrySize>& raw);

// Places data at the next free sector, writes its catalogue entry and updates
// the info sector (file count, free sectors, first free position). sectors 0
// means "as many as the data needs". Returns the entry as written.
Entry AddFile(Disk& d, Entry e, const Bytes& data);
Entry AddCode(Disk& d, const std::string& name, uint16_t start, const Bytes& data);
// A program (with its variables) behind the TR-DOS trailer 80h AAh and the
// autostart line.
Entry AddBasic(Disk& d, const std::string& name, const Bytes& program, uint16_t progLen,
               uint16_t autostart);
// Arrays: dims and elements as stored (5 bytes per number, 1 per character).
Entry AddArray(Disk& d, const std::string& name, uint16_t start, const std::vector<uint16_t>& dims,
               const Bytes& elements);
// Marks catalogue entry index as erased (first byte 01h) and counts it.
void EraseEntry(Disk& d, int index);
// A catalogue slot exactly as given and the data where the entry says (no
// bookkeeping of free space or file counts).
void PutEntry(Disk& d, int index, const Entry& e, const Bytes& data = {});
// The info sector's counts of files and of erased files.
void SetFileCount(Disk& d, int files, int erased = 0);

// ---- Dump files -----------------------------------------------------------
// Interleave n:1 sector order (sector numbers 1..16), by the formatting rule.
std::array<uint8_t, kSectorsPerTrack> InterleaveOrder(int n);
// Raw dump: every logical track, its sectors in the order of interleave n:1.
Bytes RawDump(const Disk& d, int interleave = 1);
struct AnaOptions {
  int interleave = 1;
  // Called for every sector header before it is written.
  std::function<void(int logicalTrack, int position, uint8_t* header)> editHeader;
};
Bytes AnaDump(const Disk& d, const AnaOptions& opt = {});

// ---- Host files -------------------------------------------------------------
void WriteFile(const std::string& path, const Bytes& bytes);
void WriteText(const std::string& path, const std::string& text);
Bytes ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
bool FileExists(const std::string& path);
std::string MakeDir(const std::string& parent, const std::string& name);  // returns the path
std::vector<std::string> ListDir(const std::string& path);  // sorted, without . and ..
Bytes Pattern(std::size_t n, uint8_t seed = 0);  // deterministic filler bytes

}  // namespace kit
