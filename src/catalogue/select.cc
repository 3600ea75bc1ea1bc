/*
 * Selects catalogue names by the configured file list and prints the listing lines of ls.
 * CheckList tries each pattern with Matches. PrintLongHeader heads the columns, and DirInfo writes
 * one row from a stored Dirty entry. ListedName makes names safe for a terminal in one static
 * buffer, so each result is overwritten by the next call.
 */
#include "catalogue/select.h"

#include <cstdio>
#include <cstring>

#include "catalogue/directory.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "host/host.h"
#include "image/geometry.h"

namespace catalogue {
namespace {

constexpr int kPatternLen = 8;
constexpr int kLeadingStar = 1;
constexpr int kTrailingStar = 2;
constexpr const char* Type[] = {"BASIC", "CODE", "DATA"};
constexpr uint8_t kFirstShown = 0x20;
constexpr uint8_t kDelete = 0x7F;
constexpr char kControlShown = '?';

constexpr std::size_t kMaxListed = 16;  // names, labels and passwords fit
std::array<char, kMaxListed + 1> Listed;  // the last name made safe for a terminal

// Compares at most 8 pattern bytes: "GAME" must match exactly, "GA*" matches a prefix, "*ME" a
// suffix and "*AM*" any substring; a star with nothing beside it matches no name.
bool Matches(const char* name, const char* pattern) {
  std::array<char, kPatternLen + 1> ListID{};
  std::strncpy(ListID.data(), pattern, kPatternLen);
  int WildCards = 0;
  const char* text = ListID.data();
  if (text[0] == '*') {
    WildCards |= kLeadingStar;
    ++text;
  }
  std::size_t len = std::strlen(text);
  if (len > 0 && text[len - 1] == '*') {
    WildCards |= kTrailingStar;
    // text points into ListID, so the trailing star is cut in the buffer itself.
    ListID[static_cast<std::size_t>(text - ListID.data()) + len - 1] = '\0';
    --len;
  }
  std::size_t nameLen = std::strlen(name);
  switch (WildCards) {
    case 0: return std::strcmp(name, text) == 0;
    // len <= nameLen keeps name + nameLen - len inside the name.
    case kLeadingStar: return len > 0 && len <= nameLen && std::strcmp(name + nameLen - len, text) == 0;
    case kTrailingStar: return len > 0 && std::strncmp(name, text, len) == 0;
    default: return len > 0 && std::strstr(name, text) != nullptr;
  }
}

}  // namespace

bool CheckList(const char* BFname) {
  diag::Trace("CheckList", "(char*)BFname=%s\n", BFname);
  // With no file list, every name is selected; the list ends with a null pointer.
  if (!config::FileList) return true;
  for (char** p = config::FileList; *p; ++p)
    if (Matches(BFname, *p)) return true;
  return false;
}

void PrintLongHeader() {
  std::printf(
      "\n"
      "                Addr    Len     B/D  First     First  Last        First  Last\n"
      "Filename  Type  Len(B)  Run(C)  NEG  Tk/Sd/Sc  Abs.S  Abs.S  #Sc  Tk/Sc  Tk/Sc\n"
      "==============================================================================\n");
}

const char* ListedName(const char* name) {
  // Asked once: standard output does not change during a run.
  static const bool terminal = host::IsTerminal(stdout);
  if (!terminal) return name;
  std::size_t i = 0;
  // Names longer than 16 bytes are cut to 16.
  for (; name[i] && i < kMaxListed; ++i) {
    const auto c = static_cast<uint8_t>(name[i]);
    Listed[i] = c < kFirstShown || c == kDelete ? kControlShown : name[i];
  }
  Listed[i] = '\0';
  return Listed.data();
}

void DirInfo(uint8_t Entry, uint16_t Address, uint16_t Length, uint8_t NoSect) {
  diag::Trace("DirInfo", "(unsigned char)Entry=%u (unsigned)Address=%u (unsigned)Length=%u (unsigned char)NoSect=%u\n",
              Entry, static_cast<unsigned>(Address), static_cast<unsigned>(Length), NoSect);
  const DirEntry& e = Dirty[Entry];
  unsigned fysTk = image::LogTk_to_FysTk(e.FLtk);
  unsigned fysSd = image::LogTk_to_FysSd(e.FLtk);
  unsigned firstAbs = image::LogTS_to_AbsSc(e.FLtk, e.FLsc);
  unsigned lastAbs = image::LogTS_to_AbsSc(e.LLtk, e.LLsc);
  // Type is indexed by e.Type - 'B', which holds because MakeEntry turns every type but B and D
  // into C. The physical sector is shown counted from 1, and the logical columns from 0.
  std::printf("%-8s  %-5s  %5u   %5u  %3u   %2u/%1u/%02u   %4u   %4u  %3u %3u/%02u %3u/%02u\n", ListedName(e.Filename.data()),
              Type[e.Type - 'B'], static_cast<unsigned>(Address), static_cast<unsigned>(Length), e.NEG, fysTk, fysSd,
              e.FLsc + 1u, firstAbs, lastAbs, NoSect, e.FLtk, e.FLsc, e.LLtk, e.LLsc);
}

}  // namespace catalogue
