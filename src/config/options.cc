/*
 * Parses option words into the global settings and prints the short help, the GNU long help and
 * the build information. GetOptions walks a null-terminated vector while its words start with '-'
 * and hands each word to ApplyOption. ApplyOption switches on the second character and stores the
 * value glued to it; most numeric values are one digit, capped by DigitValue. The words -?, -V,
 * -v, --help and --version act only while _CAL_ is 1. An -F text too long for O_BetaDump is kept
 * in LongDumpName, which CheckDumpName refuses and GivenDumpName returns.
 */
#include "config/options.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/settings.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "front/verbs.h"
#include "util/strings.h"

namespace config {

// Cleared again by a later -F that fits, so only the last -F given counts.
std::string LongDumpName;

namespace {

constexpr int8_t kMaxDbgLvl = 5;
constexpr int8_t kMaxMediaType = 1;
constexpr int8_t kMaxConverType = 4;
constexpr int kInterleaveMask = 7;
// Exit statuses of -?, -V and -v.
constexpr int kExitHelp = 1;
constexpr int kExitVersion = 2;
constexpr int kExitSettings = 3;

// Written with fputs, so the %u, %s and %c stay as written and stand for the value glued to the
// letter.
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

constexpr int kExitLongHelp = 0;  // --help and --version succeed, as GNU tools do
constexpr const char* kVersionLine = "VEMO V1.7d - BetaDisk (TR-DOS) dump file utility\n";
constexpr const char* kLongHelpHead =
    "Usage: vemo <command> [options] [<names|@listfile>] [<target>]\n"
    "       vemo [sh] [options]\n"
    "\n"
    "Commands (the first seven by their first two letters, the others whole):\n"
    "  ls     list the catalogue\n"
    "  df     free space and the volume information\n"
    "  di     the disk's characteristics\n"
    "  cp     copy files into a directory: cp [names] DIR\n"
    "  od     dump one track in hexadecimal or ASCII\n"
    "  dc     postfix desk calculator\n"
    "  sh     interactive shell (also without a command word)\n";
// The newer words by the verb table, so that none is left out; a word
// without a line here points to the manual page.
struct WordHelp {
  const char* word;
  const char* text;
};
// Looked up by verb word in LongHelp; a verb missing here gets the manual-page line.
constexpr WordHelp kWordHelp[] = {
    {"trd", "write the disk as a raw .trd file: trd FILE"},
    {"cat", "show files: BASIC listings, arrays, hex dumps"},
    {"png", "write screens as PNG pictures: png [names] DIR"},
    {"hob", "write files as Hobeta files: hob [names] DIR"},
    {"tap", "write files into one .tap tape image: tap [names] FILE"},
    {"scl", "write files into one SCL archive: scl [names] FILE"},
    {"json", "the catalogue and the findings as one JSON document"},
    {"check", "check the disk: status 0 clean, 1 warnings, 2 damage"},
};
constexpr const char* kLongHelpOptions =
    "\n"
    "Options (one word each, the value glued to the letter):\n"
    "  -D<n>     debug level 0..5 (default 2: INFO); all commands\n"
    "  -i<n>     interleave n:1, fixed; all commands\n"
    "  -M<n>     kind of dump: 0 raw, 1 AnaDisk (default); all commands\n"
    "  -F<path>  the dump file or image to read; all commands\n"
    "  -I<path>  read an init file here; all commands\n"
    "  -l[-]     long listing; ls\n"
    "  -u[-]     take erased files too; ls, cp, cat, png, hob, tap, scl, json\n"
    "  -s[-]     take a file's whole sectors on a length error; cp\n"
    "  -C<n>     conversion method 0..4 (default 1); cp\n"
    "  -d<c>     variable letter of the first array; cp, tap\n"
    "  -f[-]     the same variable letter for every array; cp, tap\n"
    "  -#        every DATA file is a numeric array; cp, tap\n"
    "  -$        every DATA file is a character array; cp, tap\n"
    "  -S[-]     read tracks by random seek; cp, od\n"
    "  -t<n>     the track to dump; od\n"
    "  -c[-]     dump in ASCII; od\n"
    "  -p<text>  the shell's prompt; sh\n"
    "  -?        the short help screen (status 1)\n"
    "  -V        the build information (status 2)\n"
    "  -v        the settings (status 3)\n"
    "  --help    this text (status 0)\n"
    "  --version the version (status 0)\n"
    "\n"
    "The manual page vemo(1) explains every command, option and exit status.\n";

// The value character taken as a signed byte minus '0', capped above. Bytes
// of 80h and more would wrap round to large positive values in 8 bits (a debug
// level that hides even FATAL messages), so they stay at the lowest value.
int8_t DigitValue(char value, int8_t max) {
  // Examples: '3' with max 5 gives 3, '9' gives 5, '/' gives -1. Byte 80h is -128 as int8_t, and
  // -128 - 48 = -176 is raised to -128.
  int v = static_cast<int8_t>(value) - '0';
  if (v < INT8_MIN) v = INT8_MIN;
  return static_cast<int8_t>(v > max ? max : v);
}

// Only a glued '-' turns a switch off; "-l" alone has '\0' there and turns it on.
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
  // For a lone "-", letter is '\0', so value and text stay on the terminator instead of reading
  // past it; such a word reaches the default warning.
  const char letter = word[1];
  const char value = letter ? word[2] : '\0';
  const char* text = letter ? word + 2 : word + 1;
  switch (letter) {
    case 'D': O_DbgLvl = DigitValue(value, kMaxDbgLvl); break;
    case 'i':
      // Stores the interleave minus one, masked to 0..7: '1' gives 0 and '8' gives 7. Because of
      // the mask, '9' gives 0 and '0' gives 7 (-1 & 7). _FIL_ then stops interleave detection.
      O_InterLeave = static_cast<int8_t>((static_cast<uint8_t>(value) - '1') & kInterleaveMask);
      _FIL_ = 1;
      break;
    case 'M':
      O_MediaType = DigitValue(value, kMaxMediaType);
      _MTG_ = 1;
      break;
    case 'F': SetDumpName(text); break;
    // Read at once, with _INI_ 0, so a missing file is reported as an error, not at debug level.
    case 'I': GetIniOptions(text, 0); break;
    case 'l': _LNG_ = Switch(value); break;
    case 'u': _SEF_ = Switch(value); break;
    case 's': _FSL_ = Switch(value); break;
    case 'C': O_ConverType = DigitValue(value, kMaxConverType); break;
    // A bare -d stores '\0'.
    case 'd': O_DataChar = static_cast<int8_t>(std::toupper(static_cast<unsigned char>(value))); break;
    case 'f': _FDC_ = Switch(value); break;
    case '#': O_DataType = 1; break;
    case '$': O_DataType = 2; break;
    case 'S': _SMS_ = Switch(value); break;
    // Text without digits gives 0; the cast keeps only the low byte, so -t300 gives 44.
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
    // LongHelp and LongVersion do not return. Any other "--" word, and --help or --version once
    // _CAL_ is 0, falls through to warning 11 with '-' as the letter.
    case '-':
      // The GNU long options, where a command line's options are read.
      if (_CAL_ && std::strcmp(word, "--help") == 0) LongHelp();
      if (_CAL_ && std::strcmp(word, "--version") == 0) LongVersion();
      diag::Say(diag::kWarn, 11, diag::EStat[diag::kWarn], "GetOpts", letter);
      break;
    default: diag::Say(diag::kWarn, 11, diag::EStat[diag::kWarn], "GetOpts", letter); break;
  }
}

const char* DataModel() {
  // Every other combination, including 4-byte pointers, is reported as ILP32.
  if (sizeof(long) == 8 && sizeof(void*) == 8) return "LP64";
  if (sizeof(long) == 4 && sizeof(void*) == 8) return "LLP64";
  return "ILP32";
}

}  // namespace

