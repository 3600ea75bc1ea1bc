/*
 * Builds the host path for an extracted file, and the name its tape header carries, and finds a
 * free name when the wanted one is taken. GetName appends the entry's kept name characters,
 * lowercased, to the target directory. It copies the start of them into Headname, adds an
 * extension chosen by O_ConverType and the file kind, and stores the result in DOSFname. If that
 * name is taken, PatchName tries the digits 0 to 9 at one position in both DOSFname and Headname.
 * If all ten are taken, PatchName creates a unique temporary file, leaving its stream in DOSFp and
 * setting DOSFcreated so that the copy driver does not open it again. An empty DOSFname tells
 * callers the name was refused.
 */
#include "extract/naming.h"

#include <cctype>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "host/host.h"
#include "util/strings.h"

namespace extract {

std::array<char, kHostNameSize> DOSFname = {};
std::FILE* DOSFp = nullptr;
std::array<char, kHeadNameSize> Headname = {};
bool DOSFcreated = false;

namespace {

using diag::EStat;
using diag::kWarn;

// Characters dropped from names in addition to those outside kFirstKept..kLastKept.
constexpr const char* NotOK = "|?`'\"/\\<>,.:;+=%*";
constexpr const char* kNoName = "noname";
constexpr const char* kTempTemplate = "vemoXXXXXX";
constexpr std::size_t kBaseLen = 8;   // base names of method 3 are padded to this
// Holds the old base name for the rename warning, terminator included.
constexpr std::size_t kOldNameSize = 13;
// Printable ASCII without the space.
constexpr uint8_t kFirstKept = 0x21;
constexpr uint8_t kLastKept = 0x7E;
constexpr int kKinds = 4;
constexpr const char* kExtension[2][kKinds] = {
    {".bas", ".nmb", ".chr", ".cod"},  // methods 0 and 1
    {".__b", ".__n", ".__r", ".__c"},  // method 3
};

// For example 'A' is kept, a space (0x20) falls below the range, and '.' is dropped by NotOK.
bool Kept(char c) {
  auto u = static_cast<uint8_t>(c);
  return u >= kFirstKept && u <= kLastKept && !std::strchr(NotOK, c);
}

// Where the base name starts (after the last separator, or a drive colon).
std::size_t BaseStart(const std::string& path) {
  return static_cast<std::size_t>(util::basename(path.c_str()) - path.c_str());
}

// Warns with the limit (63 characters) and empties DOSFname, which callers read as refusal.
void Refuse(const std::string& path) {
  diag::Say(kWarn, diag::kMsgPathTooLong, EStat[kWarn], "GetName", path.c_str(),
            static_cast<unsigned>(kHostNameSize - 1));
  DOSFname[0] = '\0';
}

}  // namespace

const char* GetName(const char* BDiskname, uint8_t Type) {
  diag::Trace("GetName", "(char*)BDiskname=%s (unsigned char)Type=%u\n", BDiskname, Type);
  // Built at full length first: a name that does not fit is refused, never cut.
  std::string name = config::TgtDir.data();
  const std::size_t dirLen = name.size();
  for (const char* p = BDiskname; *p; ++p)
    if (Kept(*p)) name += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  // A name with no kept character becomes "noname".
  if (name.size() == dirLen) name += kNoName;
  util::stpncpy(Headname.data(), name.c_str() + dirLen, kHeadNameSize);
  // Types above 3 use the last extension column.
  const uint8_t kind = Type < kKinds ? Type : kKinds - 1;
  switch (config::O_ConverType) {
    case 0:
    case 1: name += kExtension[0][kind]; break;
    case 3:
      // Headname is a prefix of the base name, so index i of Headname is name[dirLen + i]; each
      // non-alphanumeric character becomes '_' in both.
      for (std::size_t i = 0; Headname[i]; ++i) {
        if (std::isalnum(static_cast<unsigned char>(Headname[i]))) continue;
        Headname[i] = '_';
        name[dirLen + i] = '_';
      }
      while (name.size() - dirLen < kBaseLen) name += '_';
      name += kExtension[1][kind];
      break;
    case 4: name += ".tap"; break;
    default: break;
  }
  // One byte must stay free for the terminator, so 64 characters are already too many.
  if (name.size() >= kHostNameSize) {
    Refuse(name);
    return nullptr;
  }
  std::memcpy(DOSFname.data(), name.c_str(), name.size() + 1);
  // Only PatchName sets this flag, and only when it creates a temporary file.
  DOSFcreated = false;
  // A dangling link is a taken name too: it is never written through.
  if (!host::NameTaken(DOSFname.data())) return DOSFname.data();
  // baseLen includes the extension; dirPart is the length of the directory prefix.
  const auto baseLen = static_cast<uint16_t>(name.size() - BaseStart(name));
  const auto dirPart = static_cast<uint16_t>(name.size() - baseLen);
  switch (config::O_ConverType) {
    case 0:
    // Methods 0 and 1 silently patch the last character, which is the extension's last letter:
    // "game.bas" becomes "game.ba0" through "game.ba9". Method 2 patches the last character with a
    // warning, and methods 3 and 4 patch the first base character.
    case 1: PatchName(dirPart, static_cast<uint16_t>(baseLen - 1), false); break;
    case 2: PatchName(dirPart, static_cast<uint16_t>(baseLen - 1), true); break;
    case 3:
    case 4: PatchName(dirPart, 0, true); break;
    default: break;  // other methods overwrite
  }
  return DOSFname[0] ? DOSFname.data() : nullptr;
}

// Headname is patched only if it reaches PatchPos: with position 0 and a non-empty Headname it is,
// while an extension position is usually past its end.
void PatchName(uint16_t DirLen, uint16_t PatchPos, bool Warning) {
  const std::size_t P = DirLen + PatchPos;
  const bool PatchHead = std::strlen(Headname.data()) > PatchPos;
  diag::Trace("PatchName", "(unsigned)DirLen=%u (unsigned)PatchPos=%u (char)Warning=%s\n",
              static_cast<unsigned>(DirLen), static_cast<unsigned>(PatchPos), Warning ? "TRUE" : "FALSE");
  std::array<char, kOldNameSize> OldName{};
  // Keeps the old base name for the warning, cut to 12 characters.
  util::stpncpy(OldName.data(), DOSFname.data() + DirLen, kOldNameSize);
  const char remembered = PatchHead ? Headname[PatchPos] : '\0';
  DOSFname[P] = '0';
  if (PatchHead) Headname[PatchPos] = '0';
  // Tries '0' to '9' in turn. Incrementing past '9' gives ':', which ends the loop.
  while (host::NameTaken(DOSFname.data()) && DOSFname[P] <= '9') {
    ++DOSFname[P];
    if (PatchHead) ++Headname[PatchPos];
  }
  // A free digit name is left for the caller to create; DOSFp is untouched.
  if (DOSFname[P] <= '9') return;
  // All ten digit names are taken: an exclusively created temporary file.
  std::string temp(DOSFname.data(), DirLen);
  temp += kTempTemplate;
  // The temporary name has no digit, so the header name gets its old character back.
  if (PatchHead) Headname[PatchPos] = remembered;
  if (temp.size() >= kHostNameSize) {
    Refuse(temp);
    return;
  }
  std::memcpy(DOSFname.data(), temp.c_str(), temp.size() + 1);
  // Made with its stream, which is kept: never reopened by name.
  DOSFp = host::CreateUniqueFile(DOSFname.data());
  if (!DOSFp) {
    // An empty name tells GetName the file is to be skipped.
    DOSFname[0] = '\0';
    return;
  }
  DOSFcreated = true;
  if (Warning) diag::Say(kWarn, 26, EStat[kWarn], "PatchName", DOSFname.data() + DirLen, OldName.data());
}

}  // namespace extract
