#include "diag/messages.h"

#include <array>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "config/options.h"
#include "config/settings.h"
#include "extract/copy.h"
#include "host/host.h"
#include "image/mount.h"

namespace diag {

// ---- Tables ---------------------------------------------------------------
const char* const EStat[6] = {"DEBUG", "FLOW ", "INFO ", "WARN ", "ERROR", "FATAL"};

// Addresses print as hexadecimal digits behind the literal 0x (see Addr).
const char* const EMsg[kMessageCount] = {
    "(%s) %s: Unexpected end of file '%s'\n",
    "(%s) %s: Unknown error reading file '%s'\n",
    "(%s) %s: Invalid sector header: %s (%02Xh)/%s (%02Xh)\n",
    "(%s) %s: Expected Tk%u/Sd%u/Sc%u; read Tk%u/Sd%u/Sc%u in buffer at offset %04Xh\n",
    "(%s) %s: BetaDisk file '%s' skipped\n",
    "(%s) %s: BetaDisk reported %s files than VEMO found (%u vs. %u)\n",
    "(%s) %s: Unknown type '%c' in file '%s'; CODE assumed\n",
    "(%s) %s: File '%s' needs %u sectors but allocates %u sectors\n",
    "(%s) %s: Filesize adjusted; '%s' now %u bytes long\n",
    "(%s) %s: Erased file '?%s' found: skipped\n",
    "(%s) %s: Unable to mount file '%s'\n",
    "(%s) %s: Illegal option '-%c' ignored\n",
    "(%s) %s: Error %sing file '%s'\n",
    "(%s) %s: Track %u does not exist; disk has only %u tracks\n",
    "(%s) %s: BetaDisk file '%s' copied to '%s'\n",
    "(%s) %s: Unable to open file '%s'\n",
    "(%s) %s: Unable to assign buffer to file '%s'\n",
    "(%s) %s: Unknown error writing %s to file '%s'\n",
    "(%s) %s: %u bytes from track %u (offset %04Xh) written to '%s'\n",
    "(%s) %s: '%s' (%u bytes) contains %s array %c (%u elem. in %u dims.)\n",
    "(%s) %s: %s: file '%s' written as CODE\n",
    "(%s) %s: %s access failed on track %u of file '%s'\n",
    "(%s) %s: Wrong track read: expected track %u, got track %u\n",
    "(%s) %s: Interleave adjusted; now set to %u:1\n",
    "(%s) %s: Unable to determine autoRUN linenumber of program '%s'\n",
    "(%s) %s: Program '%s' runs from line %u\n",
    "(%s) %s: Rename file '%s' to '%s'\n",
    "(%s) %s: BetaDisk file '%s' may be an unconvertible snapshot\n",
    "(%s) %s: Checksum for the %s block of file '%s' is %02Xh\n",
    "(%s) %s: Definition of '%s' too long; truncated\n",
    "",  // 30 is reserved
    "(%s) %s: Memory allocated on heap at 0x%lx to hold %s\n",
    "(%s) %s: Memory on heap at 0x%lx holding %s freed\n",
    "(%s) %s: %s settings %s;\n"
    "uchar    O_odTrk             = %u\n"
    "char     O_DbgLvl            = %u\n"
    "char     O_DataType          = %u\n"
    "char     O_ConverType        = %u\n"
    "char     O_MediaType         = %u\n"
    "char     O_InterLeave        = %u\n"
    "char     O_DataChar          = %c\n"
    "char     O_BetaDump [64]     = %s\n"
    "char     O_Prompt   [16]     = %s\n"
    "char     _LNG_               = %s\n"
    "char     _FSL_               = %s\n"
    "char     _SEF_               = %s\n"
    "char     _FDC_               = %s\n"
    "char     _SMS_               = %s\n"
    "char     _ASC_               = %s\n",
    "(%s) %s: Arguments; ",
    "(%s) %s: Error %sing %s-file '%s'\n",
    "(%s) %s: %s-file '%s' not found\n",
    "(%s) %s: File '%s' probably not a BetaDisk; media descriptor: %02Xh\n",
    "(%s) %s: Target directory '%s' does not exist\n",
    "(%s) %s: No memory on heap left to hold %s\n",
    "(%s) %s: Illegal command '%s' ignored\n",
    "(%s) %s: Exiting shell; %d (fatal) error(s) encountered\n",
    // Beyond the classic table: refusals where a longer text would be cut.
    "(%s) %s: Path '%s' does not fit in %u characters; refused\n",
    "(%s) %s: BetaDisk file '%s' has a damaged extent; written empty\n",
    "(%s) %s: BetaDisk file '%s' not copied completely to '%s'\n",
    // ---- New command words and their targets (front, config): 45..49
    "(%s) %s: Command '%s' needs a target %s\n",
    "(%s) %s: File '%s' exists; not overwritten\n",
    "",  // 47 free
    "",  // 48 free
    "",  // 49 free
    // ---- Container images: core, SCL, Hobeta, TD0, trd: 50..64
    "(%s) %s: Track %u side %u sector %u of '%s' is missing; read as zeros\n",
    "(%s) %s: Track %u side %u sector %u of '%s' failed its data CRC; read as stored\n",
    "(%s) %s: Track %u side %u of '%s' holds sectors of another size or number; ignored\n",
    "(%s) %s: %s checksum of '%s' is %lXh; stored %lXh\n",
    "(%s) %s: %s image '%s' is cut %lu bytes short; '%s' read up to the cut, later files as zeros\n",
    "(%s) %s: %s image '%s' has %lu bytes after its end; ignored\n",
    "(%s) %s: %s image '%s' ends inside its checksum; not checked\n",
    "(%s) %s: File '%s' of %s image '%s' does not fit on the disk; left out\n",
    "(%s) %s: Hobeta header of '%s' holds %02Xh at offset 0Dh; sector count taken from 0Eh\n",
    "(%s) %s: '%s' is both a %s image and a TR-DOS disk; read as %s\n",
    "(%s) %s: BetaDisk file '%s' copied to '%s' with %u damaged or missing sectors, the first on track %u sector %u\n",
    "(%s) %s: %u tracks of '%s' written to '%s'\n",
    "(%s) %s: '%s' holds only %u of the %u tracks of its disk type\n",
    "(%s) %s: %u damaged or missing sectors of '%s' written as read\n",
    "(%s) %s: %s image '%s' is cut %lu bytes short, behind the end of '%s'; padded with zeros\n",
    // ---- Container images: TD0, UDI, FDI, DSK/EDSK: 65..74
    "(%s) %s: %s of '%s' wrong (stored %0*lXh, calculated %0*lXh); reading on\n",
    "(%s) %s: '%s' cut short at byte %lu, in %s; data up to the cut kept\n",
    "(%s) %s: Track %u side %u of '%s': %s\n",
    "(%s) %s: '%s' uses %s, which VEMO does not read\n",
    "(%s) %s: Track %u side %u sector %u of '%s': %s\n",
    "(%s) %s: '%s' has %u cylinders; only the first %u read\n",
    "",  // 71 free
    "",  // 72 free
    "",  // 73 free
    "",  // 74 free
    // ---- Views and exports: cat, png, hob, tap, scl: 75..89
    "(%s) %s: Line %u of '%s': number %s is stored as %s\n",
    "(%s) %s: Line %u of '%s' %s; zmakebas cannot make it\n",
    "(%s) %s: '%s' ends with %u byte(s) that are no program line\n",
    "(%s) %s: BetaDisk file '%s' is no screen (%u bytes); skipped\n",
    "(%s) %s: No %s selected\n",
    "(%s) %s: PNG of BetaDisk file '%s' not written to '%s': %s\n",
    "",  // 81 free
    "(%s) %s: BetaDisk file '%s' written to '%s'\n",
    "(%s) %s: %u BetaDisk file(s) written to '%s'\n",
    "(%s) %s: BetaDisk file '%s' is %u bytes long in %u sectors; all %u bytes kept\n",
    "(%s) %s: BetaDisk file '%s' not read completely; %u of its %u bytes written as zeros\n",
    "(%s) %s: BetaDisk file '%s' has damaged sectors; written as read\n",
    "(%s) %s: No BetaDisk file selected; nothing written to '%s'\n",
    "(%s) %s: Erased file '%s' left out of '%s'\n",
    "",  // 89 free
    // ---- Disk check and json: 90..104
    "",  // 90 free
    "",  // 91 free
    "",  // 92 free
    "",  // 93 free
    "",  // 94 free
    "",  // 95 free
    "",  // 96 free
    "",  // 97 free
    "",  // 98 free
    "",  // 99 free
    "",  // 100 free
    "",  // 101 free
    "",  // 102 free
    "",  // 103 free
    "",  // 104 free
    // ---- Hostile input: init files, failed writes, names: 105..119
    "(%s) %s: Init-file '%s' is already being read; not read again\n",
    "",  // 106 free
    "",  // 107 free
    "",  // 108 free
    "",  // 109 free
    "",  // 110 free
    "",  // 111 free
    "",  // 112 free
    "",  // 113 free
    "",  // 114 free
    "",  // 115 free
    "",  // 116 free
    "",  // 117 free
    "",  // 118 free
    "",  // 119 free
    // ---- Disk verdicts, first run, help: 120..134
    "(%s) %s: Track %u side %u of '%s': %s\n",
    "(%s) %s: %u tracks of '%s' damaged: %u sectors missing, %u failed their data CRC\n",
    "(%s) %s: No BetaDisk file matches %s\n",
    "(%s) %s: No BetaDisk file matches %s; nothing written to '%s'\n",
    "(%s) %s: '%s' holds %u tracks, more than the %u of its disk type; all kept\n",
    "(%s) %s: '%s' is no TR-DOS disk (TR-DOS id %02Xh, disk type %02Xh); nothing written\n",
    "(%s) %s: Command '%s' takes no names; '%s' refused\n",
    "(%s) %s: '%s' is no AnaDisk dump but a raw TR-DOS disk; read as with -M0\n",
    "(%s) %s: BASIC block of '%s' is %u bytes long; a 48K Spectrum loads at most %u\n",
    "",  // 129 free
    "",  // 130 free
    "",  // 131 free
    "",  // 132 free
    "",  // 133 free
    "",  // 134 free
    // ---- Decoding speed and the shell's kept disk: 135..149
    "(%s) %s: %s image '%s' is too large to read (%lu bytes, at most %lu)\n",
    "",  // 136 free
    "",  // 137 free
    "",  // 138 free
    "",  // 139 free
    "",  // 140 free
    "",  // 141 free
    "",  // 142 free
    "",  // 143 free
    "",  // 144 free
    "",  // 145 free
    "",  // 146 free
    "",  // 147 free
    "",  // 148 free
    "",  // 149 free
    // ---- Making and changing disks: 150..179
    "(%s) %s: '%s' is %s; VEMO changes raw .trd disks and SCL archives (make a .trd of it with trd)\n",
    "(%s) %s: BetaDisk file '%s' (%u sectors) from '%s' added to '%s'\n",
    "(%s) %s: BetaDisk file '%s' exists on '%s'; not replaced (replace=yes replaces it)\n",
    "(%s) %s: BetaDisk file '%s' needs %u sectors; '%s' has %u free\n",
    "(%s) %s: BetaDisk file '%s' needs a catalogue entry; all 128 of '%s' are used\n",
    "(%s) %s: BetaDisk file '%s' needs %u sectors; a TR-DOS file takes at most 255\n",
    "(%s) %s: '%s' not taken: %s\n",
    "(%s) %s: BetaDisk file '%s' erased from '%s'\n",
    "(%s) %s: No BetaDisk file on '%s' matches '%s'\n",
    "(%s) %s: BetaDisk file '%s' renamed to '%s' on '%s'\n",
    "(%s) %s: Label of '%s' set to '%s'\n",
    "(%s) %s: '%s' packed: %u erased file(s) removed, %u sectors free\n",
    "(%s) %s: %s '%s' made\n",
    "(%s) %s: '%s' is damaged (check finds %u damage finding(s)); not changed (force=yes changes it)\n",
    "(%s) %s: '%s' is being changed by another process; waiting\n",
    "(%s) %s: '%s' is still being changed by another process; not changed\n",
    "(%s) %s: '%s' left as it was\n",
    "(%s) %s: Writing '%s' failed: %s; left as it was\n",
    "(%s) %s: '%s' not understood: %s\n",
    "(%s) %s: Boot program '%s' that runs '%s' added to '%s'\n",
    "(%s) %s: No program on '%s' to start%s\n",
    "(%s) %s: SCL archive '%s' has no label; not changed\n",
    "(%s) %s: BetaDisk file '%s' exists on '%s'; '%s' not renamed\n",
    "(%s) %s: Making '%s' failed: %s\n",
    "(%s) %s: '%s' names %u files on '%s'; give name.ext\n",
    "(%s) %s: Command '%s' needs %s\n",
    "",  // 176 free
    "",  // 177 free
    "",  // 178 free
    "",  // 179 free
    // ---- BASIC text in: 180..189
    "",  // 180 free
    "",  // 181 free
    "",  // 182 free
    "",  // 183 free
    "",  // 184 free
    "",  // 185 free
    "",  // 186 free
    "",  // 187 free
    "",  // 188 free
    "",  // 189 free
    // ---- Spare: 190..199
    "",  // 190 free
    "",  // 191 free
    "",  // 192 free
    "",  // 193 free
    "",  // 194 free
    "",  // 195 free
    "",  // 196 free
    "",  // 197 free
    "",  // 198 free
    "",  // 199 free
};

// ---- State ----------------------------------------------------------------
int8_t ErrLvl = 0;
uint16_t Fatals = 0;
unsigned long Raised = 0;
int CommandStatus = 0;
Listener OnReport = nullptr;

void RaiseStatus(int status) {
  if (status > CommandStatus) CommandStatus = status;
}

namespace {

constexpr int kEntryTrace = 34;
constexpr int kSettingsDump = 33;
constexpr std::size_t kHeardSize = 512;  // a message as a listener hears it

const char* TrueFalse(uint8_t flag) { return flag ? "TRUE" : "FALSE"; }

// A signed setting widened with its sign to 16 bits, shown unsigned.
unsigned Wide(int8_t v) { return static_cast<uint16_t>(static_cast<int16_t>(v)); }

void Fatal() {
  // The host file of an abandoned copy is kept with what was written so far.
  extract::CloseHostFile();
  host::DiscardPending();  // a new file of another form that was not complete
  if (config::_CAL_) EndProcess(ErrLvl);
  image::CleanUp();
  throw ShellRecovery{static_cast<uint16_t>(Fatals + 1)};
}

}  // namespace

void EndProcess(int status) { throw ProcessEnd{status}; }

bool Admit(int8_t level) {
  ErrLvl = level;
  return ErrLvl >= config::O_DbgLvl;
}

unsigned long Addr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

namespace {

constexpr std::size_t kShownMessageSize = 1024;

// A message for a terminal: the names it quotes come from disks and may hold
// control bytes that would drive the terminal; each shows as '?' (a line
// break too, where the text has only its closing one), as GNU ls does.
void PrintForTerminal(const char* format, va_list ap) {
  std::array<char, kShownMessageSize> text{};
  std::vsnprintf(text.data(), text.size(), format, ap);
  const char* lastBreak = std::strrchr(format, '\n');
  const bool oneLine = lastBreak && lastBreak == std::strchr(format, '\n') && lastBreak[1] == '\0';
  const std::size_t n = std::strlen(text.data());
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    const bool lineBreak = c == '\n' && (!oneLine || i + 1 == n);
    if ((c < ' ' && !lineBreak) || c == 0x7F) text[i] = '?';
  }
  std::fputs(text.data(), stderr);
}

// Prints the message and tells whether it is fatal.
bool Print(int MsgNo, va_list ap) {
  // Asked once: standard error does not change during a run.
  static const bool terminal = host::IsTerminal(stderr);
  std::fflush(stdout);
  if (terminal) PrintForTerminal(EMsg[MsgNo], ap);
  else std::vfprintf(stderr, EMsg[MsgNo], ap);
  std::fflush(stderr);
  return ErrLvl == kFatal || (config::O_DbgLvl == kError && ErrLvl >= kError);
}

}  // namespace

