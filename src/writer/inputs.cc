#include "writer/inputs.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "catalogue/entry.h"
#include "config/options.h"
#include "config/settings.h"
#include "diag/messages.h"
#include "export/files.h"
#include "extract/blocks.h"
#include "host/host.h"
#include "image/anadisk.h"
#include "image/mount.h"
#include "util/strings.h"
#include "views/tokenise.h"
#include "writer/messages.h"

namespace writer {
namespace {

using catalogue::kEntLength;
using catalogue::kEntStart;
using catalogue::kEntType;
using catalogue::kNameLen;
using catalogue::PutWord;
using catalogue::Word;
using image::kSectorSize;

constexpr const char* kOperation = "MakePut";
constexpr std::size_t kMaxInputBytes = 4u << 20;  // an UDI of 128 cylinders with room to spare
constexpr uint8_t kTrailerMark = 0x80;
constexpr uint8_t kAutostartMark = 0xAA;
constexpr long kMaxLine = 9999;
constexpr uint16_t kNoAutostart = 0x8000;  // tape parameter 1 at or above this: no autostart line

// Tape and cp headers: the kind byte, as the ROM's tape header holds it.
enum TapeKind : uint8_t { kProgram = 0, kNumberArray = 1, kCharArray = 2, kBytes = 3 };
using extract::kBlockFraming;
using extract::kDataFlag;
using extract::kHeaderFlag;
using extract::kTapeLength;
using extract::kTapeName;
using extract::kTapeNameLen;
using extract::kTapeParam1;
using extract::kTapeParam2;
constexpr std::size_t kTapeHeader = extract::kTapeHeaderSize;
constexpr std::size_t kRs232Header = extract::kRS232HeaderSize;  // kind, length, start, parameter, FF FF
constexpr std::size_t kRs232Length = 1;
constexpr std::size_t kRs232Start = 3;
constexpr std::size_t kRs232Param = 5;
constexpr std::size_t kRs232Fill = 7;
constexpr std::size_t kBlockLength = 2;   // the length word before every tape block
constexpr uint8_t kRs232FillByte = 0xFF;
constexpr long kMaxWord = 0xFFFF;

void Refuse(const char* path, const std::string& why) {
  diag::Say(diag::kError, kMsgNotTaken, diag::EStat[diag::kError], kOperation, path, why.c_str());
}

// The type letter a tape kind becomes on the disk.
uint8_t TypeOf(uint8_t kind) {
  switch (kind) {
    case kProgram: return 'B';
    case kNumberArray:
    case kCharArray: return 'D';
    default: return 'C';
  }
}

// A file of another type than BASIC from its header words and bytes.
NewFile PlainFile(const uint8_t* name, uint8_t type, uint16_t start, const uint8_t* bytes, std::size_t size) {
  NewFile f;
  std::memcpy(f.header.data(), name, kNameLen);
  f.header[kEntType] = type;
  PutWord(f.header.data() + kEntStart, start);
  PutWord(f.header.data() + kEntLength, static_cast<uint16_t>(size));
  f.data.assign(bytes, bytes + size);
  f.sectors = SectorsFor(size);
  return f;
}

// A name of up to 8 bytes, blank-padded; a tape name is cut to 8.
void PadName(const char* text, std::size_t len, uint8_t* name) {
  std::memset(name, ' ', kNameLen);
  std::memcpy(name, text, std::min<std::size_t>(len, kNameLen));
}

// The host file's name without directory and extension, as a catalogue name.
void HostName(const char* path, uint8_t* name) {
  const char* base = util::basename(path);
  const char* dot = std::strrchr(base, '.');
  PadName(base, dot && dot != base ? static_cast<std::size_t>(dot - base) : std::strlen(base), name);
}

// One tape file from its header (17 bytes) and its data block.
NewFile TapeFile(const uint8_t* h, const uint8_t* data, std::size_t size) {
  std::array<uint8_t, kNameLen> name{};
  PadName(reinterpret_cast<const char*>(h + kTapeName), kTapeNameLen, name.data());
  const uint16_t param1 = static_cast<uint16_t>(Word(h + kTapeParam1));
  if (h[0] != kProgram) return PlainFile(name.data(), TypeOf(h[0]), param1, data, size);
  return BasicFile(name.data(), std::vector<uint8_t>(data, data + size),
                   std::min<std::size_t>(Word(h + kTapeParam2), size), param1 >= kNoAutostart ? -1 : param1);
}

// A .tap: standard blocks (length, flag, bytes, checksum) that fill the file exactly.
bool IsTap(const std::vector<uint8_t>& d) {
  std::size_t at = 0;
  int blocks = 0;
  while (at + kBlockLength <= d.size()) {
    const std::size_t len = Word(d.data() + at);
    if (len < kBlockFraming || at + kBlockLength + len > d.size()) return false;
    uint8_t sum = 0;
    for (std::size_t i = 0; i < len; ++i) sum ^= d[at + kBlockLength + i];
    if (sum != 0) return false;
    at += kBlockLength + len;
    ++blocks;
  }
  return at == d.size() && blocks > 0;
}

bool ReadTap(const char* path, const std::vector<uint8_t>& d, std::vector<NewFile>* files) {
  std::size_t at = 0;
  for (int block = 1; at < d.size(); block += 2) {
    const std::size_t len = Word(d.data() + at);
    const uint8_t* b = d.data() + at + kBlockLength;
    at += kBlockLength + len;
    const bool header = len == kTapeHeader + kBlockFraming && b[0] == kHeaderFlag && b[1] <= kBytes;
    std::size_t dataLen = 0;
    const uint8_t* data = nullptr;
    if (header && at + kBlockLength <= d.size()) {
      dataLen = Word(d.data() + at);
      data = d.data() + at + kBlockLength;
    }
    if (!header || !data || dataLen < kBlockFraming || data[0] != kDataFlag) {
      Refuse(path, "tape block " + std::to_string(block) + " has no header before its data");
      return false;
    }
    at += kBlockLength + dataLen;
    files->push_back(TapeFile(b + 1, data + 1, dataLen - kBlockFraming));
  }
  return true;
}

// What cp -C2 and -C3 write: the 17-byte tape header, then exactly its data.
bool IsTapeHeaderFile(const std::vector<uint8_t>& d) {
  if (d.size() < kTapeHeader || d[0] > kBytes || Word(d.data() + kTapeLength) != d.size() - kTapeHeader) return false;
  for (std::size_t i = kTapeName; i < kTapeName + kTapeNameLen; ++i)
    if (!catalogue::Printable(d[i])) return false;
  return true;
}

// What cp -C1 writes: the 9-byte RS232 header ending in FF FF, then its data.
bool IsRs232File(const std::vector<uint8_t>& d) {
  return d.size() >= kRs232Header && d[0] <= kBytes && d[kRs232Fill] == kRs232FillByte && d[kRs232Fill + 1] == kRs232FillByte &&
         Word(d.data() + kRs232Length) == d.size() - kRs232Header;
}

NewFile Rs232File(const char* path, const std::vector<uint8_t>& d) {
  std::array<uint8_t, kNameLen> name{};
  HostName(path, name.data());
  const uint8_t* data = d.data() + kRs232Header;
  const std::size_t size = d.size() - kRs232Header;
  if (d[0] == kProgram)
    return BasicFile(name.data(), std::vector<uint8_t>(data, data + size),
                     std::min<std::size_t>(Word(d.data() + kRs232Param), size), -1);
  return PlainFile(name.data(), TypeOf(d[0]), static_cast<uint16_t>(Word(d.data() + kRs232Start)), data, size);
}

bool LooksLikeRawDisk(const std::vector<uint8_t>& d) {
  if (d.size() % image::kTrackBytes != 0 || d.size() < static_cast<std::size_t>(image::kTrackBytes)) return false;
  return TrdosInfo(d.data() + image::kInfoOffset);
}

// An AnaDisk dump: whole tracks, the first beginning with the header of a
// 256-byte sector of cylinder 0, side 0 (cylinder, side, their IDs, sector
// ID, size code 1, length word).
bool LooksLikeAnaDisk(const std::vector<uint8_t>& d) {
  constexpr uint8_t kSizeCode = 1;
  if (d.empty() || d.size() % image::kAnaTrackBytes != 0) return false;
  return d[0] == 0 && d[1] == 0 && d[4] >= 1 && d[4] <= image::kSectorsPerTrack && d[5] == kSizeCode &&
         Word(d.data() + 6) == image::kSectorSize;
}

// Whether the picks take a file (no picks take every file).
bool Picked(const std::vector<std::string>& picks, const uint8_t* entry) {
  if (picks.empty()) return true;
  for (const std::string& p : picks)
    if (Selected(entry, p)) return true;
  return false;
}

// The first picked file of an SCL archive that the mount left out (it reads
// an archive onto one 80-track double-sided disk of 128 entries), as ls names
// it; empty when every picked file is on the mounted disk. The mount keeps the
// archive's order, so its entries match the headers one by one.
std::string LeftOut(const std::vector<uint8_t>& d, const std::vector<std::string>& picks, const uint8_t* mounted,
                    int entries) {
  int next = 0;
  for (std::size_t k = 0; k < d[kSclCount]; ++k) {
    const std::size_t at = kSclHeaders + k * kSclHeader;
    if (at + kSclHeader > d.size()) break;
    const uint8_t* h = d.data() + at;
    if (next < entries && std::memcmp(h, mounted + next * catalogue::kEntrySize, kSclHeader) == 0)
      ++next;
    else if (Picked(picks, h))
      return ShownHeader(h);
  }
  return "";
}

// archive: the bytes of an SCL archive, whose files must all reach the
// mounted disk; null for any other image.
// Every live file of a disk image (or those picked), read through the mount as ls reads it.
bool ReadDisk(const char* path, int8_t media, const std::vector<std::string>& picks,
              const std::vector<uint8_t>* archive, std::vector<NewFile>* files) {
  if (std::strlen(path) >= config::kDumpNameSize) {
    Refuse(path, "a disk image's path takes at most " + std::to_string(config::kDumpNameSize - 1) + " characters");
    return false;
  }
  MountSettings keep;
  util::stpncpy(config::O_BetaDump.data(), path, config::kDumpNameSize);
  config::LongDumpName.clear();
  config::O_MediaType = media;
  config::_SEF_ = 0;
  image::MountDisk();
  const uint8_t* info = image::TrkBuf.data() + image::kInfoOffset;
  if (info[catalogue::kInfoId] != kTrdosId) {
    image::UnMountDisk();
    Refuse(path, "no TR-DOS disk");
    return false;
  }
  std::memcpy(exports::Catalogue.data(), image::TrkBuf.data(), exports::kCatalogueBytes);
  const int entries = std::min<int>(image::TrkBuf[image::kInfoOffset + catalogue::kInfoFiles], catalogue::kMaxEntries);
  // put takes a source whole: a file the mount had no room for refuses it.
  const std::string lost = archive ? LeftOut(*archive, picks, exports::Catalogue.data(), entries) : "";
  if (!lost.empty()) {
    image::UnMountDisk();
    Refuse(path, "its file '" + lost + "' does not fit on the 80-track double-sided disk an archive is read onto");
    return false;
  }
  bool whole = true;
  int picked = 0;
  for (int slot = 0; slot < entries && whole; ++slot) {
    const uint8_t* e = exports::Catalogue.data() + slot * catalogue::kEntrySize;
    if (e[0] == catalogue::kEndMarker) break;
    if (e[0] == catalogue::kErasedMarker || !Picked(picks, e)) continue;
    if (!exports::ReadFile(slot) || exports::File.damaged) {
      Refuse(path, std::string("BetaDisk file '") + exports::File.shown.data() + "' cannot be read whole");
      whole = false;
      break;
    }
    ++picked;
    NewFile f;
    std::memcpy(f.header.data(), e, kEntryHeader);
    f.sectors = e[catalogue::kEntSectors];
    f.data.assign(exports::File.data.begin(), exports::File.data.begin() + static_cast<long>(exports::File.read));
    files->push_back(f);
  }
  image::UnMountDisk();
  if (whole && picked == 0 && !picks.empty()) {
    Refuse(path, "no file of it matches pick=");
    return false;
  }
  return whole;
}

bool ReadText(const char* path, const std::vector<uint8_t>& d, std::vector<NewFile>* files) {
  views::BasicText text;
  std::string error;
  if (!views::TokeniseBasic(d.data(), d.size(), text, error)) {
    Refuse(path, error);
    return false;
  }
  std::array<uint8_t, kNameLen> name{};
  if (text.name.empty())
    HostName(path, name.data());
  else
    PadName(text.name.data(), text.name.size(), name.data());
  files->push_back(BasicFile(name.data(), text.bytes, text.programLength, text.autostart));
  NewFile& f = files->back();
  if (!text.behind.empty()) {
    // cat listed what stood behind the variables (the line bytes, a loader's
    // code): those bytes come back as they were, in place of a new trailer.
    f.data.resize(text.bytes.size());
    f.data.insert(f.data.end(), text.behind.begin(), text.behind.end());
    f.sectors = SectorsFor(f.data.size());
  }
  return true;
}

bool ReadRaw(const char* path, const RawName& raw, const std::vector<uint8_t>& d, std::vector<NewFile>* files) {
  std::array<uint8_t, kEntryHeader> h{};
  std::string why;
  if (!ParseName(raw.name, h.data(), &why)) {
    Refuse(path, why);
    return false;
  }
  const bool three = !std::strchr("BCD#", h[kEntType]);
  if (h[kEntType] == 'B') {
    if (raw.start > kMaxLine) {
      Refuse(path, "a BASIC autostart line goes up to 9999");
      return false;
    }
    files->push_back(BasicFile(h.data(), d, d.size(), raw.start));
  } else {
    if (raw.start > kMaxWord || (three && raw.start >= 0)) {
      Refuse(path, three ? "a file with a three-letter extension takes no start" : "a start goes up to 65535");
      return false;
    }
    const uint16_t start = three ? static_cast<uint16_t>(Word(h.data() + kEntStart))
                                 : static_cast<uint16_t>(raw.start < 0 ? 0 : raw.start);
    files->push_back(PlainFile(h.data(), h[kEntType], start, d.data(), d.size()));
  }
  return true;
}

// The files of one host file's bytes, by what the bytes are.
bool ReadAny(const char* path, const RawName& raw, const std::vector<uint8_t>& d, std::vector<NewFile>* files) {
  if (!raw.name.empty()) return ReadRaw(path, raw, d, files);
  if (const char* kind = image::ContainerOf(path))
    return ReadDisk(path, 0, raw.picks, std::strcmp(kind, "SCL") == 0 ? &d : nullptr, files);
  if (IsTap(d)) return ReadTap(path, d, files);
  if (IsRs232File(d)) {
    files->push_back(Rs232File(path, d));
    return true;
  }
  if (IsTapeHeaderFile(d)) {
    files->push_back(TapeFile(d.data(), d.data() + kTapeHeader, d.size() - kTapeHeader));
    return true;
  }
  if (LooksLikeRawDisk(d)) return ReadDisk(path, 0, raw.picks, nullptr, files);
  if (LooksLikeAnaDisk(d)) return ReadDisk(path, 1, raw.picks, nullptr, files);
  if (views::LooksLikeBasicText(d.data(), d.size())) return ReadText(path, d, files);
  Refuse(path, "not a file VEMO recognises; give name=NAME.T before it to put it as it is");
  return false;
}

}  // namespace

bool Matches(const std::string& name, const std::string& pattern) {
  std::string text = pattern;
  const bool lead = !text.empty() && text.front() == '*';
  if (lead) text.erase(0, 1);
  const bool trail = !text.empty() && text.back() == '*';
  if (trail) text.pop_back();
  if (!lead && !trail) return name == text;
  if (text.empty()) return true;
  if (lead && trail) return name.find(text) != std::string::npos;
  if (lead) return name.size() >= text.size() && name.compare(name.size() - text.size(), text.size(), text) == 0;
  return name.compare(0, text.size(), text) == 0;
}

std::string PlainName(const uint8_t* entry) {
  std::string name(reinterpret_cast<const char*>(entry), kNameLen);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

bool Selected(const uint8_t* entry, const std::string& pattern) {
  return Matches(PlainName(entry), pattern) || Matches(ShownHeader(entry), pattern);
}

int SectorsFor(std::size_t total) { return static_cast<int>((total + kSectorSize - 1) / kSectorSize); }

NewFile BasicFile(const uint8_t* name, const std::vector<uint8_t>& bytes, std::size_t programLength, long line) {
  NewFile f;
  std::memcpy(f.header.data(), name, kNameLen);
  f.header[kEntType] = 'B';
  PutWord(f.header.data() + kEntStart, static_cast<uint16_t>(bytes.size()));
  PutWord(f.header.data() + kEntLength, static_cast<uint16_t>(programLength));
  f.data = bytes;
  const uint16_t autostart = static_cast<uint16_t>(line < 0 ? 0 : line);
  f.data.push_back(kTrailerMark);
  f.data.push_back(kAutostartMark);
  f.data.push_back(static_cast<uint8_t>(autostart & 0xFF));
  f.data.push_back(static_cast<uint8_t>(autostart >> 8));
  f.sectors = SectorsFor(f.data.size());
  return f;
}

bool ParseName(const std::string& text, uint8_t* header, std::string* why) {
  const std::size_t dot = text.rfind('.');
  const std::string name = dot == std::string::npos ? text : text.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "C" : text.substr(dot + 1);
  if (name.empty() || name.size() > static_cast<std::size_t>(kNameLen)) {
    *why = "a catalogue name has 1 to 8 characters: '" + text + "'";
    return false;
  }
  if (ext.size() != 1 && ext.size() != 3) {
    *why = "a type is one letter or a three-letter extension: '" + text + "'";
    return false;
  }
  for (char c : name + ext)
    if (!catalogue::Printable(static_cast<uint8_t>(c))) {
      *why = "a catalogue name holds printable characters only";
      return false;
    }
  PadName(name.data(), name.size(), header);
  header[kEntType] = static_cast<uint8_t>(ext[0]);
  if (ext.size() == 3) {
    if (std::strchr("BCD#", ext[0])) {
      *why = "types B, C, D and # take no three-letter extension: '" + text + "'";
      return false;
    }
    header[kEntStart] = static_cast<uint8_t>(ext[1]);
    header[kEntStart + 1] = static_cast<uint8_t>(ext[2]);
  }
  return true;
}

bool ReadInput(const char* path, const RawName& raw, std::vector<NewFile>* files) {
  std::vector<uint8_t> d;
  if (!host::ReadWhole(path, kMaxInputBytes, &d)) {
    Refuse(path, host::Exists(path) ? "no regular file of at most 4 MiB that can be read" : "no such file");
    return false;
  }
  const std::size_t first = files->size();
  const bool taken = ReadAny(path, raw, d, files);
  for (std::size_t i = first; i < files->size(); ++i) (*files)[i].from = path;
  return taken;
}

}  // namespace writer
