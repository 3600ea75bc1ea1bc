// Running the independent ZX Spectrum tools (fuse-emulator-utils, zmakebas)
// from a test: output capture, and a skip with a note when a tool is missing
// (a failure in CI, where .ci/run installs them).
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace toolkit {

struct ToolRun {
  std::string out;  // standard output and standard error
  int status = -1;
};

inline ToolRun Tool(const std::string& dir, const std::string& command) {
  constexpr std::size_t kChunk = 4096;
  ToolRun t;
  const std::string cmd = "cd '" + dir + "' && " + command + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return t;
  char buf[kChunk];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) t.out.append(buf, n);
  const int st = pclose(p);
  t.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return t;
}

inline bool OnPath(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
    if (access((std::string(dir) + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

// Call from SetUp: a skip or failure there keeps the test body from running.
inline void RequireTools(const std::vector<std::string>& tools) {
  std::string missing;
  for (const auto& t : tools)
    if (!OnPath(t)) missing += " " + t;
  if (missing.empty()) return;
  const char* ci = std::getenv("CI");
  if (ci && std::string(ci) == "true") FAIL() << "tools missing in CI:" << missing;
  GTEST_SKIP() << "NOTE: tools not installed (" << missing << " ); install fuse-emulator-utils and zmakebas";
}

}  // namespace toolkit
