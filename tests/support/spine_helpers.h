// Shared pieces of the end-to-end tests of start-up, options, messages and dc:
// the expected settings dump, address masking, a small raw dump and a runner
// that merges stdout and stderr in the order the tool wrote them.
#pragma once
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"

namespace spine {

constexpr const char* kExitLine = "(INFO ) ExecShell: Exiting shell; 0 (fatal) error(s) encountered\n";
constexpr const char* kNoDumpLine = "(FATAL) MountDisk: Unable to mount file ''\n";
constexpr int kStatusHelp = 1;
constexpr int kStatusVersion = 2;
constexpr int kStatusSettings = 3;
constexpr int kStatusError = 4;
constexpr int kStatusFatal = 5;
constexpr int kWordRange = 65536;  // a negative level prints as 65536 + value

// The help screen of -? and of the shell's help, exactly.
constexpr const char* kHelpScreen =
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
    "          -p%s    (Use %s as prompt; sh)\n"
    "\n";  // every line ends in a newline, and one more follows the text

// The fifteen settings the dump shows, with their values in a fresh process.
struct Settings {
  int odTrk = 0;
  int dbgLvl = 2;
  int dataType = 3;
  int converType = 1;
  int mediaType = 1;
  int interLeave = 0;
  char dataChar = 'A';
  std::string betaDump;
  std::string prompt = "$ ";
  bool lng = false;
  bool fsl = false;
  bool sef = false;
  bool fdc = false;
  bool sms = false;
  bool asc = false;
};

// The command line of a case, for failure messages.
inline std::string Show(const std::vector<std::string>& args) {
  std::string s = "vemo";
  for (const auto& a : args) s += " " + a;
  return s;
}

// Changes the expected settings of one test case.
using Edit = void (*)(Settings&);

inline std::string Widened(int v) { return std::to_string(v < 0 ? kWordRange + v : v); }
inline std::string Flag(bool on) { return on ? "TRUE" : "FALSE"; }

inline std::string SettingsDump(const std::string& funct, const std::string& setting,
                                const std::string& moment, const Settings& s) {
  return "(DEBUG) " + funct + ": " + setting + " settings " + moment + ";\n" +
         "uchar    O_odTrk             = " + std::to_string(s.odTrk) + "\n" +
         "char     O_DbgLvl            = " + Widened(s.dbgLvl) + "\n" +
         "char     O_DataType          = " + Widened(s.dataType) + "\n" +
         "char     O_ConverType        = " + Widened(s.converType) + "\n" +
         "char     O_MediaType         = " + Widened(s.mediaType) + "\n" +
         "char     O_InterLeave        = " + Widened(s.interLeave) + "\n" +
         "char     O_DataChar          = " + std::string(1, s.dataChar) + "\n" +
         "char     O_BetaDump [64]     = " + s.betaDump + "\n" +
         "char     O_Prompt   [16]     = " + s.prompt + "\n" +
         "char     _LNG_               = " + Flag(s.lng) + "\n" +
         "char     _FSL_               = " + Flag(s.fsl) + "\n" +
         "char     _SEF_               = " + Flag(s.sef) + "\n" +
         "char     _FDC_               = " + Flag(s.fdc) + "\n" +
         "char     _SMS_               = " + Flag(s.sms) + "\n" +
         "char     _ASC_               = " + Flag(s.asc) + "\n";
}

// What option -v prints on stderr.
inline std::string VDump(const Settings& s) {
  return SettingsDump("GetOptions", "Current", "at '-v' option", s);
}

// Heap addresses differ from run to run: "0x" and its hex digits become "0x@".
// A doubled prefix ("0x0x1f") keeps its second x and so still shows up.
inline std::string MaskAddresses(const std::string& text) {
  static const std::regex kAddress("0x[0-9a-fA-F]+");
  return std::regex_replace(text, kAddress, "0x@");
}

// The addresses of the heap traces (messages 31 and 32), in order.
inline std::vector<std::string> HeapAddresses(const std::string& text) {
  static const std::regex kHeap("heap at 0x([0-9a-fA-F]+) ");
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), kHeap), end; it != end; ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

// Five CODE files of one sector each, written as a raw dump "disk.trd" in dir.
constexpr const char* kDumpName = "disk.trd";
constexpr int kSampleFiles = 5;
constexpr const char* kSampleNames[kSampleFiles] = {"alpha", "beta", "gamma", "prog", "program"};
constexpr uint16_t kCodeStart = 32768;

inline kit::Bytes SampleData(int index) {
  return kit::Pattern(kit::kSectorSize, static_cast<uint8_t>(index + 1));
}

inline void WriteSampleDump(const std::string& dir) {
  kit::Disk disk = kit::NewDisk();
  for (int i = 0; i < kSampleFiles; ++i) kit::AddCode(disk, kSampleNames[i], kCodeStart, SampleData(i));
  kit::WriteFile(dir + "/" + kDumpName, kit::RawDump(disk));
}

// The options that mount the sample dump.
inline std::vector<std::string> SampleMount() { return {"-Fdisk.trd", "-M0"}; }

// Runs vemo through /bin/sh with stderr joined to stdout, so that the merged
// text shows whether stdout was flushed before each message.
inline kit::Run RunMerged(const std::vector<std::string>& args, kit::RunOptions opt) {
  std::vector<std::string> shArgs = {"-c", "exec \"$0\" \"$@\" 2>&1",
                                     opt.binary.empty() ? kit::BinaryPath() : opt.binary};
  shArgs.insert(shArgs.end(), args.begin(), args.end());
  opt.binary = "/bin/sh";
  return kit::RunVemo(shArgs, opt);
}

}  // namespace spine
