// The command table and the dispatcher shared by main and the shell.
#pragma once
#include <cstdint>

namespace front {

constexpr int kCommandCount = 7;
constexpr int8_t kLs = 0, kDf = 1, kDi = 2, kCp = 3, kOd = 4, kDc = 5, kSh = 6;
extern const char* const Cmd[kCommandCount];

int8_t GetCommand(const char* command);
void Execute(int8_t OSCmd);
// Everything main does after the entry trace; returns the exit status.
int RunMain(int argc, char** argv);

}  // namespace front
