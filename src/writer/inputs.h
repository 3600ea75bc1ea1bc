// The host files put takes, recognised by their content, turned into the
// catalogue entries and sectors TR-DOS would save for them.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "config/options.h"
#include "config/settings.h"
#include "writer/disk.h"

namespace writer {

// What the command line says about the next raw file: its catalogue name
// ("name.ext") and its start (CODE address, DATA word, BASIC autostart line).
struct RawName {
  std::string name;                // empty: the file is recognised by its content
  long start = -1;                 // -1: none given
  std::vector<std::string> picks;  // an archive's or disk's files to take (patterns); empty: all
};

// A pattern as ls takes it: a leading or trailing '*' (or both) or none.
bool Matches(const std::string& name, const std::string& pattern);
// An entry's name as ls shows it (trailing blanks off).
std::string PlainName(const uint8_t* entry);
// Whether a name or pattern selects the entry, by its name or its name.ext.
bool Selected(const uint8_t* entry, const std::string& pattern);

// Keeps the settings a mount reads or finds, and puts them back however the
// mount ends (a fatal message unwinds): a source or a check is mounted with
// settings of its own, the image to change after it with the user's.
struct MountSettings {
  std::array<char, config::kDumpNameSize> dump = config::O_BetaDump;
  std::string longName = config::LongDumpName;
  int8_t media = config::O_MediaType;
  uint8_t erased = config::_SEF_;
  int8_t interleave = config::O_InterLeave;  // found anew by an AnaDisk mount
  ~MountSettings() {
    config::O_InterLeave = interleave;
    config::O_BetaDump = dump;
    config::LongDumpName = longName;
    config::O_MediaType = media;
    config::_SEF_ = erased;
  }
};

// A "name.ext" turned into entry bytes 0..0A (name, type; a three-letter
// extension also fills the start word); false with why when it cannot be.
bool ParseName(const std::string& text, uint8_t* header, std::string* why);

// Reads one host file into files: all the files it holds. False (with the
// message printed) when it cannot be taken whole.
bool ReadInput(const char* path, const RawName& raw, std::vector<NewFile>* files);

// The sectors a BASIC program of total bytes with its trailer needs, or
// another file of total bytes.
int SectorsFor(std::size_t total);
// A BASIC file from a program (and variables): trailer 80h AAh and the line
// (0 when there is none, as TR-DOS writes it).
NewFile BasicFile(const uint8_t* name, const std::vector<uint8_t>& bytes, std::size_t programLength, long line);

}  // namespace writer
