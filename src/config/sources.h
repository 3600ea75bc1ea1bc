// Option sources: init file, VEMOINIT, command line, file list, target directory.
#pragma once
#include <array>
#include <cstdint>

namespace config {

constexpr std::size_t kLineSize = 256;    // LineBuf, terminator included
constexpr std::size_t kTgtDirSize = 64;   // TgtDir, terminator included
constexpr int kMaxIniNesting = 8;         // init files naming init files
// Paths named for reading (-I, @list), terminator included: as long as a line
// the shell takes, so that a path works alike from every source.
constexpr std::size_t kReadPathSize = 256;

extern std::array<char, kLineSize> LineBuf;  // shared line buffer
extern char** FileList;                      // selected names; null means all (set below)
extern std::array<char, kTgtDirSize> TgtDir; // cp target, in directory form
constexpr std::size_t kTgtFileSize = kLineSize;  // TgtFile, terminator included
extern std::array<char, kTgtFileSize> TgtFile;   // target file of a new command word
extern int IniDepth;                         // init files being read right now

void GetAllOptions(char** Xargs, int Xargn, int8_t OSCmd, const char* VemoPath);
void GetIniOptions(const char* INIfile, int8_t _INI_);
char** GetListFile(const char* ListFile);
void GetFileList(char** Yargs, int Yargn, int8_t OsCmd);

// FileList has one owner, these three functions: words of an argument vector
// are only borrowed (the vector's maker releases them), a list file's vector
// belongs to the list and goes with it (_FFL_ tells which). Setting a new list
// drops the old one first.
void BorrowFileList(char** words);
void AdoptListFile(char** lines);
// Drops the list; a list file's vector is released, with message 32 under the
// name funct (no message when funct is null).
void DropFileList(const char* funct);

}  // namespace config
