// Shared pieces of the fuzz targets: putting the process-wide state back to
// what a fresh process has, running code the way the shell does (a fatal
// message returns instead of ending the fuzzer), and a scratch directory.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/directory.h"
#include "config/options.h"
#include "config/settings.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "extract/naming.h"
#include "front/shell.h"
#include "image/geometry.h"
#include "image/mount.h"

namespace fuzz {

// A broken invariant is a finding: stop with a report the fuzzer keeps.
#define FUZZ_CHECK(cond)                                                                 \
  do {                                                                                   \
    if (!(cond)) {                                                                       \
      std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

constexpr int8_t kInitialDbgLvl = 2;

// Every setting and flag back to its initial value, the end-of-command reset
// run, and the shared buffers emptied.
inline void ResetSettings() {
  // Quiet and non-fatal while the reset itself unmounts anything left over.
  config::O_DbgLvl = kInitialDbgLvl;
  config::_CAL_ = 0;
  try {
    image::CleanUp();
  } catch (...) {
  }
  config::O_DbgLvl = kInitialDbgLvl;
  config::O_InterLeave = 0;
  config::O_MediaType = 1;
  config::O_BetaDump.fill('\0');
  config::LongDumpName.clear();
  config::O_ConverType = 1;
  config::O_DataChar = 'A';
  config::O_DataType = 3;
  config::O_odTrk = 0;
  config::O_Prompt.fill('\0');
  config::O_Prompt[0] = '$';
  config::O_Prompt[1] = ' ';
  config::_LNG_ = 0;
  config::_SEF_ = 0;
  config::_FSL_ = 0;
  config::_FDC_ = 0;
  config::_SMS_ = 0;
  config::_ASC_ = 0;
  config::_FIL_ = 0;
  config::_FFL_ = 0;
  config::_TF2_ = 0;
  config::_CAL_ = 1;
  config::_BFO_ = 0;
  config::_FPC_ = 0;
  config::LineBuf.fill('\0');
  config::TgtDir.fill('\0');
  config::FileList = nullptr;
  config::IniDepth = 0;
  diag::ErrLvl = 0;
  diag::Fatals = 0;
  catalogue::Dp = 0;
  catalogue::BDp = 0;
  extract::DOSFcreated = false;
}

// What must hold after every command, fatal or not: nothing left open or
// allocated, the per-command settings back.
inline void CheckClean() {
  FUZZ_CHECK(config::_BFO_ == 0);
  FUZZ_CHECK(config::_FFL_ == 0);
  FUZZ_CHECK(config::_FPC_ == 0);
  FUZZ_CHECK(config::FileList == nullptr);
  FUZZ_CHECK(front::PendCall == nullptr);
  FUZZ_CHECK(extract::DOSFp == nullptr);
  FUZZ_CHECK(config::_TF2_ == 0 && config::_LNG_ == 0 && config::_ASC_ == 0);
  FUZZ_CHECK(config::O_DataType == 3);
}

enum class Outcome { kDone, kRecovered, kEnded };

// Runs what is in LineBuf as a typed shell line. A fatal message comes back
// as a recovery; an end of the process (exit) as kEnded.
inline Outcome RunLine() {
  config::_CAL_ = 0;
  try {
    front::RunShellLine();
    return Outcome::kDone;
  } catch (const diag::ShellRecovery& r) {
    diag::Fatals = r.fatals;
    return Outcome::kRecovered;
  } catch (const diag::ProcessEnd&) {
    return Outcome::kEnded;
  }
}

// Puts a line into LineBuf; false when it would not fit (the shell refuses
// such a line too).
inline bool SetLine(const std::string& line) {
  if (line.size() >= config::kLineSize) return false;
  std::memcpy(config::LineBuf.data(), line.c_str(), line.size() + 1);
  return true;
}

// ---- Scratch directory ----------------------------------------------------
// Below $VEMO_FUZZ_SCRATCH when set (run.sh removes that directory at the
// end, also what killed fuzzing processes left behind); else in memory when
// the host offers it, since the disk target writes a dump per input.
inline std::string MakeScratch(const char* tag) {
  const char* base = std::getenv("VEMO_FUZZ_SCRATCH");
  if (!base || !*base) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string templ = std::string(base) + "/vfz-" + tag + "-XXXXXX";
  if (!mkdtemp(templ.data())) std::abort();
  return templ;
}

// Removes everything below dir (not dir itself).
inline void EmptyDir(const std::string& dir) {
  DIR* dp = opendir(dir.c_str());
  if (!dp) return;
  while (dirent* de = readdir(dp)) {
    std::string n = de->d_name;
    if (n == "." || n == "..") continue;
    std::string path = dir + "/" + n;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      EmptyDir(path);
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());
    }
  }
  closedir(dp);
}

inline void RemoveTree(const std::string& dir) {
  EmptyDir(dir);
  rmdir(dir.c_str());
}

inline bool WriteAll(const std::string& path, const uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Standard input from a file (or /dev/null), for dc and the shell loop.
inline void StdinFrom(const char* path) {
  if (!std::freopen(path, "r", stdin)) std::abort();
}

}  // namespace fuzz
