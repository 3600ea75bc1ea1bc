// Helpers of the bad-input and no-data-lost tests: catalogue slots written
// exactly as given, dumps cut to a few tracks, and a snapshot of a directory
// tree to prove that a run changed nothing it was not asked to change.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"

namespace harden {

using kit::Bytes;
using kit::ListDir;
using kit::MakeDir;
using kit::PutEntry;
using kit::SetFileCount;

constexpr char kDump[] = "disk.trd";
constexpr int kStatusError = 4;
constexpr int kStatusFatal = 5;
constexpr int kRunTimeout = 10;  // a run that takes longer hangs

inline kit::Entry MakeEntry(const std::string& name, uint8_t type, uint16_t w9, uint16_t w11, uint8_t sectors,
                            uint8_t track, uint8_t sector = 0) {
  kit::Entry e;
  e.name = name;
  e.type = type;
  e.w9 = w9;
  e.w11 = w11;
  e.sectors = sectors;
  e.track = track;
  e.sector = sector;
  return e;
}

// A raw 1:1 dump, cut after `tracks` logical tracks when tracks > 0.
inline Bytes Raw(const kit::Disk& d, int tracks = 0) {
  Bytes b = kit::RawDump(d);
  if (tracks > 0) b.resize(static_cast<std::size_t>(tracks) * kit::kTrackBytes);
  return b;
}

inline Bytes Ana(const kit::Disk& d, int tracks = 0, const kit::AnaOptions& opt = {}) {
  Bytes b = kit::AnaDump(d, opt);
  if (tracks > 0) b.resize(static_cast<std::size_t>(tracks) * kit::kAnaTrackBytes);
  return b;
}

// Every entry below root (relative path -> kind, mode and contents), leaving
// out the subtree `skip` (relative to root; "" skips nothing).
inline void SnapshotInto(const std::string& root, const std::string& rel, const std::string& skip,
                         std::map<std::string, std::string>& out) {
  for (const std::string& name : ListDir(root + (rel.empty() ? "" : "/" + rel))) {
    std::string r = rel.empty() ? name : rel + "/" + name;
    if (!skip.empty() && r == skip) continue;
    std::string path = root + "/" + r;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    std::string mode = std::to_string(st.st_mode);
    if (S_ISDIR(st.st_mode)) {
      out[r] = "dir " + mode;
      SnapshotInto(root, r, skip, out);
    } else if (S_ISREG(st.st_mode)) {
      Bytes b = kit::ReadBytes(path);
      out[r] = "file " + mode + " " + std::string(b.begin(), b.end());
    } else {
      out[r] = "other " + mode;
    }
  }
}

inline std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& skip = "") {
  std::map<std::string, std::string> out;
  SnapshotInto(root, "", skip, out);
  return out;
}

inline kit::Run Vemo(const std::string& dir, const std::vector<std::string>& args, const std::string& input = "") {
  kit::RunOptions opt;
  opt.cwd = dir;
  opt.input = input;
  opt.timeoutSeconds = kRunTimeout;
  return kit::RunVemo(args, opt);
}

inline std::string Copied(const std::string& name, const std::string& host) {
  return "(INFO ) MakeCopy: BetaDisk file '" + name + "' copied to '" + host + "'\n";
}

inline std::string Skipped(const std::string& name) {
  return "(WARN ) MakeCopy: BetaDisk file '" + name + "' skipped\n";
}

inline std::string CannotOpen(const std::string& host) {
  return "(ERROR) CopyFile: Unable to open file '" + host + "'\n";
}

}  // namespace harden
