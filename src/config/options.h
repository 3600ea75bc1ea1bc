// Option words: the one parser, the help screen and the build information.
#pragma once
#include <string>

namespace config {

// The whole -F text when O_BetaDump could not hold it; empty when it fit.
extern std::string LongDumpName;

// Applies the leading option words of a null-terminated vector.
void GetOptions(char** args);
// Help screen; ends the process with status 1 while _CAL_ is 1.
void Help();
// The GNU --help: every command word and every option with the commands it
// acts on, on standard output; ends the process with status 0.
[[noreturn]] void LongHelp();
// The GNU --version: the version, then the build information; status 0.
[[noreturn]] void LongVersion();
// Build information, then ends the process with status __stat__.
[[noreturn]] void version(const char* __main__, int __stat__);
// Ends the command (message 42, fatal) when the dump name did not fit; called
// by funct right before the dump is opened.
void CheckDumpName(const char* funct);
// The dump name as given: the whole text, also when O_BetaDump holds it cut.
const char* GivenDumpName();

}  // namespace config
