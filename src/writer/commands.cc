/*
 * Carries out the commands that make or change a TR-DOS disk image or SCL archive: new, put, rm,
 * ren, label, pack and boot. Each Make function first sorts its words with ReadWords into
 * file-scope settings that the later steps read, then checks their count with NeedWords. Every
 * command but new hands a change function to ChangeImage, which locks and reads the image, refuses
 * damaged or foreign ones, loads it into Disk, runs the change and writes the result back whole.
 * Messages of success are queued in Reports during the change and printed only after the write
 * succeeded.
 */
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/entry.h"
#include "check/check.h"
#include "config/options.h"
#include "config/settings.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "host/host.h"
#include "image/containers/container.h"
#include "image/mount.h"
#include "writer/disk.h"
#include "writer/inputs.h"
#include "writer/messages.h"
#include "writer/writer.h"

namespace writer {
namespace {

using diag::EStat;
using diag::kError;
using diag::kFatal;
using diag::kInfo;

constexpr long kMaxStart = 0xFFFF;    // a start is one word
constexpr int kLockWaitMs = 3000;  // how long a second changer waits before it gives up
constexpr std::size_t kMaxImageBytes = 4u << 20;
constexpr const char* kBootName = "boot    ";
constexpr uint16_t kBootLine = 10;
constexpr std::size_t kLineLength = 2;  // where a BASIC line keeps its length, behind its number
constexpr std::size_t kLineHead = 4;    // line number and length before a BASIC line

// ---- The words of the command line --------------------------------------------
// Settings as the words give them (see writer.h).
int Tracks = 80;
int Sides = 2;
std::string Label;
bool Replace = false;
bool Force = false;
std::vector<std::string> Plain;  // the words that are no settings
// Parallel to Plain: entry i holds the name=, start= and pick= settings given before plain word i,
// so such settings apply to the host file that follows them.
std::vector<RawName> RawNames;   // put: the raw settings of each plain word
// What a successful change reports once the image is written.
std::vector<std::function<void()>> Reports;

// Bit flags, so each command states the settings it takes as one OR'd mask; rm passes kForce only,
// so replace=yes there is refused.
enum Allowed : unsigned {
  kTracks = 1,
  kSides = 2,
  kLabel = 4,
  kName = 8,
  kStart = 16,
  kReplace = 32,
  kForce = 64,
  kPick = 128
};

struct Setting {
  const char* key;
  Allowed bit;
};
constexpr Setting kSettings[] = {{"tracks", kTracks}, {"sides", kSides},     {"label", kLabel}, {"name", kName},
                                 {"start", kStart},   {"replace", kReplace}, {"force", kForce}, {"pick", kPick}};

bool BadWord(const char* funct, const std::string& word, const char* why) {
  diag::Say(kError, kMsgBadWord, EStat[kError], funct, word.c_str(), why);
  diag::RaiseStatus(diag::kStatusIncomplete);
  return false;
}

bool YesNo(const std::string& value, bool* out) {
  if (value == "yes")
    *out = true;
  else if (value == "no")
    *out = false;
  else
    return false;
  return true;
}

bool Number(const std::string& value, long* out) {
  // Without this check an empty value such as tracks= would read as 0, since strtol stops at once
  // and end then points at the terminator.
  if (value.empty()) return false;
  char* end = nullptr;
  *out = std::strtol(value.c_str(), &end, 0);
  return *end == '\0' && *out >= 0;
}

// Sorts the command's words into settings and plain words. False (with a
// message and status 6) when a setting cannot be taken.
bool ReadWords(const char* funct, unsigned allowed) {
  Tracks = 80;
  Sides = 2;
  Label.clear();
  Replace = Force = false;
  Plain.clear();
  RawNames.clear();
  Reports.clear();
  RawName next;
  for (char** p = config::FileList; p && *p; ++p) {
    const std::string word = *p;
    const std::size_t eq = word.find('=');
    // A word without = has an empty key and matches no setting; a word whose key is no setting,
    // such as a host path containing =, becomes a plain word too.
    const std::string key = eq == std::string::npos ? "" : word.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
    Allowed bit = static_cast<Allowed>(0);
    for (const Setting& k : kSettings)
      if (key == k.key) bit = k.bit;
    if (!bit) {
      Plain.push_back(word);
      RawNames.push_back(next);
      next = RawName();
      continue;
    }
    // A known setting outside the command's mask stops the whole command before the image is
    // touched.
    if (!(allowed & bit)) return BadWord(funct, word, "this command takes no such setting");
    long n = 0;
    switch (bit) {
      case kTracks:
        if (!Number(value, &n) || (n != 40 && n != 80)) return BadWord(funct, word, "tracks are 40 or 80");
        Tracks = static_cast<int>(n);
        break;
      case kSides:
        if (!Number(value, &n) || (n != 1 && n != 2)) return BadWord(funct, word, "sides are 1 or 2");
        Sides = static_cast<int>(n);
        break;
      case kLabel:
        if (value.size() > static_cast<std::size_t>(catalogue::kLabelLen))
          return BadWord(funct, word, "a label has at most 8 characters");
        Label = value;
        break;
      // name=, start= and pick= collect in next instead of applying at once; pick= may repeat,
      // each adding one pick.
      case kName: next.name = value; break;
      case kStart:
        if (!Number(value, &n) || n > kMaxStart) return BadWord(funct, word, "a start is a number 0..65535");
        next.start = n;
        break;
      case kPick: next.picks.push_back(value); break;
      case kReplace:
        if (!YesNo(value, &Replace)) return BadWord(funct, word, "replace is yes or no");
        break;
      case kForce:
        if (!YesNo(value, &Force)) return BadWord(funct, word, "force is yes or no");
        break;
    }
  }
  // Per-file settings left after the last plain word belong to no host file, so put a.bin name=x
  // is refused.
  if (!next.name.empty() || next.start >= 0 || !next.picks.empty())
    return BadWord(funct, "name=/start=/pick=", "no host file follows");
  return true;
}

bool NeedWords(const char* funct, const char* command, bool ok, const char* what) {
  if (ok) return true;
  diag::Say(kError, kMsgNeedWords, EStat[kError], funct, command, what);
  diag::RaiseStatus(diag::kStatusIncomplete);
  return false;
}

const char* ImagePath() { return config::GivenDumpName(); }

// ---- Changing an image whole ---------------------------------------------------
// Releases the lock however the command ends (a fatal message unwinds).
struct LockHeld {
  ~LockHeld() { host::ReleaseChangeLock(); }
};

bool Refused(const char* funct) {
  diag::Say(kError, kMsgUnchanged, EStat[kError], funct, ImagePath());
  diag::RaiseStatus(diag::kStatusIncomplete);
  return false;
}

// Damage findings of check on the image as it is now, read as the writer
// takes it: a plain .trd in 1:1 order whatever -M and -i say.
int DamageOf(bool raw) {
  {
    MountSettings keep;
    // raw is true for anything but SCL (see ChangeImage); media type and interleave are zeroed so
    // that check reads the bytes as a plain .trd.
    if (raw) config::O_MediaType = config::O_InterLeave = 0;
    image::MountDisk();
    check::RunChecks();
    image::UnMountDisk();
  }
  int damage = 0;
  // Only findings of severity kDamage block a change; other findings are not counted.
  for (const check::Finding& f : check::Findings)
    if (f.severity == check::kDamage) ++damage;
  return damage;
}

bool RawDiskBytes(const std::vector<uint8_t>& d) {
  // The size must be whole sectors and reach at least the first file sector; force=yes skips only
  // the TR-DOS info test, never this size test.
  if (d.size() % image::kSectorSize != 0 || d.size() < static_cast<std::size_t>(kFirstFileSector) * image::kSectorSize)
    return false;
  return Force || TrdosInfo(d.data() + image::kInfoOffset);
}

// Locks the image, takes it into Disk, lets change do its work there and
// writes the result back whole. False when anything failed; the image is then
// as it was.
bool ChangeImage(const char* funct, bool (*change)(const char* funct)) {
  config::CheckDumpName(funct);
  const char* path = ImagePath();
  // held is declared before the lock is taken, so its destructor releases the lock on every
  // return, the fatal ones included.
  LockHeld held;
  // A first try does not wait; only when the image is busy is the waiting message shown and the
  // lock tried again for up to kLockWaitMs.
  host::Lock lock = host::LockForChange(path, 0);
  if (lock == host::Lock::kBusy) {
    diag::Say(kInfo, kMsgWaiting, EStat[kInfo], funct, path);
    lock = host::LockForChange(path, kLockWaitMs);
  }
  if (lock == host::Lock::kNoFile) diag::Say(kFatal, kMsgCannotMount, EStat[kFatal], funct, path);
  if (lock == host::Lock::kBusy) {
    diag::Say(kError, kMsgLocked, EStat[kError], funct, path);
    diag::RaiseStatus(diag::kStatusIncomplete);
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!host::ReadWhole(path, kMaxImageBytes, &bytes)) diag::Say(kFatal, kMsgCannotMount, EStat[kFatal], funct, path);
  const char* kind = image::ContainerOf(path);
  // An archive too damaged for the reader to take is still an archive, to be changed on request.
  const bool scl = kind ? std::strcmp(kind, "SCL") == 0 : SclSigned(bytes);
  std::string what;
  // A recognised container other than SCL is refused, as is an unrecognised file that is neither
  // SCL-signed nor a raw disk.
  if (kind && !scl)
    what = std::string("a ") + kind + " image";
  else if (!scl && !RawDiskBytes(bytes))
    what = "no raw TR-DOS disk";
  if (!what.empty()) {
    diag::Say(kError, kMsgNotChangeable, EStat[kError], funct, path, what.c_str());
    diag::RaiseStatus(diag::kStatusIncomplete);
    return false;
  }
  // force=yes skips the damage check; otherwise check runs on the image as it is on disk, before
  // LoadScl or LoadTrd takes it.
  if (!Force) {
    const int damage = DamageOf(!scl);
    if (damage > 0) {
      diag::Say(kError, kMsgDamaged, EStat[kError], funct, path, static_cast<unsigned>(damage));
      diag::RaiseStatus(diag::kStatusIncomplete);
      return false;
    }
  }
  std::string why;
  if (!(scl ? LoadScl(bytes, &why) : LoadTrd(bytes, &why))) {
    diag::Say(kError, kMsgNotTaken, EStat[kError], funct, path, why.c_str());
    return Refused(funct);
  }
  // A failing change prints its own reason and Refused adds that the image is unchanged. Nothing
  // is written then, so steps already made in Disk, such as an ERASE before a refused SAVE, never
  // reach the file.
  if (!change(funct)) return Refused(funct);
  const std::vector<uint8_t> out = Serialise();
  if (!host::ReplaceWhole(path, out.data(), out.size(), &why)) {
    diag::Say(kError, kMsgWriteFailed, EStat[kError], funct, path, why.c_str());
    diag::RaiseStatus(diag::kStatusIncomplete);
    return false;
  }
  // Reports run only here, after the write succeeded; after any earlier failure they stay
  // unprinted until the next ReadWords clears them.
  for (const auto& report : Reports) report();
  return true;
}

// ---- Adding files ---------------------------------------------------------------
// SAVE when the file fits, after ERASE of the file of its name and type when
// replace=yes; false with the refusal printed.
bool SaveOrRefuse(const char* funct, const NewFile& f) {
  // With replace=yes the old file of the same name and type is erased before CanSave, so its slot
  // and sectors count as free; without it CanSave answers kExists.
  const int old = FindFile(f.header.data(), f.header[catalogue::kEntType]);
  if (old >= 0 && Replace) Erase(old);
  const std::string shown = ShownHeader(f.header.data());
  const char* path = ImagePath();
  switch (CanSave(f)) {
    case Refusal::kFits: Save(f); return true;
    case Refusal::kExists: diag::Say(kError, kMsgExists, EStat[kError], funct, shown.c_str(), path); return false;
    case Refusal::kTooLong:
      diag::Say(kError, kMsgTooLong, EStat[kError], funct, shown.c_str(), static_cast<unsigned>(f.sectors));
      return false;
    case Refusal::kCatalogueFull:
      diag::Say(kError, kMsgCatalogueFull, EStat[kError], funct, shown.c_str(), path);
      return false;
    case Refusal::kNoRoom:
      diag::Say(kError, kMsgNoRoom, EStat[kError], funct, shown.c_str(), static_cast<unsigned>(f.sectors), path,
                static_cast<unsigned>(std::min(FreeSectors(), std::max(0, DiskSectors - kFirstFileSector))));
      return false;
  }
  return false;
}

// Adds one file as TR-DOS SAVE does, replacing (ERASE, then SAVE) when asked.
bool AddOne(const char* funct, const NewFile& f) {
  if (!SaveOrRefuse(funct, f)) return false;
  // The report captures copies of these strings, so it does not depend on f or funct staying alive
  // until it runs after the write; ImagePath is called when the report runs.
  const std::string shown = ShownHeader(f.header.data()), from = f.from, fn = funct;
  const unsigned sectors = static_cast<unsigned>(f.sectors);
  Reports.push_back([=] {
    diag::Say(kInfo, kMsgAdded, EStat[kInfo], fn.c_str(), shown.c_str(), sectors, from.c_str(), ImagePath());
  });
  return true;
}

// Filled by MakePut before ChangeImage and read by PutFiles, since a change function receives only
// funct.
std::vector<NewFile> Pending;  // put: the files read from the host, in order

bool PutFiles(const char* funct) {
  // The first refusal stops the loop; files saved before it stay only in Disk and ChangeImage
  // writes nothing, so put adds all its files or none.
  for (const NewFile& f : Pending)
    if (!AddOne(funct, f)) return false;
  return true;
}

// ---- Selecting catalogue files ----------------------------------------------------
bool Live(int slot) {
  const uint8_t first = EntryAt(slot)[0];
  return first != catalogue::kErasedMarker && first != catalogue::kEndMarker;
}

bool Selects(int slot, const std::string& word) {
  return Live(slot) && Selected(EntryAt(slot), word);
}

// The one live file a word names exactly: its name.ext, or its name when
// only one file has it. -1 with a message otherwise.
int OneFile(const char* funct, const std::string& word) {
  // An exact name.ext wins first; only then is the plain name tried, and it must be unique: game,
  // with game.B and game.C on disk, gives count 2 and the ambiguous message.
  for (int slot = 0; slot < Entries(); ++slot)
    if (Live(slot) && Shown(slot) == word) return slot;
  int found = -1;
  unsigned count = 0;
  for (int slot = 0; slot < Entries(); ++slot)
    if (Live(slot) && PlainName(EntryAt(slot)) == word) {
      found = slot;
      ++count;
    }
  if (count == 1) return found;
  if (count == 0)
    diag::Say(kError, kMsgNoMatch, EStat[kError], funct, ImagePath(), word.c_str());
  else
    diag::Say(kError, kMsgAmbiguous, EStat[kError], funct, word.c_str(), count, ImagePath());
  return -1;
}

bool EraseFiles(const char* funct) {
  bool all = true;
  // First pass: every word must select at least one live file, so one mistyped word erases
  // nothing; each unmatched word gets its own message.
  for (const std::string& word : Plain) {
    bool any = false;
    for (int slot = 0; slot < Entries() && !any; ++slot) any = Selects(slot, word);
    if (!any) {
      diag::Say(kError, kMsgNoMatch, EStat[kError], funct, ImagePath(), word.c_str());
      all = false;
    }
  }
  if (!all) return false;
  // Second pass erases each selected slot once, even when several words select it; its shown name
  // is taken before Erase changes the entry.
  for (int slot = 0; slot < Entries(); ++slot) {
    bool chosen = false;
    for (const std::string& word : Plain) chosen = chosen || Selects(slot, word);
    if (!chosen) continue;
    const std::string shown = Shown(slot);
    const std::string fn = funct;
    Erase(slot);
    Reports.push_back([=] { diag::Say(kInfo, kMsgErased, EStat[kInfo], fn.c_str(), shown.c_str(), ImagePath()); });
  }
  return true;
}

bool RenameFile(const char* funct) {
  const int slot = OneFile(funct, Plain[0]);
  if (slot < 0) return false;
  std::array<uint8_t, kEntryHeader> h{};
  std::memcpy(h.data(), EntryAt(slot), kEntryHeader);
  const std::string& to = Plain[1];
  std::string why;
  // A new name without a dot keeps the type: it is parsed with a placeholder .C extension and only
  // its kNameLen name bytes are copied, so ren game.B menu gives menu.B.
  if (to.find('.') == std::string::npos) {
    std::array<uint8_t, kEntryHeader> named{};
    if (!ParseName(to + ".C", named.data(), &why)) {
      diag::Say(kError, kMsgBadWord, EStat[kError], funct, to.c_str(), why.c_str());
      return false;
    }
    std::memcpy(h.data(), named.data(), catalogue::kNameLen);
  } else if (!ParseName(to, h.data(), &why)) {
    diag::Say(kError, kMsgBadWord, EStat[kError], funct, to.c_str(), why.c_str());
    return false;
  }
  const int other = FindFile(h.data(), h[catalogue::kEntType]);
  const std::string before = Shown(slot);
  // A clash with the file's own slot is allowed, so renaming a file to its current name succeeds.
  if (other >= 0 && other != slot) {
    diag::Say(kError, kMsgNameTaken, EStat[kError], funct, ShownHeader(h.data()).c_str(), ImagePath(), before.c_str());
    return false;
  }
  Rename(slot, h.data(), h[catalogue::kEntType]);
  // Rename is given name and type only; the two bytes at kEntStart are copied from h into the
  // entry on their own.
  std::memcpy(EntryAt(slot) + catalogue::kEntStart, h.data() + catalogue::kEntStart, 2);
  const std::string after = Shown(slot), fn = funct;
  Reports.push_back(
      [=] { diag::Say(kInfo, kMsgRenamed, EStat[kInfo], fn.c_str(), before.c_str(), after.c_str(), ImagePath()); });
  return true;
}

bool LabelDisk(const char* funct) {
  // An SCL archive has no disk label, so the command is refused there; MakeLabel has already
  // checked the label's length.
  if (ImageKind == Kind::kScl) {
    diag::Say(kError, kMsgNoLabel, EStat[kError], funct, ImagePath());
    return false;
  }
  SetLabel(Plain[0]);
  const std::string label = Plain[0], fn = funct;
  Reports.push_back([=] { diag::Say(kInfo, kMsgLabelled, EStat[kInfo], fn.c_str(), ImagePath(), label.c_str()); });
  return true;
}

bool PackDisk(const char* funct) {
  const unsigned removed = static_cast<unsigned>(Pack());
  const unsigned free = static_cast<unsigned>(FreeSectors());
  const std::string fn = funct;
  Reports.push_back([=] { diag::Say(kInfo, kMsgPacked, EStat[kInfo], fn.c_str(), ImagePath(), removed, free); });
  return true;
}

// 10 RANDOMIZE USR 15619: REM : RUN "name", as TR-DOS disks start: the
// number in its hidden five-byte form, the keywords as tokens.
std::vector<uint8_t> BootProgram(const std::string& name) {
  // 15619 in its integer form is 00 00 03 3D 00 (3Dh times 256 plus 03h); F9h is RANDOMIZE, C0h
  // USR, EAh REM and F7h RUN. These 18 bytes plus the quoted name and ENTER make the line: for the
  // name game, 24 bytes of line and 28 of program.
  std::vector<uint8_t> line = {0xF9, 0xC0, '1',  '5',  '6', '1',  '9', 0x0E, 0x00,
                               0x00, 0x03, 0x3D, 0x00, ':', 0xEA, ':', 0xF7, '"'};
  line.insert(line.end(), name.begin(), name.end());
  line.push_back('"');
  line.push_back(0x0D);
  // Line number big-endian, line length little-endian, then the line.
  std::vector<uint8_t> program(kLineHead + line.size());
  program[0] = static_cast<uint8_t>(kBootLine >> 8);
  program[1] = static_cast<uint8_t>(kBootLine & 0xFF);
  catalogue::PutWord(program.data() + kLineLength, static_cast<uint16_t>(line.size()));
  std::copy(line.begin(), line.end(), program.begin() + kLineHead);
  return program;
}

bool AddBoot(const char* funct) {
  int target = -1;
  if (!Plain.empty()) {
    target = OneFile(funct, Plain[0]);
    if (target < 0) return false;
  } else {
    // Without a name, the first live BASIC file whose 8 name bytes differ from kBootName is the
    // one started, so a boot.B already on disk is never chosen.
    for (int slot = 0; slot < Entries() && target < 0; ++slot)
      if (Live(slot) && EntryAt(slot)[catalogue::kEntType] == 'B' &&
          std::memcmp(EntryAt(slot), kBootName, catalogue::kNameLen) != 0)
        target = slot;
    if (target < 0) {
      diag::Say(kError, kMsgNoProgram, EStat[kError], funct, ImagePath(), "; name one");
      return false;
    }
  }
  const std::string program = PlainName(EntryAt(target));
  const std::vector<uint8_t> bytes = BootProgram(program);
  const NewFile f = BasicFile(reinterpret_cast<const uint8_t*>(kBootName), bytes, bytes.size(), kBootLine);
  // With replace=yes an existing boot.B is erased first; without it an existing one is refused as
  // kExists.
  if (!SaveOrRefuse(funct, f)) return false;
  const std::string fn = funct;
  Reports.push_back(
      [=] { diag::Say(kInfo, kMsgBootAdded, EStat[kInfo], fn.c_str(), "boot.B", program.c_str(), ImagePath()); });
  return true;
}

bool EndsWithScl(const char* path) {
  constexpr char kSuffix[] = ".scl";
  constexpr std::size_t kSuffixLen = sizeof kSuffix - 1;
  const std::size_t n = std::strlen(path);
  // The suffix test ignores case, so GAME.SCL makes an archive too.
  return n >= kSuffixLen && strcasecmp(path + n - kSuffixLen, kSuffix) == 0;
}

// The disk type byte of a geometry: 16h 80x2, 17h 40x2, 18h 80x1, 19h 40x1.
uint8_t DescriptorOf(int tracks, int sides) {
  // 40 tracks add 1 and a single side adds 2, so 40 tracks on one side gives kFirstDescriptor + 3.
  return static_cast<uint8_t>(kFirstDescriptor + (tracks == 40 ? 1 : 0) + (sides == 1 ? 2 : 0));
}

}  // namespace

void MakeNew() {
  diag::Trace("MakeNew", "NONE\n");
  if (!ReadWords("MakeNew", kTracks | kSides | kLabel)) return;
  if (!NeedWords("MakeNew", "new", Plain.empty(), "no words but tracks=, sides= and label=")) return;
  config::CheckDumpName("MakeNew");
  const char* path = ImagePath();
  // An existing file is never overwritten by new.
  if (host::Exists(path)) diag::Say(kFatal, diag::kMsgTargetExists, EStat[kFatal], "MakeNew", path);
  const bool scl = EndsWithScl(path);
  std::string what;
  if (scl) {
    // As the defaults are 80 and 2, tracks=80 sides=2 pass for an archive, while any label or
    // other geometry is refused.
    if (Label.size() || Tracks != 80 || Sides != 2) {
      BadWord("MakeNew", path, "an SCL archive has no label and no disk type");
      return;
    }
    EmptyArchive();
    what = "Empty SCL archive";
  } else {
    Format(DescriptorOf(Tracks, Sides), Label);
    what = "Blank " + std::to_string(Tracks) + "-track " + (Sides == 2 ? "double" : "single") + "-sided disk";
  }
  const std::vector<uint8_t> out = Serialise();
  bool existed = false;
  std::string why;
  // existed is set when the file appeared after the Exists test; that case gets the same fatal
  // message as an existing file.
  if (!host::CreateWhole(path, out.data(), out.size(), &existed, &why)) {
    if (existed) diag::Say(kFatal, diag::kMsgTargetExists, EStat[kFatal], "MakeNew", path);
    diag::Say(kError, kMsgCreateFailed, EStat[kError], "MakeNew", path, why.c_str());
    diag::RaiseStatus(diag::kStatusIncomplete);
    return;
  }
  diag::Say(kInfo, kMsgMade, EStat[kInfo], "MakeNew", what.c_str(), path);
}

void MakePut() {
  diag::Trace("MakePut", "NONE\n");
  if (!ReadWords("MakePut", kName | kStart | kReplace | kForce | kPick)) return;
  if (!NeedWords("MakePut", "put", !Plain.empty(), "host files to put")) return;
  // Every input is read before the image is touched: one bad input leaves it as it was.
  Pending.clear();
  bool all = true;
  // ReadInput comes before && all, so every input is read and each bad one reported, not only the
  // first.
  for (std::size_t i = 0; i < Plain.size(); ++i) all = ReadInput(Plain[i].c_str(), RawNames[i], &Pending) && all;
  if (!all) {
    Refused("MakePut");
  } else {
    ChangeImage("MakePut", PutFiles);
  }
  Pending.clear();
  Pending.shrink_to_fit();
}

void MakeRm() {
  diag::Trace("MakeRm", "NONE\n");
  if (!ReadWords("MakeRm", kForce)) return;
  if (!NeedWords("MakeRm", "rm", !Plain.empty(), "names of files to erase")) return;
  ChangeImage("MakeRm", EraseFiles);
}

void MakeRen() {
  diag::Trace("MakeRen", "NONE\n");
  if (!ReadWords("MakeRen", kForce)) return;
  if (!NeedWords("MakeRen", "ren", Plain.size() == 2, "a file's name and its new name")) return;
  ChangeImage("MakeRen", RenameFile);
}

void MakeLabel() {
  diag::Trace("MakeLabel", "NONE\n");
  if (!ReadWords("MakeLabel", kForce)) return;
  if (!NeedWords("MakeLabel", "label", Plain.size() == 1, "one label")) return;
  // The length is checked before ChangeImage, so a label that is too long never locks or reads the
  // image.
  if (Plain[0].size() > static_cast<std::size_t>(catalogue::kLabelLen)) {
    BadWord("MakeLabel", Plain[0], "a label has at most 8 characters");
    return;
  }
  ChangeImage("MakeLabel", LabelDisk);
}

void MakePack() {
  diag::Trace("MakePack", "NONE\n");
  if (!ReadWords("MakePack", kForce)) return;
  if (!NeedWords("MakePack", "pack", Plain.empty(), "no words")) return;
  ChangeImage("MakePack", PackDisk);
}

void MakeBoot() {
  diag::Trace("MakeBoot", "NONE\n");
  if (!ReadWords("MakeBoot", kReplace | kForce)) return;
  // Zero or one word: with none, AddBoot picks the program itself.
  if (!NeedWords("MakeBoot", "boot", Plain.size() <= 1, "at most the name of the program to start")) return;
  ChangeImage("MakeBoot", AddBoot);
}

}  // namespace writer
