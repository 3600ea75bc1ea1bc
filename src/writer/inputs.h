// The host files put takes, recognised by their content, turned into the
// catalogue entries and sectors TR-DOS would save for them.
#pragma once
#include <string>
#include <vector>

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
