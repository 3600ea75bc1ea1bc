#include "config/sources.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/options.h"
#include "config/settings.h"
#include "diag/messages.h"
#include "front/verbs.h"
#include "host/host.h"
#include "util/argv.h"
#include "util/strings.h"

namespace config {

std::array<char, kLineSize> LineBuf = {};
char** FileList = nullptr;
std::array<char, kTgtDirSize> TgtDir = {};
std::array<char, kTgtFileSize> TgtFile = {};
int IniDepth = 0;

namespace {

constexpr int8_t kCp = 3;
constexpr const char* kIniName = "vemo.ini";
constexpr int kMessageTooLong = 29;
constexpr int kMsgIniAgain = 105;  // init-file name

// An init file being read right now, known by identity: a file reached again
// through another name or link is the same file.
struct IniFile {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool told = false;  // its "already being read" message was given
};
std::array<IniFile, kMaxIniNesting> IniStack;  // IniDepth of them in use

// True (and one message for the file) when the init file at path is one of
// those being read: reading it again would only repeat what it sets, and a
// file naming itself k times would be read k to the power of the nesting.
bool AlreadyBeingRead(const char* path, IniFile* id) {
  if (!host::FileIdentity(path, &id->device, &id->inode)) return false;
  for (int i = 0; i < IniDepth; ++i) {
    IniFile& f = IniStack[static_cast<std::size_t>(i)];
    if (f.device != id->device || f.inode != id->inode) continue;
    if (!f.told) diag::Say(diag::kWarn, kMsgIniAgain, diag::EStat[diag::kWarn], "GetIniOptions", path);
    f.told = true;
    return true;
  }
  return false;
}

using diag::kDebug;
using diag::kError;
using diag::kFatal;

// Length of a directory name in directory form (with its separator).
std::size_t DirFormLength(const char* dir) {
  std::size_t len = std::strlen(dir);
  return len > 0 && !host::IsSeparator(dir[len - 1]) ? len + 1 : len;
}

// Copies a directory into LineBuf in directory form and appends vemo.ini.
// A text that does not fit is refused whole (message 29): a cut path could
// name another file.
bool IniPathInto(const char* dir, const char* what) {
  if (DirFormLength(dir) + std::strlen(kIniName) >= kLineSize) {
    diag::Say(kError, kMessageTooLong, diag::EStat[kError], "GetAllOptions", what);
    return false;
  }
  util::strtodir(LineBuf.data(), dir);
  std::strcat(LineBuf.data(), kIniName);
  return true;
}

void FindIniFile(const char* VemoPath) {
  const char* vemo = host::GetEnv("VEMO");
  if (vemo && *vemo) {
    if (IniPathInto(vemo, vemo)) GetIniOptions(LineBuf.data(), 0);
    return;
  }
  char* dir = util::dirname(VemoPath);
  if (!dir) diag::Say(kFatal, 39, diag::EStat[kFatal], "GetAllOptions", "init-file directory");
  bool fits = IniPathInto(dir, dir);
  diag::Say(kDebug, 31, diag::EStat[kDebug], "GetAllOptions", diag::Addr(dir), "init-file directory");
  diag::Say(kDebug, 32, diag::EStat[kDebug], "GetAllOptions", diag::Addr(dir), "init-file directory");
  std::free(dir);
  if (fits) GetIniOptions(LineBuf.data(), 1);
}

void ApplyVemoInit() {
  const char* text = host::GetEnv("VEMOINIT");
  if (!text) return;
  if (!util::stpncpy(LineBuf.data(), text, kLineSize))
    diag::Say(kError, kMessageTooLong, diag::EStat[kError], "GetAllOptions", "$VEMOINIT");
  char** words = util::strtova(LineBuf.data(), util::kWordDelims);
  if (!words) diag::Say(kFatal, 39, diag::EStat[kFatal], "GetAllOptions", "$VEMOINIT");
  diag::Say(kDebug, 31, diag::EStat[kDebug], "GetAllOptions", diag::Addr(words), "$VEMOINIT");
  try {
    GetOptions(words);
  } catch (...) {
    std::free(words);
    throw;
  }
  diag::Say(kDebug, 32, diag::EStat[kDebug], "GetAllOptions", diag::Addr(words), "$VEMOINIT");
  std::free(words);
}

// A path named for reading is refused whole when too long (message 42 at the
// level of a file that cannot be read), never cut to another name.
bool PathFits(const char* path, int8_t level, const char* funct) {
  if (std::strlen(path) < kReadPathSize) return true;
  diag::Say(level, diag::kMsgPathTooLong, diag::EStat[level], funct, path, static_cast<unsigned>(kReadPathSize - 1));
  return false;
}

void DumpIfDebug(const char* funct, const char* setting, const char* moment) {
  if (!diag::Admit(kDebug)) return;
  diag::ShowSettings(funct, setting, moment);
}

// Sets TgtDir from the last word of a cp line and removes that word.
void TakeTargetDir(char** Yargs, int Yargn) {
  char* word = Yargn > 0 ? Yargs[Yargn - 1] : Yargs[-1];
  if (!host::Exists(word)) diag::Say(kFatal, 38, diag::EStat[kFatal], "GetAllOptions", word);
  if (DirFormLength(word) >= kTgtDirSize) {
    // Never cut: a cut path could name another, existing directory.
    diag::Say(kFatal, diag::kMsgPathTooLong, diag::EStat[kFatal], "GetAllOptions", word,
              static_cast<unsigned>(kTgtDirSize - 1));
  }
  util::strtodir(TgtDir.data(), word);
  if (Yargn > 0) Yargs[Yargn - 1] = nullptr;
}

// A new command word's target: the last word, which must not be an option.
// Returns the word, taken off the list, or ends with message 45.
char* TakeTargetWord(char** Yargs, int Yargn, const char* command, const char* what) {
  char* word = Yargn > 0 ? Yargs[Yargn - 1] : nullptr;
  if (!word || word[0] == '-')
    diag::Say(kFatal, diag::kMsgNoTarget, diag::EStat[kFatal], "GetAllOptions", command, what);
  Yargs[Yargn - 1] = nullptr;
  return word;
}

// The target of a new command word that names one: a directory as cp takes it, or
// a file whose whole path is kept (never cut: a cut path names another file).
void TakeVerbTarget(char** Yargs, int Yargn, const front::Verb& verb) {
  if (verb.target == front::Target::kDirectory) {
    const char* word = Yargn > 0 ? Yargs[Yargn - 1] : nullptr;
    if (!word || word[0] == '-')
      diag::Say(kFatal, diag::kMsgNoTarget, diag::EStat[kFatal], "GetAllOptions", verb.word, "directory");
    TakeTargetDir(Yargs, Yargn);
  } else if (verb.target == front::Target::kFile) {
    const char* word = TakeTargetWord(Yargs, Yargn, verb.word, "file");
    if (std::strlen(word) >= kTgtFileSize)
      diag::Say(kFatal, diag::kMsgPathTooLong, diag::EStat[kFatal], "GetAllOptions", word,
                static_cast<unsigned>(kTgtFileSize - 1));
    std::strcpy(TgtFile.data(), word);
  }
}

}  // namespace

void GetAllOptions(char** Xargs, int Xargn, int8_t OSCmd, const char* VemoPath) {
  diag::TraceArgs("GetAllOptions", Xargs, "Xargs", "(char)OSCmd=%u (int)Xargn=%d (char*)VemoPath=%s ",
                  static_cast<unsigned>(static_cast<uint8_t>(OSCmd)), Xargn, VemoPath);
  DumpIfDebug("GetAllOptions", "Default", "at startup");
  FindIniFile(VemoPath);
  ApplyVemoInit();
  DumpIfDebug("GetAllOptions", "Current", "after $VEMOINIT");
  GetOptions(Xargs);
  GetFileList(Xargs, Xargn, OSCmd);
  DumpIfDebug("GetAllOptions", "Current", "after commandline-options");
}

void GetIniOptions(const char* INIfile, int8_t _INI_) {
  diag::Trace("GetIniOptions", "(char*)INIfile=%s (char)_INI_=%s\n", INIfile, _INI_ ? "TRUE" : "FALSE");
  if (!PathFits(INIfile, kError, "GetIniOptions")) return;
  if (!host::Exists(INIfile)) {
    diag::Say(_INI_ ? kDebug : kError, 36, diag::EStat[_INI_ ? kDebug : kError], "GetIniOptions", "Init",
              INIfile);
    return;
  }
  IniFile id;
  if (AlreadyBeingRead(INIfile, &id)) return;
  // Distinct init files naming each other are cut at this depth.
  if (IniDepth >= kMaxIniNesting) {
    diag::Say(kError, 35, diag::EStat[kError], "GetIniOptions", "read", "init", INIfile);
    return;
  }
  char** lines = util::fget_va(INIfile, util::kLineDelims);
  if (!lines) {
    diag::Say(kError, 35, diag::EStat[kError], "GetIniOptions", "read", "init", INIfile);
    return;
  }
  diag::Say(kDebug, 31, diag::EStat[kDebug], "GetIniOptions", diag::Addr(lines), INIfile);
  IniStack[static_cast<std::size_t>(IniDepth)] = id;
  ++IniDepth;
  try {
    GetOptions(lines);
  } catch (...) {
    --IniDepth;
    util::free_va(lines);
    throw;
  }
  --IniDepth;
  if (diag::Admit(kDebug)) {
    diag::ErrMsg(32, diag::EStat[kDebug], "GetIniOptions", diag::Addr(lines), INIfile);
    diag::ShowSettings("GetIniOptions", "Current", "after reading init-file");
  }
  util::free_va(lines);
}

char** GetListFile(const char* ListFile) {
  diag::Trace("GetListFile", "(char*)ListFile=%s\n", ListFile);
  PathFits(ListFile, kFatal, "GetListFile");
  if (!host::Exists(ListFile)) diag::Say(kFatal, 36, diag::EStat[kFatal], "GetListFile", "List", ListFile);
  char** lines = util::fget_va(ListFile, util::kLineDelims);
  if (!lines) diag::Say(kFatal, 35, diag::EStat[kFatal], "GetListFile", "read", "list", ListFile);
  diag::Say(kDebug, 31, diag::EStat[kDebug], "GetListFile", diag::Addr(lines), ListFile);
  return lines;
}

void GetFileList(char** Yargs, int Yargn, int8_t OsCmd) {
  diag::TraceArgs("GetFileList", Yargs, "Yargs", "(char)OsCmd=%u (int)Yargn=%d ",
                  static_cast<unsigned>(static_cast<uint8_t>(OsCmd)), Yargn);
  if (OsCmd == kCp) TakeTargetDir(Yargs, Yargn);
  if (const front::Verb* verb = front::VerbOf(OsCmd)) TakeVerbTarget(Yargs, Yargn, *verb);
  int i = 0;
  while (Yargs[i] && Yargs[i][0] == '-') ++i;
  if (!Yargs[i]) return;
  for (int j = i; Yargs[j]; ++j) {
    if (std::strcmp(Yargs[j], "*") == 0) {
      DropFileList("GetFileList");
      return;
    }
    if (Yargs[j][0] == '@') {
      AdoptListFile(GetListFile(Yargs[j] + 1));
      return;
    }
  }
  BorrowFileList(Yargs + i);
}

void BorrowFileList(char** words) {
  DropFileList("GetFileList");
  FileList = words;
}

void AdoptListFile(char** lines) {
  DropFileList("GetFileList");
  FileList = lines;
  _FFL_ = 1;
}

void DropFileList(const char* funct) {
  char** list = FileList;
  FileList = nullptr;
  if (!_FFL_) return;
  _FFL_ = 0;
  if (funct) diag::Say(kDebug, 32, diag::EStat[kDebug], funct, diag::Addr(list), "listfile");
  util::free_va(list);
}

}  // namespace config
