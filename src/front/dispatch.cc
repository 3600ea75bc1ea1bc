/*
 * Maps the first word of a command line to a command number and runs it, mounting the disk only as
 * far as that command needs. RunMain takes the command from argv[1], tries a verb when no
 * two-letter command matches, and falls back to the shell. It then reads the options from the
 * remaining words, executes the command, and returns the command status. Open files and heap lists
 * are released both on a normal return and when a ProcessEnd is thrown to end the process. The
 * shell calls Execute for each typed command as well.
 */
#include "front/dispatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "calc/calc.h"
#include "catalogue/scan.h"
#include "config/options.h"
#include "config/settings.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "extract/copy.h"
#include "front/shell.h"
#include "front/verbs.h"
#include "host/host.h"
#include "image/geometry.h"
#include "image/mount.h"
#include "reports/diskinfo.h"
#include "reports/dump.h"

namespace front {

// The index order matches kLs..kSh, which GetCommand returns.
const char* const Cmd[kCommandCount] = {"ls", "df", "di", "cp", "od", "dc", "sh"};

namespace {

constexpr std::size_t kCommandLen = 2;

// What must not outlive the process: open files and the heap vectors.
void ReleaseAll() {
  extract::CloseHostFile();
  host::DiscardPending();
  // Each resource is freed only while its flag is set, and the flags are cleared, so a second call
  // frees nothing twice.
  if (config::_BFO_ && image::BetaDumpFp) std::fclose(image::BetaDumpFp);
  config::_BFO_ = 0;
  config::DropFileList(nullptr);
  if (config::_FPC_) std::free(PendCall);
  config::_FPC_ = 0;
  PendCall = nullptr;
}

}  // namespace

int8_t GetCommand(const char* command) {
  diag::Trace("GetCommand", "(char*)command=%s\n", command);
  // A word of any other length, such as "cpx", is rejected before the table is searched.
  if (std::strlen(command) != kCommandLen) return -1;
  for (int8_t i = 0; i < kCommandCount; ++i)
    if (Cmd[i][0] == command[0] && Cmd[i][1] == command[1]) return i;
  return -1;
}

void Execute(int8_t OSCmd) {
  diag::Trace("Execute", "(char)OSCmd=%u\n", static_cast<unsigned>(static_cast<uint8_t>(OSCmd)));
  // Points into TrkBuf, which df and di read after MountDisk has filled it.
  const uint8_t* info = image::TrkBuf.data() + image::kInfoOffset;
  switch (OSCmd) {
    // ls and df mount only as far as track zero, cp as far as the files, and di and od fully.
    case kLs: image::MountDisk(image::Reach::kTrackZero); catalogue::MakeDir(kLs); image::UnMountDisk(); break;
    case kDf: image::MountDisk(image::Reach::kTrackZero); reports::VolInfo(info); image::UnMountDisk(); break;
    case kDi: image::MountDisk(); reports::DiskInfo(info); image::UnMountDisk(); break;
    case kCp: image::MountDisk(image::Reach::kFiles); extract::MakeCopy(); image::UnMountDisk(); break;
    case kOd: image::MountDisk(); reports::MakeDump(config::O_odTrk); image::UnMountDisk(); break;
    case kDc: calc::MakeCalc(); break;
    case kSh:
      // The shell is entered only while _CAL_ is set; otherwise sh does nothing.
      if (config::_CAL_) VemoShell();
      break;
    // Numbers past kSh come from FindVerb.
    default: RunVerb(OSCmd); break;
  }
}

int RunMain(int argc, char** argv) {
  try {
    diag::TraceArgs("main", argv, "argv", "(int)argc=%d ", argc);
    // The GNU long options as the first word, where a command word would stand.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) config::LongHelp();
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) config::LongVersion();
    int8_t command = argc > 1 ? GetCommand(argv[1]) : -1;
    if (command < 0 && argc > 1) command = FindVerb(argv[1]);
    // An unknown first word, or no word at all, starts the shell; its word is still skipped in the
    // list below.
    if (command < 0) command = kSh;
    // With no argument at all the list handed on is empty.
    static char* noArgs[] = {nullptr};
    char** rest = argc > 1 ? argv + 2 : noArgs;
    config::GetAllOptions(rest, argc > 1 ? argc - 2 : 0, command, argv[0]);
    Execute(command);
    ReleaseAll();
    std::fflush(stdout);
    return diag::CommandStatus;
  } catch (const diag::ProcessEnd& end) {
    ReleaseAll();
    std::fflush(stdout);
    std::fflush(stderr);
    return end.status;
  }
}

}  // namespace front
