// The image being made or changed, held whole in memory as a TR-DOS disk, and
// the catalogue changes TR-DOS itself makes: SAVE, ERASE, NEW (rename), MOVE
// and FORMAT, byte for byte. An SCL archive is changed as a disk of its own
// (its files laid one after the other, as TR-DOS would lay them) and written
// back as an archive of the live files in catalogue order.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/directory.h"
#include "image/geometry.h"

namespace writer {

constexpr int kFirstFileSector = image::kSectorsPerTrack;  // files start at logical track 1
constexpr int kMaxFileSectors = 255;                       // the sector count is one byte
constexpr int kMaxTracks = 256;                            // the track byte of an entry
// An archive is changed on a disk as large as an entry can address.
constexpr int kArchiveSectors = kMaxTracks * image::kSectorsPerTrack;
constexpr std::size_t kEntryHeader = 13;  // name, type and the two words: what a file brings with it

constexpr uint8_t kTrdosId = 0x10;          // info byte E7 of every TR-DOS disk
constexpr uint8_t kFirstDescriptor = 0x16;  // the disk types: 16h 80x2, 17h 40x2, 18h 80x1, 19h 40x1
constexpr uint8_t kLastDescriptor = 0x19;
// An SCL archive: signature, file count, a 14-byte header per file (entry
// bytes 0..0D), the files' sectors and a four-byte sum.
constexpr char kSclSignature[] = "SINCLAIR";
constexpr std::size_t kSclCount = sizeof kSclSignature - 1;  // where the file count stands
constexpr std::size_t kSclHeaders = kSclCount + 1;
constexpr std::size_t kSclHeader = 14;

enum class Kind : uint8_t { kTrd, kScl };

extern Kind ImageKind;             // what the image is and is written back as
extern std::vector<uint8_t> Disk;  // the disk, whole sectors
extern int DiskSectors;            // sectors the disk holds (files may use up to here)

// One file to add: its header (entry bytes 0..0C), its sectors' bytes (at
// most sectors * 256; the rest of the last sector is zero) and its sector count.
struct NewFile {
  std::array<uint8_t, kEntryHeader> header{};
  std::vector<uint8_t> data;
  int sectors = 0;
  std::string from;  // the host file it came from, for messages
};

// ---- Whole images --------------------------------------------------------------
// A blank formatted disk of the type byte (16h..19h) with the label (up to 8
// bytes, blank-padded), or an empty archive.
void Format(uint8_t descriptor, const std::string& label);
void EmptyArchive();
// Takes an image's bytes: a raw disk (whole sectors, at least track 0) or an
// SCL archive. False with why set when the bytes cannot be taken.
bool LoadTrd(const std::vector<uint8_t>& bytes, std::string* why);
bool LoadScl(const std::vector<uint8_t>& bytes, std::string* why);
// The image's bytes as they go back to the host file.
std::vector<uint8_t> Serialise();
// Whether an SCL archive is whole: signature, headers, data and byte sum.
bool SclIsWhole(const std::vector<uint8_t>& bytes);
// Whether bytes begin with the SCL signature.
bool SclSigned(const std::vector<uint8_t>& bytes);
// Whether an info sector holds the TR-DOS id and one of the four disk types.
bool TrdosInfo(const uint8_t* info);

// ---- The catalogue and the info sector -------------------------------------------
uint8_t* Info();
uint8_t* EntryAt(int slot);
int Entries();      // slots in use, erased ones included (info E4)
int FreeSectors();  // info E5
// The live slot holding this name (8 bytes, blank-padded) and type, or -1.
int FindFile(const uint8_t* name, uint8_t type);
// "name.ext" as TR-DOS shows the entry.
std::string Shown(int slot);
std::string ShownHeader(const uint8_t* header);

// Why the file cannot be saved now (a duplicate, no entry left, no room, too
// long), as message number and values; kFits when it can.
enum class Refusal : uint8_t { kFits, kExists, kCatalogueFull, kNoRoom, kTooLong };
Refusal CanSave(const NewFile& f);
// SAVE: the entry behind the last one, the data at the first free sector,
// the counters moved on. The caller has asked CanSave.
void Save(const NewFile& f);
// ERASE: the last entry gives its space back, any other is marked 01h.
void Erase(int slot);
// NEW "new","old": only the name (and here the type letter) changes.
void Rename(int slot, const uint8_t* name, uint8_t type);
void SetLabel(const std::string& label);
// MOVE: erased entries leave, live files move down in catalogue order
// unchanged, the counters are rebuilt. Returns the entries removed.
int Pack();

}  // namespace writer
