// Numbered messages, levelled tracing and the fatal path.
#pragma once
#include <cstdint>

namespace diag {

// ---- Levels -------------------------------------------------------------
constexpr int8_t kDebug = 0;
constexpr int8_t kFlow = 1;
constexpr int8_t kInfo = 2;
constexpr int8_t kWarn = 3;
constexpr int8_t kError = 4;
constexpr int8_t kFatal = 5;
constexpr int kMessageCount = 200;  // blocks of numbers per subsystem, see EMsg
constexpr int kMsgPathTooLong = 42;   // path, limit
constexpr int kMsgDamagedExtent = 43;  // catalogue name
constexpr int kMsgIncomplete = 44;     // catalogue name, host name
constexpr int kMsgNoTarget = 45;       // command word, "file" or "directory"
constexpr int kMsgTargetExists = 46;   // host name

extern const char* const EStat[6];            // level names, five characters each
extern const char* const EMsg[kMessageCount];  // message texts by number

// ---- State --------------------------------------------------------------
extern int8_t ErrLvl;     // level of the message or trace being considered
extern uint16_t Fatals;   // fatal messages since the shell started
extern unsigned long Raised;  // messages raised, admitted or not, since the process started

// ---- Exit status of a command line ---------------------------------------
// The classic seven end with 0; the newer command words report through these.
constexpr int kStatusFindings = 1;    // check: warnings only
constexpr int kStatusDamage = 2;      // check: damage found
constexpr int kStatusIncomplete = 6;  // a file asked for was not read completely or not written
extern int CommandStatus;             // worst exit status the running command asked for
// Raises the exit status of the command line to at least status.
void RaiseStatus(int status);

// Hears every message of level WARN and ERROR before the debug level filters
// it, with its number and its text as printed; null when nobody listens.
using Listener = void (*)(int8_t level, int MsgNo, const char* text);
extern Listener OnReport;

// ---- Non-local exits ----------------------------------------------------
// A fatal message inside the shell unwinds to the shell loop with this.
struct ShellRecovery {
  uint16_t fatals;
};
// Every end of the process is thrown to main (or to a fuzz harness) so that
// the heap can be released on the way out.
struct ProcessEnd {
  int status;
};
[[noreturn]] void EndProcess(int status);

// ---- Operations ---------------------------------------------------------
// Sets ErrLvl to level and tells whether the debug level admits it.
bool Admit(int8_t level);
// Prints EMsg[MsgNo]; the first two arguments are the level name and the
// issuing operation's name. Does not return when the message is fatal.
void ErrMsg(int MsgNo, ...);
// The call-site idiom: ErrMsg only when the level is admitted.
void Say(int8_t level, int MsgNo, ...);
// The entry trace: message 34 then the argument text (printf format).
void Trace(const char* name, const char* argFormat, ...);
// Entry trace whose argument text is a vector shown through PrintArgs,
// preceded by prefixFormat.
void TraceArgs(const char* name, char** args, const char* varName, const char* prefixFormat, ...);
void ShowSettings(const char* funct, const char* setting, const char* moment);
void PrintArgs(char** Pargs, const char* VarName);
// Pointers in messages are shown as hexadecimal digits behind a literal 0x.
unsigned long Addr(const void* p);

}  // namespace diag
