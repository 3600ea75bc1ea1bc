#include "export/rules.h"

#include <cstring>
#include <string>

#include "catalogue/directory.h"
#include "diag/messages.h"
#include "export/files.h"
#include "host/host.h"
#include "image/geometry.h"

namespace exports {

std::array<char, kTargetSize> Target = {};

namespace {

using catalogue::Word;
using diag::EStat;
using diag::kError;
using diag::kFatal;
using diag::kInfo;
using diag::kWarn;

constexpr int kMsgWritten = 82;      // catalogue name, host name
constexpr int kMsgWrittenMany = 83;  // count, host name
constexpr int kMsgLengthKept = 84;   // catalogue name, length, sectors, bytes kept
constexpr int kMsgNotWhole = 85;     // catalogue name, bytes missing, bytes allocated
constexpr int kMsgDamaged = 86;      // catalogue name
constexpr int kMsgNothingSelected = 87;  // target
constexpr int kMsgNoneSelected = 79;     // what was looked for
constexpr int kMsgNoMatch = 122;         // the names given
constexpr int kMsgNoMatchTarget = 123;   // the names given, target
constexpr int kMsgOpen = 15;         // host name
constexpr int kMsgClose = 12;        // "clos", host name
constexpr int kMsgWrite = 17;        // what, host name

constexpr uint8_t kEndOfVariables = 0x80;
constexpr uint8_t kTrailerMark = 0xAA;
constexpr const char* kUnsafe = "/\\:*?\"<>|";
constexpr uint8_t kFirstSafe = 0x20;
constexpr uint8_t kLastSafe = 0x7E;
constexpr char kReplacement = '_';
constexpr const char* kNoName = "noname";
constexpr const char* kHobetaMark = ".$";
constexpr int kDigits = 10;

bool WriteFailed = false;  // a write to the file last opened failed

void Fail() { diag::RaiseStatus(diag::kStatusIncomplete); }

constexpr std::size_t kMaxNamesShown = 200;  // a long list file is cut behind this, with "..."

// The names and patterns of the file list, quoted: 'x*', 'game'.
std::string GivenNames() {
  std::string names;
  for (char** word = config::FileList; *word; ++word) {
    if (names.size() > kMaxNamesShown) {
      names += ", ...";
      break;
    }
    if (!names.empty()) names += ", ";
    names += '\'';
    names += *word;
    names += '\'';
  }
  return names;
}

// File's name as ls shows it, made safe; "noname" when nothing is left. It
// never begins with '.' (a hidden file, or "." and "..") or '-' (taken for an
// option by the tools that get it).
std::size_t SafeBase(char* out) {
  const char* name = File.name.data();
  std::strcpy(out, *name ? name : kNoName);
  MakeSafe(out);
  if (out[0] == '.' || out[0] == '-') out[0] = kReplacement;
  return std::strlen(out);
}

void SetTarget(const std::string& path) { std::memcpy(Target.data(), path.c_str(), path.size() + 1); }

std::FILE* NotOpened(const char* operation) {
  diag::Say(kError, kMsgOpen, EStat[kError], operation, Target.data());
  Fail();
  return nullptr;
}

// The file being written lives under TempPath, beside Target, until it is complete.
std::string TempPath;
bool PerFile = false;       // Target is a name made by OpenTarget (digit names may follow)
std::size_t DigitAt = 0;    // where a digit goes in Target
int Digit = -1;             // -1 the wanted name, 0..9 a digit name, kDigits none left

// From Digit on, the first name nobody has taken; kDigits when none is left.
void FindFreeName() {
  for (; Digit < kDigits; ++Digit) {
    if (Digit >= 0) Target[DigitAt] = static_cast<char>('0' + Digit);
    if (!host::NameTaken(Target.data())) return;
  }
}

std::FILE* OpenTemp(const char* operation) {
  WriteFailed = false;
  std::FILE* file = host::CreateTempBeside(Target.data(), &TempPath);
  return file ? file : NotOpened(operation);
}

// Every digit name taken: the temporary file keeps its own unique name.
void KeepTempName() {
  const char* base = TempPath.c_str() + TempPath.rfind(host::kSeparator) + 1;
  const std::size_t dirLen = std::strlen(config::TgtDir.data());
  SetTarget(std::string(Target.data(), dirLen) + base);
  host::KeepPending();
  TempPath.clear();
}

// Gives the complete temporary file its name; a name taken meanwhile is
// never replaced (the next digit name, or for a single target a refusal).
bool Publish(const char* operation) {
  for (;;) {
    if (PerFile && Digit >= kDigits) {
      KeepTempName();
      return true;
    }
    switch (host::PublishNew(TempPath.c_str(), Target.data())) {
      case host::Publish::kDone: TempPath.clear(); return true;
      case host::Publish::kFailed:
        host::DiscardNew(TempPath.c_str());
        TempPath.clear();
        NotOpened(operation);
        return false;
      case host::Publish::kTaken: break;
    }
    if (!PerFile) {
      host::DiscardNew(TempPath.c_str());
      TempPath.clear();
      diag::Say(kFatal, diag::kMsgTargetExists, EStat[kFatal], operation, Target.data());
      Fail();
      return false;
    }
    ++Digit;
    FindFreeName();
  }
}

// Closes file and gives it its name; true when every byte reached the host.
// A file that failed is removed: no partial target is left behind.
bool Closed(std::FILE* file, const char* operation) {
  if (std::fflush(file) != 0 && !WriteFailed) {
    WriteFailed = true;
    diag::Say(kError, kMsgWrite, EStat[kError], operation, "data", Target.data());
  }
  if (host::CloseNew(file) != 0 && !WriteFailed) {
    WriteFailed = true;
    diag::Say(kError, kMsgClose, EStat[kError], operation, "clos", Target.data());
  }
  if (!WriteFailed) return Publish(operation);
  host::DiscardNew(TempPath.c_str());
  TempPath.clear();
  Fail();
  return false;
}

}  // namespace

std::size_t ExactLength(const char* operation) {
  const uint8_t* entry = File.entry.data();
  const bool basic = entry[catalogue::kEntType] == 'B';
  const std::size_t length = Word(entry + (basic ? catalogue::kEntStart : catalogue::kEntLength));
  const std::size_t stored = basic ? length + kBasicTrailer : length;
  const std::size_t needed = (stored + image::kSectorSize - 1) / image::kSectorSize;
  const std::size_t sectors = entry[catalogue::kEntSectors];
  if (length <= File.allocated && sectors <= needed) return length;
  diag::Say(kWarn, kMsgLengthKept, EStat[kWarn], operation, File.shown.data(), static_cast<unsigned>(length),
            static_cast<unsigned>(sectors), static_cast<unsigned>(File.allocated));
  return File.allocated;
}

bool ReadWhole(const char* operation) {
  if (File.read < File.allocated) {
    std::memset(File.data.data() + File.read, 0, File.allocated - File.read);
    diag::Say(kError, kMsgNotWhole, EStat[kError], operation, File.shown.data(),
              static_cast<unsigned>(File.allocated - File.read), static_cast<unsigned>(File.allocated));
  } else if (File.damaged) {
    diag::Say(kError, kMsgDamaged, EStat[kError], operation, File.shown.data());
  } else {
    return true;
  }
  Fail();
  return false;
}

uint16_t AutostartLine() {
  const uint8_t* entry = File.entry.data();
  const std::size_t length = Word(entry + catalogue::kEntStart);
  if (entry[catalogue::kEntType] != 'B' || length + kBasicTrailer > File.read) return kNoAutostart;
  const uint8_t* trailer = File.data.data() + length;
  if (trailer[0] != kEndOfVariables || trailer[1] != kTrailerMark) return kNoAutostart;
  const uint16_t line = Word(trailer + 2);
  return line < kNoAutostart ? line : kNoAutostart;
}

void MakeSafe(char* name) {
  for (char* p = name; *p; ++p) {
    const auto c = static_cast<uint8_t>(*p);
    if (c < kFirstSafe || c > kLastSafe || std::strchr(kUnsafe, *p)) *p = kReplacement;
  }
}

std::size_t HostName(char* out) {
  const std::size_t name = SafeBase(out);
  std::size_t n = name;
  out[n++] = '.';
  catalogue::ShownExtension(File.entry.data(), out + n);
  MakeSafe(out + n);
  return name;
}

std::size_t HobetaName(char* out) {
  const std::size_t name = SafeBase(out);
  std::strcat(out, kHobetaMark);
  const std::size_t n = std::strlen(out);
  out[n] = static_cast<char>(File.entry[catalogue::kEntType]);
  out[n + 1] = '\0';
  MakeSafe(out + n);
  return name;
}

std::FILE* OpenTarget(const char* base, std::size_t nameLen, const char* operation, const char* suffix) {
  if (!*base) {
    base = kNoName;
    nameLen = std::strlen(kNoName);
  }
  const std::string path = std::string(config::TgtDir.data()) + base + suffix;
  if (path.size() >= kTargetSize) {
    diag::Say(kError, diag::kMsgPathTooLong, EStat[kError], operation, path.c_str(),
              static_cast<unsigned>(kTargetSize - 1));
    Fail();
    return nullptr;
  }
  SetTarget(path);
  // The wanted name first, then the last character of its name part
  // replaced by each digit: the extension, which tells the type, stays.
  PerFile = true;
  const std::size_t nameEnd = nameLen > 0 && nameLen <= std::strlen(base) ? nameLen : std::strlen(base);
  DigitAt = std::strlen(config::TgtDir.data()) + nameEnd - 1;
  Digit = -1;
  FindFreeName();
  return OpenTemp(operation);
}

void RefuseExistingTarget(const char* operation) {
  if (host::Exists(config::TgtFile.data()))
    diag::Say(kFatal, diag::kMsgTargetExists, EStat[kFatal], operation, config::TgtFile.data());
}

std::FILE* OpenTargetFile(const char* operation) {
  RefuseExistingTarget(operation);
  SetTarget(config::TgtFile.data());
  PerFile = false;
  return OpenTemp(operation);
}

void AbandonTarget(std::FILE* file) {
  host::CloseNew(file);
  host::DiscardNew(TempPath.c_str());
  TempPath.clear();
}

bool WriteTarget(std::FILE* file, const uint8_t* bytes, std::size_t count, const char* operation) {
  if (WriteFailed) return false;
  if (std::fwrite(bytes, 1, count, file) == count) return true;
  WriteFailed = true;
  diag::Say(kError, kMsgWrite, EStat[kError], operation, "data", Target.data());
  return false;
}

void NothingSelected(const char* target, const char* operation) {
  if (config::FileList) {
    const std::string names = GivenNames();
    if (target) diag::Say(kError, kMsgNoMatchTarget, EStat[kError], operation, names.c_str(), target);
    else diag::Say(kError, kMsgNoMatch, EStat[kError], operation, names.c_str());
  } else if (target) {
    diag::Say(kError, kMsgNothingSelected, EStat[kError], operation, target);
  } else {
    diag::Say(kError, kMsgNoneSelected, EStat[kError], operation, "BetaDisk file");
  }
  Fail();
}

bool CloseTarget(std::FILE* file, const char* what, const char* operation) {
  if (!Closed(file, operation)) return false;
  diag::Say(kInfo, kMsgWritten, EStat[kInfo], operation, what, Target.data());
  return true;
}

bool StandardOutputWritten(const char* operation) {
  if (host::OutputReached(stdout)) return true;
  diag::Say(kError, kMsgWrite, EStat[kError], operation, "text", "standard output");
  Fail();
  return false;
}

bool CloseTargetFile(std::FILE* file, unsigned files, const char* operation) {
  if (!Closed(file, operation)) return false;
  diag::Say(kInfo, kMsgWrittenMany, EStat[kInfo], operation, files, Target.data());
  return true;
}

}  // namespace exports
