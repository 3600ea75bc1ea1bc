// Helpers shared by the end-to-end tests of ls and cp: placing catalogue
// entries exactly, running vemo on a raw dump in a scratch directory, and
// building the header and tape-block bytes that cp is expected to write.
#pragma once
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"

namespace cpkit {

using kit::Bytes;
using kit::ListDir;
using kit::PutEntry;
using kit::SetFileCount;

constexpr char kDumpName[] = "disk.trd";
constexpr int kNameLen = 8;
constexpr int kTapeNameLen = 10;
constexpr uint8_t kHeaderFlag = 0x00;
constexpr uint8_t kDataFlag = 0xFF;
constexpr uint8_t kPad = 0xFF;

// Moves the free position of the builder to the start of a track.
inline void NextFileAt(kit::Disk& d, int track, int sector = 0) {
  d.nextTrack = track;
  d.nextSector = sector;
}

// Raw 1:1 dump in dir; tracks > 0 cuts the dump after that many tracks.
inline void PutDisk(const std::string& dir, const kit::Disk& d, int tracks = 0) {
  Bytes dump = kit::RawDump(d);
  if (tracks > 0) dump.resize(static_cast<std::size_t>(tracks) * kit::kTrackBytes);
  kit::WriteFile(dir + "/" + kDumpName, dump);
}

inline kit::Run Vemo(const std::string& dir, const std::vector<std::string>& args,
                     const std::string& input = "") {
  kit::RunOptions opt;
  opt.cwd = dir;
  opt.input = input;
  return kit::RunVemo(args, opt);
}

// `vemo <command> -M0 -Fdisk.trd <rest...>` in dir.
inline kit::Run OnDisk(const std::string& dir, const std::string& command,
                       std::vector<std::string> rest) {
  std::vector<std::string> args = {command, "-M0", std::string("-F") + kDumpName};
  args.insert(args.end(), rest.begin(), rest.end());
  return Vemo(dir, args);
}

inline std::string MakeSubdir(const std::string& dir, const std::string& name) {
  std::string path = dir + "/" + name;
  mkdir(path.c_str(), 0755);
  return path;
}

// The lines of text that contain needle, each with its newline.
inline std::string LinesWith(const std::string& text, const std::string& needle) {
  std::string got;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::size_t stop = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, stop - pos);
    if (line.find(needle) != std::string::npos) got += line;
    pos = stop;
  }
  return got;
}

// Temporary names are vemo + six unique characters; tests see them masked.
inline std::string MaskTemp(const std::string& text) {
  static const std::regex kTemp("vemo[A-Za-z0-9]{6}");
  return std::regex_replace(text, kTemp, "vemoXXXXXX");
}

inline bool IsTempName(const std::string& name) {
  static const std::regex kTemp("vemo[A-Za-z0-9]{6}");
  return std::regex_match(name, kTemp);
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline Bytes Word(unsigned v) {
  return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)};
}

inline Bytes Slice(const Bytes& b, std::size_t off, std::size_t n) {
  if (off >= b.size()) return {};
  n = std::min(n, b.size() - off);
  return Bytes(b.begin() + static_cast<long>(off), b.begin() + static_cast<long>(off + n));
}

inline uint8_t Xor(uint8_t seed, const Bytes& b) {
  for (uint8_t v : b) seed ^= v;
  return seed;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The 17-byte tape header.
inline Bytes TapeHeader(uint8_t kind, const std::string& name, unsigned totLen, unsigned param1,
                        unsigned param2) {
  std::string padded = name;
  padded.resize(kTapeNameLen, ' ');
  return Cat({{kind}, Text(padded), Word(totLen), Word(param1), Word(param2)});
}

// A .tap block: length word (body + flag + checksum), flag, body, checksum.
inline Bytes TapBlock(uint8_t flag, const Bytes& body) {
  return Cat({Word(static_cast<unsigned>(body.size() + 2)), {flag}, body, {Xor(flag, body)}});
}

// The 9-byte RS232 header.
inline Bytes Rs232Header(uint8_t kind, unsigned totLen, unsigned address, const Bytes& tail4) {
  return Cat({{kind}, Word(totLen), Word(address), tail4});
}

inline std::string Copied(const std::string& name, const std::string& host) {
  return "(INFO ) MakeCopy: BetaDisk file '" + name + "' copied to '" + host + "'\n";
}

inline std::string Skipped(const std::string& name) {
  return "(WARN ) MakeCopy: BetaDisk file '" + name + "' skipped\n";
}

inline std::string RunsFrom(const std::string& name, unsigned line) {
  return "(INFO ) RunLine: Program '" + name + "' runs from line " + std::to_string(line) + "\n";
}

}  // namespace cpkit
