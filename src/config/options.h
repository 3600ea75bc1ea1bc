// Option words: the one parser, the help screen and the build information.
#pragma once

namespace config {

// Applies the leading option words of a null-terminated vector.
void GetOptions(char** args);
// Help screen; ends the process with status 1 while _CAL_ is 1.
void Help();
// Build information, then ends the process with status __stat__.
[[noreturn]] void version(const char* __main__, int __stat__);

}  // namespace config