void ErrMsg(int MsgNo, ...) {
  va_list ap;
  va_start(ap, MsgNo);
  const bool fatal = Print(MsgNo, ap);
  va_end(ap);
  if (fatal) Fatal();
}

void Say(int8_t level, int MsgNo, ...) {
  ++Raised;
  if (OnReport && level >= kWarn && level <= kError) {
    std::array<char, kHeardSize> text{};
    va_list heard;
    va_start(heard, MsgNo);
    std::vsnprintf(text.data(), text.size(), EMsg[MsgNo], heard);
    va_end(heard);
    OnReport(level, MsgNo, text.data());
  }
  if (!Admit(level)) return;
  va_list ap;
  va_start(ap, MsgNo);
  const bool fatal = Print(MsgNo, ap);
  va_end(ap);
  if (fatal) Fatal();
}

void Trace(const char* name, const char* argFormat, ...) {
  if (!Admit(kFlow)) return;
  ErrMsg(kEntryTrace, EStat[ErrLvl], name);
  va_list ap;
  va_start(ap, argFormat);
  std::vfprintf(stderr, argFormat, ap);
  va_end(ap);
  std::fflush(stderr);
}

void TraceArgs(const char* name, char** args, const char* varName, const char* prefixFormat, ...) {
  if (!Admit(kFlow)) return;
  ErrMsg(kEntryTrace, EStat[ErrLvl], name);
  va_list ap;
  va_start(ap, prefixFormat);
  std::vfprintf(stderr, prefixFormat, ap);
  va_end(ap);
  PrintArgs(args, varName);
}

void ShowSettings(const char* funct, const char* setting, const char* moment) {
  using namespace config;
  // The -F value as given: one too long to mount is shown whole, never cut
  // to the name of another file.
  ErrMsg(kSettingsDump, EStat[ErrLvl], funct, setting, moment, static_cast<unsigned>(O_odTrk),
         Wide(O_DbgLvl), Wide(O_DataType), Wide(O_ConverType), Wide(O_MediaType), Wide(O_InterLeave),
         O_DataChar, GivenDumpName(), O_Prompt.data(), TrueFalse(_LNG_), TrueFalse(_FSL_),
         TrueFalse(_SEF_), TrueFalse(_FDC_), TrueFalse(_SMS_), TrueFalse(_ASC_));
}

void PrintArgs(char** Pargs, const char* VarName) {
  for (unsigned i = 0; Pargs && Pargs[i]; ++i) std::fprintf(stderr, "(char*)%s[%u]=%s ", VarName, i, Pargs[i]);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace diag
