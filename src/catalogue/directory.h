// The TR-DOS catalogue entry and the directory table.
#pragma once
#include <array>
#include <cstdint>

namespace catalogue {

constexpr int kEntrySize = 16;
constexpr int kMaxEntries = 128;
constexpr int kNameLen = 8;
constexpr uint8_t kEndMarker = 0x00;
constexpr uint8_t kErasedMarker = 0x01;
constexpr uint16_t kBasicAddress = 23813;  // 5D05h
constexpr int kBasicTrailer = 4;           // bytes behind a program; the last two hold the autostart line

// Fields of the info sector, which follows the catalogue on track 0.
constexpr int kInfoFirstSector = 0xE1;  // the first free sector...
constexpr int kInfoFirstTrack = 0xE2;   // ...and its logical track
constexpr int kInfoDescriptor = 0xE3;   // disk type
constexpr int kInfoFiles = 0xE4;        // catalogue entries in use, erased ones included
constexpr int kInfoFree = 0xE5;         // word: free sectors
constexpr int kInfoId = 0xE7;           // TR-DOS identification byte
constexpr int kInfoErased = 0xF4;       // erased entries
constexpr int kInfoLabel = 0xF5;        // the disk label, kLabelLen bytes
constexpr int kLabelLen = 8;

struct DirEntry {
  std::array<char, kNameLen + 1> Filename;
  uint8_t Type;
  uint8_t FLtk;
  uint8_t FLsc;
  uint8_t LLtk;
  uint8_t LLsc;
  uint8_t NEG;
  uint16_t Address;
  uint16_t Length;
  uint16_t TotLen;
  uint16_t CatTotLen;  // BASIC: the catalogue's own length word (program and variables); -s leaves it
  uint8_t Sectors;     // sectors the catalogue allocates
};

extern std::array<DirEntry, kMaxEntries + 1> Dirty;  // one spare: the scan's work slot
extern uint8_t Dp;   // entries stored in Dirty
extern uint8_t BDp;  // files the disk reports, less the rejected ones

// Little-endian word of a catalogue entry.
inline uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Stores a little-endian word, as headers and tape blocks hold them.
inline void PutWord(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace catalogue
