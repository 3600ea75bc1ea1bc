// Option sources: init file, VEMOINIT, command line, file list, target directory.
#pragma once
#include <array>
#include <cstdint>

namespace config {

constexpr std::size_t kLineSize = 256;    // LineBuf, terminator included
constexpr std::size_t kTgtDirSize = 64;   // TgtDir, terminator included
constexpr int kMaxIniNesting = 8;         // init files naming init files

extern std::array<char, kLineSize> LineBuf;  // shared line buffer
extern char** FileList;                      // selected names; null means all
extern std::array<char, kTgtDirSize> TgtDir; // cp target, in directory form
constexpr std::size_t kTgtFileSize = kLineSize;  // TgtFile, terminator included
extern std::array<char, kTgtFileSize> TgtFile;   // target file of a new command word
extern int IniDepth;                         // init files being read right now

void GetAllOptions(char** Xargs, int Xargn, int8_t OSCmd, const char* VemoPath);
void GetIniOptions(const char* INIfile, int8_t _INI_);
char** GetListFile(const char* ListFile);
void GetFileList(char** Yargs, int Yargn, int8_t OsCmd);

}  // namespace config
