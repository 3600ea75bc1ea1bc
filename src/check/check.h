// The disk check: findings about the catalogue, the extents, the info sector
// and the image. The findings are kept as data (json lists them per entry) and
// printed one a line by `check`.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace check {

// Damage loses data or lets TR-DOS overwrite it; a warning is a fault that
// loses nothing; a note is normal on real disks but worth knowing.
enum Severity : uint8_t { kNote, kWarning, kDamage };

constexpr int kNowhere = -1;  // no catalogue slot, no sector
constexpr std::size_t kDetailSize = 200;  // a reader's message fits
constexpr std::size_t kLineSize = 420;  // a report line: severity, what, where and detail

struct Finding {
  Severity severity = kNote;
  const char* what = "";     // stable code word, as in the manual: "overlap", "free-count", ...
  int slot = kNowhere;       // the catalogue slot it concerns
  int other = kNowhere;      // a second slot it concerns (the other file of an overlap)
  int lsn = kNowhere;        // the logical sector it concerns
  const char* place = nullptr;  // "info sector" or "image" for findings about the disk as a whole
  std::array<char, kDetailSize> detail{};
};

extern std::vector<Finding> Findings;  // of the disk mounted last, in report order

// Examines the mounted disk; must run while TrkBuf holds track 0 (right after
// mounting). Reads every track of an AnaDisk dump to learn its sector headers.
void RunChecks();
// The extension as TR-DOS 5 shows it (see catalogue::ShownExtension) and its
// length, 1 or 3: the type letter may be a zero byte.
constexpr std::size_t kExtensionSize = 4;
int ShownExtension(const uint8_t* entry, char* out);
// Sectors a catalogue entry's length needs: BASIC program and variables with
// the 4-byte trailer, the length word for every other type.
int NeededSectors(const uint8_t* entry);
// The severity as the report writes it: "note", "warning", "damage".
const char* SeverityWord(Severity s);
// Physical cylinder, side and sector number (1..16) of a logical sector.
void PlaceOf(int lsn, int* cylinder, int* side, int* sector);
// The report line of a finding, without the newline.
void FormatFinding(const Finding& f, char* out, std::size_t size);
// The `check` command: every finding of the disk, a summary, and the status.
void MakeCheck();

}  // namespace check
