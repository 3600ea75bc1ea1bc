// One whole disk command on arbitrary dump bytes, as typed in the shell.
//
// Input: four control bytes, then the dump file.
//   byte 0: bit 0 AnaDisk (-M1) else raw (-M0); bit 1 -S; bit 2 -u; bit 3 -s;
//           bit 4 -l (ls) or -c (od); bit 5 -i fixed; bit 6 -f;
//           bit 7 run cp again into the same directory (collision naming)
//   byte 1: bits 0-3 command (mod 9): ls df di od, cp -C0 .. cp -C4;
//           bit 4 the dump options go on a mount line first;
//           bits 5-7 the interleave digit for -i (1 to 8)
//   byte 2: the track od dumps; for a repeated cp, bit 7 asks for twelve runs
//           (every digit name taken, then the temporary name)
//   byte 3: bits 0-2 debug level; bits 3-4 -# or -$; bit 5 -dZ;
//           bits 6-7 file list: all, a pattern, a list file, one name
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz_reset.h"

namespace {

constexpr std::size_t kControlBytes = 4;
constexpr int kCommands = 9;
constexpr int kFirstCp = 4;
constexpr int kShortRepeat = 2;
constexpr int kLongRepeat = 12;  // ten digit names, the wanted name, a temporary one
constexpr int8_t kLevels[8] = {2, 2, 2, 3, 4, 5, 0, 1};
constexpr const char* kCommandWords[kFirstCp] = {"ls", "df", "di", "od"};
constexpr const char* kLists[4] = {"*", "*a*", "@", "prog"};

std::string gDir;   // scratch directory of this process
std::string gDump;  // the dump file
std::string gOut;   // the target directory of cp
std::string gList;  // a list file

void RemoveScratch() { fuzz::RemoveTree(gDir); }

bool Bit(uint8_t byte, int n) { return (byte >> n) & 1; }

// The dump options: media type, file, interleave, reading mode.
std::string DumpOptions(const uint8_t* c) {
  std::string o = Bit(c[0], 0) ? " -M1" : " -M0";
  o += " -F" + gDump;
  if (Bit(c[0], 5)) o += std::string(" -i") + static_cast<char>('1' + (c[1] >> 5));
  o += Bit(c[0], 1) ? " -S" : " -S-";
  return o;
}

std::string CommandLine(const uint8_t* c, bool withDumpOptions) {
  const int command = (c[1] & 0x0F) % kCommands;
  std::string line = command < kFirstCp ? kCommandWords[command] : "cp";
  if (withDumpOptions) line += DumpOptions(c);
  line += " -D" + std::to_string(kLevels[c[3] & 7]);
  if (Bit(c[0], 2)) line += " -u";
  if (Bit(c[0], 3)) line += " -s";
  if (Bit(c[0], 4)) line += command == 3 ? " -c" : " -l";
  if (Bit(c[0], 6)) line += " -f";
  if (((c[3] >> 3) & 3) == 1) line += " -#";
  if (((c[3] >> 3) & 3) == 2) line += " -$";
  if (Bit(c[3], 5)) line += " -dZ";
  if (command == 3) line += " -t" + std::to_string(c[2]);
  if (command >= kFirstCp) line += " -C" + std::to_string(command - kFirstCp);
  const char* list = kLists[c[3] >> 6];
  line += " ";
  line += list[0] == '@' ? "@" + gList : list;
  if (command >= kFirstCp) line += " " + gOut;
  return line;
}

std::map<std::string, std::vector<uint8_t>> Snapshot(const std::string& dir) {
  std::map<std::string, std::vector<uint8_t>> files;
  DIR* dp = opendir(dir.c_str());
  if (!dp) return files;
  while (dirent* de = readdir(dp)) {
    std::string n = de->d_name;
    if (n == "." || n == "..") continue;
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen((dir + "/" + n).c_str(), "rb")) {
      int ch;
      while ((ch = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(ch));
      std::fclose(f);
    }
    files[n] = bytes;
  }
  closedir(dp);
  return files;
}

void RunCommand(const std::string& line) {
  if (!fuzz::SetLine(line)) return;
  fuzz::RunLine();
  fuzz::CheckClean();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gDir = fuzz::MakeScratch("disk");
  gDump = gDir + "/d";
  gOut = gDir + "/o";
  gList = gDir + "/l";
  std::atexit(RemoveScratch);
  fuzz::StdinFrom("/dev/null");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < kControlBytes) return 0;
  const uint8_t* c = data;
  fuzz::EmptyDir(gDir);
  mkdir(gOut.c_str(), 0755);
  static const char kListText[] = "prog\r\n*a\n\nbytes*\x1a";
  fuzz::WriteAll(gList, reinterpret_cast<const uint8_t*>(kListText), sizeof kListText - 1);
  const std::size_t dumpSize = size - kControlBytes;
  FUZZ_CHECK(fuzz::WriteAll(gDump, data + kControlBytes, dumpSize));
  fuzz::ResetSettings();

  const bool viaMount = Bit(c[1], 4);
  if (viaMount) RunCommand("mount" + DumpOptions(c));
  const std::string line = CommandLine(c, !viaMount);
  const bool isCp = (c[1] & 0x0F) % kCommands >= kFirstCp;
  const int runs = isCp && Bit(c[0], 7) ? (Bit(c[2], 7) ? kLongRepeat : kShortRepeat) : 1;
  std::map<std::string, std::vector<uint8_t>> before;
  for (int i = 0; i < runs; ++i) {
    RunCommand(line);
    // A later copy never changes or removes a host file an earlier one wrote.
    auto after = Snapshot(gOut);
    for (const auto& [name, bytes] : before) {
      auto it = after.find(name);
      FUZZ_CHECK(it != after.end());
      FUZZ_CHECK(it->second == bytes);
    }
    before = std::move(after);
  }
  // The dump is only ever read.
  struct stat st;
  FUZZ_CHECK(stat(gDump.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) == dumpSize);
  return 0;
}
