// Shell lines on arbitrary text: options, file lists, list files, built-ins,
// fatal messages in the middle of a session.
//
// Input: one mode byte, then the text, split into lines at line feeds.
//   mode bit 1 clear, bit 0 clear: every line goes through the shell's line
//              runner, one by one;
//   mode bit 1 clear, bit 0 set: the whole text is standard input of the
//              shell loop itself (prompt, line reading, recovery, end of input);
//   mode bit 1 set: a start-up, as a process begins: one length byte n and n
//              bytes that become the list file L, then the first line gives
//              the process arguments (command word, options, names, @L, ...)
//              split at blanks, and the other lines are standard input (typed
//              lines for sh, expressions for dc).
// The process works in a scratch directory holding a raw dump d, an AnaDisk
// dump a, a list file l, an init file i (which names itself) and a directory
// o. Lines that could reach outside it (absolute paths, "..") are dropped,
// and the working directory is put back after every input.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "front/dispatch.h"
#include "front/shell.h"
#include "fuzz_reset.h"
#include "seed_disks.h"

namespace {

constexpr std::size_t kMaxLine = 255;  // what the shell runs at most
constexpr uint8_t kLoopMode = 1;
constexpr uint8_t kStartUpMode = 2;
constexpr const char* kStartUpList = "L";  // the list file a start-up input writes

std::string gDir;
std::string gHome;  // the fuzzer's own working directory, put back after every input
// Fixture name -> its size and modification time: the tool must never change them.
std::map<std::string, std::pair<off_t, long>> gFixtures;

void RemoveScratch() { fuzz::RemoveTree(gDir); }

void PutFixture(const std::string& name, const kit::Bytes& bytes) {
  std::string path = gDir + "/" + name;
  if (!fuzz::WriteAll(path, bytes.data(), bytes.size())) std::abort();
  struct stat st;
  stat(path.c_str(), &st);
  gFixtures[name] = {st.st_size, static_cast<long>(st.st_mtim.tv_nsec ^ st.st_mtim.tv_sec)};
}

kit::Bytes Text(const std::string& s) { return kit::Bytes(s.begin(), s.end()); }

// Removes what the last input created; checks the fixtures are untouched.
void Restore() {
  FUZZ_CHECK(chdir(gDir.c_str()) == 0);
  DIR* dp = opendir(gDir.c_str());
  std::size_t seen = 0;
  while (dirent* de = readdir(dp)) {
    std::string n = de->d_name;
    if (n == "." || n == ".." || n == "o") continue;
    auto it = gFixtures.find(n);
    std::string path = gDir + "/" + n;
    if (it == gFixtures.end()) {
      unlink(path.c_str());
      continue;
    }
    ++seen;
    struct stat st;
    FUZZ_CHECK(stat(path.c_str(), &st) == 0);
    FUZZ_CHECK(st.st_size == it->second.first);
    FUZZ_CHECK(static_cast<long>(st.st_mtim.tv_nsec ^ st.st_mtim.tv_sec) == it->second.second);
  }
  closedir(dp);
  FUZZ_CHECK(seen == gFixtures.size());
  fuzz::EmptyDir(gDir + "/o");
}

// With VEMO_FUZZ_SKIP_KNOWN set, lines that only repeat an already reported
// finding are left out, so that a long run can find others: a debug level
// option whose value byte is 80h to AFh (the level wraps to 80..127, which
// admits no message, not even a FATAL one).
bool RepeatsKnownFinding(const std::string& line) {
  static const bool skip = std::getenv("VEMO_FUZZ_SKIP_KNOWN") != nullptr;
  if (!skip) return false;
  for (std::size_t p = line.find("-D"); p != std::string::npos; p = line.find("-D", p + 1)) {
    const auto v = static_cast<uint8_t>(p + 2 < line.size() ? line[p + 2] : 0);
    if (v >= 0x80 && v <= 0xAF) return true;
  }
  return false;
}

// A line stays inside the scratch directory when no path in it is absolute
// and none climbs out.
bool StaysInside(std::string line) {
  if (RepeatsKnownFinding(line)) return false;
  for (char& ch : line)
    if (ch == '\\') ch = '/';
  if (line.find("..") != std::string::npos) return false;
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    std::string word = line.substr(pos, end - pos);
    pos = end + 1;
    if (!word.empty() && word[0] == '-') word = word.size() > 2 ? word.substr(2) : "";
    else if (!word.empty() && word[0] == '@') word = word.substr(1);
    if (!word.empty() && word[0] == '/') return false;
  }
  return true;
}

