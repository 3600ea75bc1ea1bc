// Runs the built vemo binary as a user would and captures what it did.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace kit {

struct Run {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status; 128 + signal when killed, -2 on time-out
};

struct RunOptions {
  std::string input;                          // standard input
  std::map<std::string, std::string> env;     // added to a clean environment
  std::string cwd;                            // working directory ("" = scratch of the caller)
  std::string binary;                         // "" = the built vemo
  int timeoutSeconds = 30;
};

// VEMO and VEMOINIT are never inherited: only what opt.env sets is seen.
Run RunVemo(const std::vector<std::string>& args, const RunOptions& opt = {});

// A fresh empty directory for one test.
std::string ScratchDir();
// Copies the built binary into dir (to test the init file beside it).
std::string CopyBinary(const std::string& dir);
std::string BinaryPath();

}  // namespace kit
