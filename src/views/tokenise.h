// BASIC text as cat writes it (zmakebas' language) turned back into the
// bytes of a TR-DOS BASIC file; the inverse of ListProgram.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace views {

struct BasicText {
  std::vector<uint8_t> bytes;     // program then variables, as the file holds them
  std::size_t programLength = 0;  // bytes of program, without the variables
  int autostart = -1;             // line the program runs from, -1 for none
  std::string name;               // catalogue name from cat's heading comment, empty if none
  // Bytes the file holds behind its variables, from cat's dump of them (the
  // autostart line bytes and code of a loader); empty when the text has none.
  std::vector<uint8_t> behind;
};

// Whether data reads as BASIC text: text only (printable ASCII, tabs, line
// breaks), no cat heading of another kind of file before it, and its first
// line that is neither blank nor a comment begins with a line number.
bool LooksLikeBasicText(const uint8_t* data, std::size_t size);

// Tokenises data as zmakebas does (a text gives the bytes zmakebas gives
// for it), reading cat's heading, variables and bytes-behind comments back;
// false with error ("line N: fault", N counted in text lines) when a line
// cannot be taken. Left to us, and more than zmakebas takes: lines of blanks,
// CR LF line ends, lines of any length.
bool TokeniseBasic(const uint8_t* data, std::size_t size, BasicText& out, std::string& error);

}  // namespace views