std::vector<std::string> Lines(const uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(data[i]);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

void RunLines(const std::vector<std::string>& lines) {
  fuzz::StdinFrom("/dev/null");
  for (std::string line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine || !StaysInside(line)) continue;
    fuzz::SetLine(line);
    fuzz::Outcome o = fuzz::RunLine();
    fuzz::CheckClean();
    if (o == fuzz::Outcome::kEnded) break;
  }
}

// The lines that stay inside the scratch directory become standard input.
void StdinLines(const std::vector<std::string>& lines, std::size_t first) {
  std::string script;
  for (std::size_t i = first; i < lines.size(); ++i)
    if (StaysInside(lines[i])) script += lines[i] + "\n";
  std::string path = gDir + "/.stdin";
  fuzz::WriteAll(path, reinterpret_cast<const uint8_t*>(script.data()), script.size());
  fuzz::StdinFrom(path.c_str());
}

void RunShellLoop(const std::vector<std::string>& lines) {
  StdinLines(lines, 0);
  try {
    front::VemoShell();
  } catch (const diag::ProcessEnd& end) {
    // End of input ends the shell as exit does, with status 0.
    FUZZ_CHECK(end.status == 0);
  }
  fuzz::CheckClean();
}

// A whole process run: start-up sources, the command, for sh the shell loop on
// the typed lines, and the release of everything at the end.
void RunStartUp(const uint8_t* data, std::size_t size) {
  const std::size_t listLen = size > 0 ? data[0] : 0;
  if (size < 1 + listLen) return;
  fuzz::WriteAll(gDir + "/" + kStartUpList, data + 1, listLen);
  const std::vector<std::string> lines = Lines(data + 1 + listLen, size - 1 - listLen);
  if (lines.empty() || !StaysInside(lines[0])) return;
  std::string words = lines[0];
  std::vector<char*> argv = {const_cast<char*>("vemo")};
  for (char* w = std::strtok(words.data(), " "); w; w = std::strtok(nullptr, " ")) argv.push_back(w);
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  StdinLines(lines, 1);
  front::RunMain(argc, argv.data());
  // The process would end here: nothing may be left open or allocated.
  FUZZ_CHECK(config::_BFO_ == 0 && config::_FFL_ == 0 && config::_FPC_ == 0);
  FUZZ_CHECK(config::FileList == nullptr && front::PendCall == nullptr);
  FUZZ_CHECK(extract::DOSFp == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gDir = fuzz::MakeScratch("shell");
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) std::abort();
  gHome = cwd;
  std::atexit(RemoveScratch);
  PutFixture("d", fuzz::SampleRaw());
  PutFixture("a", fuzz::SampleAna(2));
  PutFixture("l", Text("prog\r\nnums\n\n*s*\x1a"));
  PutFixture("i", Text("-M0\r\n-Fd\r\n-Ii\r\nremark\n-D0\n"));
  mkdir((gDir + "/o").c_str(), 0755);
  // The start-up reads no init file or option words of the fuzzer's own
  // environment.
  unsetenv("VEMO");
  unsetenv("VEMOINIT");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Restore();
  fuzz::ResetSettings();
  if (data[0] & kStartUpMode) {
    RunStartUp(data + 1, size - 1);
  } else {
    const std::vector<std::string> lines = Lines(data + 1, size - 1);
    if (data[0] & kLoopMode) RunShellLoop(lines);
    else RunLines(lines);
  }
  Restore();
  FUZZ_CHECK(chdir(gHome.c_str()) == 0);
  return 0;
}
