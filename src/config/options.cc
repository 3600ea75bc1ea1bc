#include "config/options.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "config/settings.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "util/strings.h"

namespace config {

std::string LongDumpName;

namespace {

constexpr int8_t kMaxDbgLvl = 5;
constexpr int8_t kMaxMediaType = 1;
constexpr int8_t kMaxConverType = 4;
constexpr int kInterleaveMask = 7;
constexpr int kExitHelp = 1;
constexpr int kExitVersion = 2;
constexpr int kExitSettings = 3;

constexpr const char* kHelpText =
    "\n"
    "VEMO V1.7d - BetaDisk (TR-DOS) dump file utility\n"
    "\n"
    "   Usage: VEMO <command> [options] [<filelist|@listfile> <directory>]\n"
    "\n"
    "Commands: ls, df, di, cp, od, dc, sh\n"
    "Options : -D%u    (Set debug level to %u; all)\n"
    "          -i%u    (Set interleave to %u; all)\n"
    "          -M%u    (Use mediatype %u; all)\n"
    "          -F%s    (Mount BetaDisk dumpfile %s; all)\n"
    "          -I%s    (Initialize using init-file %s; all)\n"
    "          -l[-]   ([Do not] show a long directory listing; ls)\n"
    "          -u[-]   ([Do not] use erased files too; cp, ls)\n"
    "          -s[-]   ([Do not] force sector filesize on error; cp)\n"
    "          -C%u    (Use conversion method %u; cp)\n"
    "          -d%c    (Set first array to variable %c; cp)\n"
    "          -f[-]   ([Do not] use same variable for all arrays; cp)\n"
    "          -#      (Force numeric arrays; cp)\n"
    "          -$      (Force character arrays; cp)\n"
    "          -S[-]   ([Do not] use random seek; cp, od)\n"
    "          -t%u    (Dump track %u; od)\n"
    "          -c[-]   ([Do not] dump track in ascii; od)\n"
    "          -p%s    (Use %s as prompt; sh)\n";

// The value character taken as a signed byte minus '0', capped above. Bytes
// of 80h and more would wrap round to large positive values in 8 bits (a debug
// level that hides even FATAL messages), so they stay at the lowest value.
int8_t DigitValue(char value, int8_t max) {
  int v = static_cast<int8_t>(value) - '0';
  if (v < INT8_MIN) v = INT8_MIN;
  return static_cast<int8_t>(v > max ? max : v);
}

uint8_t Switch(char value) { return value == '-' ? 0 : 1; }

// A name too long for O_BetaDump is kept whole and refused only when a command
// opens the dump (CheckDumpName): options are read from init files and
// VEMOINIT for every command, and a long -F there must not stop dc or the
// shell's built-ins, which never open it. O_BetaDump keeps the first
// characters for the settings dump.
void SetDumpName(const char* text) {
  if (util::stpncpy(O_BetaDump.data(), text, kDumpNameSize)) LongDumpName.clear();
  else LongDumpName = text;
}

void ApplyOption(const char* word) {
  const char letter = word[1];
  const char value = letter ? word[2] : '\0';
  const char* text = letter ? word + 2 : word + 1;
  switch (letter) {
    case 'D': O_DbgLvl = DigitValue(value, kMaxDbgLvl); break;
    case 'i':
      O_InterLeave = static_cast<int8_t>((static_cast<uint8_t>(value) - '1') & kInterleaveMask);
      _FIL_ = 1;
      break;
    case 'M': O_MediaType = DigitValue(value, kMaxMediaType); break;
    case 'F': SetDumpName(text); break;
    case 'I': GetIniOptions(text, 0); break;
    case 'l': _LNG_ = Switch(value); break;
    case 'u': _SEF_ = Switch(value); break;
    case 's': _FSL_ = Switch(value); break;
    case 'C': O_ConverType = DigitValue(value, kMaxConverType); break;
    case 'd': O_DataChar = static_cast<int8_t>(std::toupper(static_cast<unsigned char>(value))); break;
    case 'f': _FDC_ = Switch(value); break;
    case '#': O_DataType = 1; break;
    case '$': O_DataType = 2; break;
    case 'S': _SMS_ = Switch(value); break;
    case 't': O_odTrk = static_cast<uint8_t>(std::strtol(text, nullptr, 10)); break;
    case 'c': _ASC_ = Switch(value); break;
    case 'p': util::stpncpy(O_Prompt.data(), text, kPromptSize); break;
    case '?':
      if (_CAL_) Help();
      break;
    case 'V':
      if (_CAL_) version("VEMO", kExitVersion);
      break;
    case 'v':
      if (_CAL_) {
        diag::ErrLvl = diag::kDebug;
        diag::ShowSettings("GetOptions", "Current", "at '-v' option");
        diag::EndProcess(kExitSettings);
      }
      break;
    default: diag::Say(diag::kWarn, 11, diag::EStat[diag::kWarn], "GetOpts", letter); break;
  }
}

const char* DataModel() {
  if (sizeof(long) == 8 && sizeof(void*) == 8) return "LP64";
  if (sizeof(long) == 4 && sizeof(void*) == 8) return "LLP64";
  return "ILP32";
}

}  // namespace

void GetOptions(char** args) {
  diag::TraceArgs("GetOptions", args, "args", "");
  for (int i = 0; args && args[i] && args[i][0] == '-'; ++i) ApplyOption(args[i]);
}

void CheckDumpName(const char* funct) {
  if (LongDumpName.empty()) return;
  diag::Say(diag::kFatal, diag::kMsgPathTooLong, diag::EStat[diag::kFatal], funct, LongDumpName.c_str(),
            static_cast<unsigned>(kDumpNameSize - 1));
}

const char* GivenDumpName() { return LongDumpName.empty() ? O_BetaDump.data() : LongDumpName.c_str(); }

void Help() {
  diag::Trace("Help", "NONE\n");
  std::fputs(kHelpText, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  if (_CAL_) diag::EndProcess(kExitHelp);
}

void version(const char* __main__, int __stat__) {
  // __DATE__ pads a one-digit day with a blank; the report wants "Sep 08 1995".
  char date[] = __DATE__;
  if (date[4] == ' ') date[4] = '0';
  std::printf("\nProgram %s was compiled at %s on %s.\n", __main__, __TIME__, date);
#if defined(__clang__)
  std::printf("Compiler: clang, version %Xh, %s data model\n",
              __clang_major__ * 0x100 + __clang_minor__, DataModel());
#elif defined(__GNUC__)
  std::printf("Compiler: GNU C++, version %Xh, %s data model\n", __GNUC__ * 0x100 + __GNUC_MINOR__,
              DataModel());
#else
  std::printf("Compiler: unknown, %s data model\n", DataModel());
#endif
  std::fflush(stdout);
  diag::EndProcess(__stat__);
}

}  // namespace config
