/*
 * Runs the interactive shell: it prompts, reads a line into LineBuf and splits it at the first
 * blank. A command or verb goes through ExecCommand, which restores the blank, splits the whole
 * line into PendCall words, sets _FPC_ so that ReleaseAll frees them, parses options and the file
 * list, and calls Execute. Any other word goes to the built-ins in ExecShell. A ShellRecovery
 * thrown while a line runs returns to the prompt with the fatal count it carries. End of input or
 * "exit" ends the process with status 0 after cleanup.
 */
#include "front/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/options.h"
#include "config/settings.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "front/dispatch.h"
#include "front/verbs.h"
#include "host/host.h"
#include "image/mount.h"
#include "util/argv.h"
#include "util/lines.h"
#include "util/strings.h"

namespace front {

char** PendCall = nullptr;

namespace {

using config::LineBuf;
using diag::EStat;
using diag::kDebug;
using diag::kError;
using diag::kFatal;
using diag::kInfo;
using diag::kWarn;

// Printed by "man".
constexpr const char* kManual =
    "ls\t[options] [filelist]\t\t\tList files\n"
    "cp\t[options] <filelist> <directory>\tCopy files\n"
    "df\t[options]\t\t\t\tShow free diskspace\n"
    "di\t[options]\t\t\t\tShow disk characteristics\n"
    "od\t[options]\t\t\t\tDump a track\n"
    "dc\t[options]\t\t\t\tDesk Calculator\n"
    "mount\t[options]\t\t\t\tMount a BetaDisk\n"
    "echo\t[string]\t\t\t\tShow string\n"
    "#\t[string]\t\t\t\tComment line\n"
    "cd\t<directory>\t\t\t\tChange directory\n"
    "exit\t\t\t\t\t\tExit shell\n"
    "help\t\t\t\t\t\tShow standard VEMO helpscreen\n"
    "man\t\t\t\t\t\tShow this screen\n"
    "env\t\t\t\t\t\tShow VEMO variables\n"
    "pwd\t\t\t\t\t\tShow present working directory\n"
    "\n";

// Cleans up first, then reports the fatal count; EndProcess ends the process, so this never
// returns.
[[noreturn]] void ExitShell() {
  image::CleanUp();
  diag::Say(kInfo, 41, EStat[kInfo], "ExecShell", static_cast<int>(diag::Fatals));
  diag::EndProcess(0);
}

void ShowMountStatus() {
  // An empty dump name means no mount.
  if (config::O_BetaDump[0] == '\0') {
    std::printf("Nothing mounted\n");
    return;
  }
  // The name as given: one too long to mount is shown whole (never cut to
  // another name) and not looked into.
  const char* kind = config::LongDumpName.empty() ? image::ContainerOf(config::O_BetaDump.data()) : nullptr;
  if (kind) {
    std::printf("BetaDisk '%s' mounted, %s image\n", config::GivenDumpName(), kind);
    return;
  }
  // A raw dump is read 1:1 unless -i fixed another interleave: an AnaDisk
  // dump's detected one stays in force for AnaDisk dumps only.
  const bool raw = config::O_MediaType == 0 || image::FoundRaw(config::O_BetaDump.data());
  // The interleave is stored zero-based and shown plus one: O_InterLeave 1 prints "2:1", and a raw
  // dump without a fixed interleave prints "1:1".
  const int interleave = raw && !config::_FIL_ ? 0 : config::O_InterLeave;
  std::printf("BetaDisk '%s' mounted, interleave %u:1", config::GivenDumpName(),
              static_cast<unsigned>(interleave + 1));
  if (raw) std::printf(", raw dump\n");
  else if (config::O_MediaType == 1) std::printf("%s, Anadisk dump\n", config::_FIL_ ? " (fixed)" : " (auto)");
}

}  // namespace


void RunShellLine() {
  util::strtrm(LineBuf.data());
  // A blank or all-space line does nothing.
  if (LineBuf[0] == '\0') return;
  char* blank = std::strchr(LineBuf.data(), ' ');
  // Without a blank, patchPos stays -1 and argum points at the terminator, so the argument is
  // empty.
  int patchPos = -1;
  char* argum = LineBuf.data() + std::strlen(LineBuf.data());
  if (blank) {
    // "cp -a x" has its blank at 2: LineBuf becomes "cp" and argum "-a x".
    patchPos = static_cast<int>(blank - LineBuf.data());
    *blank = '\0';
    argum = blank + 1;
  }
  int8_t command = GetCommand(LineBuf.data());
  if (command < 0) command = FindVerb(LineBuf.data());
  if (command >= 0) ExecCommand(command, patchPos);
  else ExecShell(LineBuf.data(), argum);
  // Cleanup runs after every line, whatever ran.
  image::CleanUp();
}

void VemoShell() {
  diag::Trace("VemoShell", "NONE\n");
  // Execute enters the shell only while _CAL_ is set, so clearing it keeps an "sh" typed here from
  // starting a second shell.
  config::_CAL_ = 0;
  diag::Fatals = 0;
  // The outer loop resumes reading after a recovery caught below.
  for (;;) {
    try {
      for (;;) {
        std::fputs(config::O_Prompt.data(), stdout);
        std::fflush(stdout);
        const util::Line got = util::ReadLine(LineBuf.data(), config::kLineSize, stdin);
        if (got == util::Line::kEnd) ExitShell();
        // An overlong line is reported and dropped; the prompt comes back.
        if (got == util::Line::kTooLong) {
          diag::Say(kError, 29, EStat[kError], "VemoShell", "command line");
          continue;
        }
        RunShellLine();
      }
    } catch (const diag::ShellRecovery& r) {
      // Keeps the fatal count the recovery carries, for the closing message.
      diag::Fatals = r.fatals;
    }
  }
}

void ExecCommand(int8_t Command, int PatchPos) {
  diag::Trace("ExecCommand", "(char)Command=%u (int)PatchPos=%d\n",
              static_cast<unsigned>(static_cast<uint8_t>(Command)), PatchPos);
  // Puts the blank back so the whole line is split; PendCall[0] is then the command word, which is
  // why both parsers start one word later.
  if (PatchPos > 0) LineBuf[PatchPos] = ' ';
  PendCall = util::strtova(LineBuf.data(), util::kWordDelims);
  if (!PendCall) diag::Say(kFatal, 39, EStat[kFatal], "ExecCommand", "internal call");
  diag::Say(kDebug, 31, EStat[kDebug], "ExecCommand", diag::Addr(PendCall), "internal call");
  // Tells ReleaseAll that PendCall is heap memory to free.
  config::_FPC_ = 1;
  config::GetOptions(PendCall + 1);
  config::GetFileList(PendCall + 1, util::depth_va(PendCall) - 1, Command);
  Execute(Command);
}

void ExecShell(const char* Comm, char* Argum) {
  diag::Trace("ExecShell", "(char*)Comm=%s (char*)Argum=%s\n", Comm, Argum);
  if (std::strcmp(Comm, "mount") == 0) {
    ExecMount(Argum);
  } else if (std::strcmp(Comm, "cd") == 0) {
    // "cd" without an argument does nothing.
    if (*Argum) util::_chdir(Argum);
  } else if (std::strcmp(Comm, "pwd") == 0) {
    // This host's names are case-sensitive: the directory is shown as it is.
    if (host::CurrentDir(LineBuf.data(), config::kLineSize)) std::printf("%s\n", LineBuf.data());
  } else if (std::strcmp(Comm, "echo") == 0) {
    std::printf("%s\n", Argum);
  } else if (std::strcmp(Comm, "exit") == 0) {
    ExitShell();
  } else if (std::strcmp(Comm, "env") == 0) {
    // Raises the message level to debug so that the settings are shown; the level stays raised
    // afterwards.
    diag::ErrLvl = kDebug;
    diag::ShowSettings("ExecShell", "Current", "at 'env' command");
  } else if (std::strcmp(Comm, "#") == 0) {
    // a remark
  } else if (std::strcmp(Comm, "man") == 0) {
    std::fputs(kManual, stdout);
  } else if (std::strcmp(Comm, "help") == 0) {
    config::Help();
  } else {
    diag::Say(kWarn, 40, EStat[kWarn], "ExecShell", Comm);
  }
}

void ExecMount(char* Argument) {
  diag::Trace("ExecMount", "(char*)Argument=%s\n", Argument);
  if (*Argument == '\0') {
    ShowMountStatus();
    return;
  }
  // Cleared before parsing, so the interleave counts as fixed only if this mount's own options fix
  // it.
  config::_FIL_ = 0;
  char** words = util::strtova(Argument, util::kWordDelims);
  if (!words) diag::Say(kFatal, 39, EStat[kFatal], "ExecShell", "'mount' options");
  diag::Say(kDebug, 31, EStat[kDebug], "ExecShell", diag::Addr(words), "'mount' options");
  // GetOptions can throw; the word array is freed on that path too before the exception goes on.
  try {
    config::GetOptions(words);
  } catch (...) {
    std::free(words);
    throw;
  }
  diag::Say(kDebug, 32, EStat[kDebug], "ExecShell", diag::Addr(words), "'mount' options");
  std::free(words);
}

}  // namespace front
