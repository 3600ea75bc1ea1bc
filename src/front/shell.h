// The interactive shell.
#pragma once
#include <cstdint>

namespace front {

extern char** PendCall;  // words of the typed command, pieces of LineBuf

[[noreturn]] void VemoShell();
void ExecCommand(int8_t Command, int PatchPos);
void ExecShell(const char* Comm, char* Argum);
void ExecMount(char* Argument);
// Runs the line in LineBuf as the shell loop does (steps after reading it).
void RunShellLine();

}  // namespace front