void GetOptions(char** args) {
  diag::TraceArgs("GetOptions", args, "args", "");
  // Stops at the first word not starting with '-', which leaves names and targets for GetFileList;
  // a null vector applies nothing.
  for (int i = 0; args && args[i] && args[i][0] == '-'; ++i) ApplyOption(args[i]);
}

void CheckDumpName(const char* funct) {
  // Empty means the -F text fit. Otherwise message 42 is fatal and gives the limit, kDumpNameSize
  // - 1 = 63 characters.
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
  // Inside the shell (_CAL_ 0) it returns after printing, so the shell goes on.
  if (_CAL_) diag::EndProcess(kExitHelp);
}

void LongHelp() {
  std::fputs(kVersionLine, stdout);
  std::fputc('\n', stdout);
  std::fputs(kLongHelpHead, stdout);
  // One line per verb-table entry, each padded to six columns.
  for (int i = 0; i < front::kVerbCount; ++i) {
    const char* word = front::Verbs[i].word;
    const char* text = "see the manual page";
    for (const WordHelp& h : kWordHelp)
      if (std::strcmp(h.word, word) == 0) text = h.text;
    std::printf("  %-6s %s\n", word, text);
  }
  std::fputs(kLongHelpOptions, stdout);
  std::fflush(stdout);
  diag::EndProcess(kExitLongHelp);
}

void LongVersion() {
  std::fputs(kVersionLine, stdout);
  // version prints the build information and ends with status 0.
  version("VEMO", kExitLongHelp);
}

void version(const char* __main__, int __stat__) {
  // __DATE__ pads a one-digit day with a blank; the report wants "Sep 08 1995".
  char date[] = __DATE__;
  if (date[4] == ' ') date[4] = '0';
  std::printf("\nProgram %s was compiled at %s on %s.\n", __main__, __TIME__, date);
#if defined(__clang__)
  // The version is printed in hex as major * 100h + minor, so compiler version 12.2 shows as C02h.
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
