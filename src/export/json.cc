/*
 * Prints one compact JSON document about the mounted disk: an image object built from the info
 * sector and the geometry, and one entry object per selected catalogue file, each with the check
 * findings that name it. MakeJson copies the info sector, runs the checks, then lets ForEachFile
 * call AddEntry for every selected file, gathering entries in the file-scope Entries before the
 * document is put together and dumped. Text fields go through Latin1 so every byte survives as
 * valid UTF-8, with the raw bytes added where any is unprintable; BASIC and DATA entries get extra
 * objects decoded from the entry and the file data.
 */
#include "export/json.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "catalogue/directory.h"
#include "catalogue/entry.h"
#include "check/check.h"
#include "config/settings.h"
#include "export/files.h"
#include "export/rules.h"
#include "image/containers/container.h"
#include "image/geometry.h"

namespace exports {
namespace {

using Json = nlohmann::ordered_json;
using catalogue::kInfoDescriptor;
using catalogue::kInfoErased;
using catalogue::kInfoFiles;
using catalogue::kInfoFirstSector;
using catalogue::kInfoFirstTrack;
using catalogue::kInfoFree;
using catalogue::kInfoId;
using catalogue::kInfoLabel;
using catalogue::kLabelLen;
using catalogue::Word;

constexpr int kCompact = -1;  // dump's indent for no line breaks at all
constexpr int8_t kAnaDisk = 1;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7E;
constexpr uint8_t kLatin1Lead = 0xC0;  // UTF-8 of U+0080..U+00FF: two bytes
constexpr uint8_t kUtf8Follow = 0x80;
constexpr uint8_t kUtf8Payload = 0x3F;
constexpr int kUtf8Shift = 6;

// Arrays as the Spectrum stores them: dimensions, sizes, elements.
constexpr uint8_t kMaxDimensions = 127;
// Cap on the element product; a dimension size is at most 65535, so one more multiplication from
// at most this value still fits in 32 bits.
constexpr uint32_t kMaxElements = 65536;
constexpr unsigned kNumberSize = 5;
constexpr unsigned kCharSize = 1;
// A variable name byte: 100xxxxx numeric array, 110xxxxx character array.
constexpr uint8_t kNameKindMask = 0xE0;
constexpr uint8_t kNumericName = 0x80;
constexpr uint8_t kCharName = 0xC0;
constexpr uint8_t kLetterMask = 0x1F;
constexpr uint8_t kLastLetter = 26;
constexpr unsigned kMaxLine = 9999;  // higher autostart numbers mean none

std::array<uint8_t, image::kSectorSize> InfoSector;  // as mounted
// Entries of the current MakeJson run, filled by AddEntry through ForEachFile, which takes a plain
// function and so cannot be handed an object to fill.
Json Entries;

// Bytes as text, each byte the character of the same number (Latin-1), so
// that every byte survives and the text is valid UTF-8.
std::string Latin1(const uint8_t* bytes, std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t c = bytes[i];
    if (c < kUtf8Follow) {
      text += static_cast<char>(c);
      continue;
    }
    // Bytes 80h..FFh become two UTF-8 bytes; E9h, for example, gives C3h A9h.
    text += static_cast<char>(kLatin1Lead | (c >> kUtf8Shift));
    text += static_cast<char>(kUtf8Follow | (c & kUtf8Payload));
  }
  return text;
}

bool Printable(const uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i] < kFirstPrintable || bytes[i] > kLastPrintable) return false;
  return true;
}

std::size_t Trimmed(const uint8_t* bytes, std::size_t n) {
  while (n > 0 && (bytes[n - 1] == ' ' || bytes[n - 1] == 0)) --n;
  return n;
}

// A text field: the bytes without trailing blanks, and all of them as
// numbers under bytesKey where any is not printable.
void PutText(Json& object, const char* key, const char* bytesKey, const uint8_t* bytes, std::size_t n) {
  object[key] = Latin1(bytes, Trimmed(bytes, n));
  // The byte list covers all n bytes, trailing ones too, so a name padded with zero bytes gets one
  // even though its text looks plain.
  if (!Printable(bytes, n)) object[bytesKey] = Json(std::vector<uint8_t>(bytes, bytes + n));
}

Json FindingObject(const check::Finding& f) {
  std::array<char, check::kLineSize> line{};
  check::FormatFinding(f, line.data(), line.size());
  Json o = {{"severity", check::SeverityWord(f.severity)}, {"what", f.what}, {"detail", f.detail.data()}};
  if (f.lsn != check::kNowhere) {
    int cylinder = 0, side = 0, sector = 0;
    check::PlaceOf(f.lsn, &cylinder, &side, &sector);
    o["track"] = cylinder;
    o["side"] = side;
    o["sector"] = sector;
  }
  o["line"] = line.data();
  return o;
}

Json FindingsOf(int slot) {
  Json list = Json::array();
  for (const check::Finding& f : check::Findings)
    if (f.slot == slot || (slot != check::kNowhere && f.other == slot)) list.push_back(FindingObject(f));
  return list;
}

const char* ImageKind() {
  if (image::ContainerKind) return image::ContainerKind;
  return config::O_MediaType == kAnaDisk ? "AnaDisk" : "raw";
}

Json ImageObject() {
  const uint8_t* info = InfoSector.data();
  Json o;
  o["file"] = image::BetaDump ? image::BetaDump : "";
  o["kind"] = ImageKind();
  o["cylinders"] = image::Tracks;
  o["sides"] = image::DSd + 1;
  o["tracks_stored"] = StoredTracks();
  o["descriptor"] = info[kInfoDescriptor];
  PutText(o, "label", "label_bytes", info + kInfoLabel, kLabelLen);
  o["files"] = info[kInfoFiles];
  o["erased"] = info[kInfoErased];
  o["free_sectors"] = Word(info + kInfoFree);
  o["first_free"] = {{"track", info[kInfoFirstTrack]}, {"sector", info[kInfoFirstSector]}};
  o["trdos_id"] = info[kInfoId];
  o["findings"] = FindingsOf(check::kNowhere);
  return o;
}

Json Autostart() {
  const uint16_t line = AutostartLine();
  return line <= kMaxLine ? Json(line) : Json(nullptr);
}

Json BasicObject() {
  // The start word is reported as total_length and the length word as program_length.
  const uint16_t total = Word(File.entry.data() + catalogue::kEntStart);
  const uint16_t program = Word(File.entry.data() + catalogue::kEntLength);
  return {{"program_length", program}, {"total_length", total}, {"autostart", Autostart()}};
}

// The array of a DATA file as the Spectrum stores it; kind null where the
// bytes describe none.
Json ArrayObject() {
  const uint8_t* data = File.data.data();
  const uint8_t* entry = File.entry.data();
  Json o = {{"kind", nullptr}, {"letter", nullptr}, {"dimensions", Json::array()}};
  const uint8_t nameByte = entry[catalogue::kEntStart + 1];
  const uint8_t letter = nameByte & kLetterMask;
  const uint8_t nameKind = nameByte & kNameKindMask;
  // The top three bits of the name byte give the kind and the low five give the letter 1..26: 81h
  // gives a, C2h gives b$; any other byte leaves letter null.
  if ((nameKind == kNumericName || nameKind == kCharName) && letter >= 1 && letter <= kLastLetter) {
    std::string name(1, static_cast<char>('a' + letter - 1));
    if (nameKind == kCharName) name += '$';
    o["letter"] = name;
  }
  if (File.read == 0 || data[0] > kMaxDimensions) return o;
  const unsigned n = data[0];
  const std::size_t head = 1 + 2 * n;
  if (head > File.read) return o;
  uint32_t elements = 1;
  for (unsigned i = 0; i < n; ++i) {
    const uint16_t size = Word(data + 1 + 2 * i);
    o["dimensions"].push_back(size);
    // Once the product passes kMaxElements it stops changing, which is enough to fail the check
    // below without overflowing.
    elements = elements > kMaxElements ? elements : elements * size;
  }
  const uint16_t length = Word(entry + catalogue::kEntLength);
  if (elements == 0 || elements > kMaxElements || length < head) return o;
  const unsigned bytes = length - static_cast<unsigned>(head);
  if (bytes % elements != 0) return o;
  // Example: one dimension of 10 and a length of 53 give head 3 and 50 bytes, 5 per element, so
  // numeric; the dimensions stay listed even when kind remains null.
  if (bytes / elements == kNumberSize) o["kind"] = "numeric";
  if (bytes / elements == kCharSize) o["kind"] = "character";
  return o;
}

void AddEntry() {
  const uint8_t* e = File.entry.data();
  std::array<char, check::kExtensionSize> ext{};
  const int extLen = check::ShownExtension(e, ext.data());
  Json o;
  o["slot"] = File.slot;
  PutText(o, "name", "name_bytes", e, catalogue::kNameLen);
  o["type"] = Latin1(e + catalogue::kEntType, 1);
  o["extension"] = Latin1(reinterpret_cast<const uint8_t*>(ext.data()), static_cast<std::size_t>(extLen));
  o["start"] = Word(e + catalogue::kEntStart);
  o["length"] = Word(e + catalogue::kEntLength);
  o["sectors"] = e[catalogue::kEntSectors];
  o["first_track"] = e[catalogue::kEntTrack];
  o["first_sector"] = e[catalogue::kEntSector];
  o["erased"] = e[0] == catalogue::kErasedMarker;
  // Compares the sectors that the stated length needs with the sectors that the entry allocates.
  o["length_agrees"] = check::NeededSectors(e) == e[catalogue::kEntSectors];
  // False when ReadFile stopped before the last allocated sector or when any sector it read was
  // missing or failed its CRC.
  o["complete"] = File.read == File.allocated && !File.damaged;
  if (e[catalogue::kEntType] == 'B') o["basic"] = BasicObject();
  if (e[catalogue::kEntType] == 'D') o["array"] = ArrayObject();
  o["findings"] = FindingsOf(File.slot);
  Entries.push_back(o);
}

}  // namespace

void MakeJson() {
  // Copied before RunChecks and ForEachFile, while TrkBuf still holds the track it held on entry;
  // the file reads in ForEachFile move TrkBuf on.
  std::memcpy(InfoSector.data(), image::TrkBuf.data() + image::kInfoOffset, InfoSector.size());
  check::RunChecks();
  Entries = Json::array();
  const int selected = ForEachFile(AddEntry);
  Json doc;
  doc["image"] = ImageObject();
  doc["entries"] = Entries;
  // Emptied afterwards so that the entry list is not held in memory until the next run.
  Entries = Json();
  // Compact: the same document for every reader, in a fraction of the time
  // and bytes that indenting takes.
  const std::string text = doc.dump(kCompact, ' ', false, Json::error_handler_t::replace);
  std::printf("%s\n", text.c_str());
  StandardOutputWritten("MakeJson");  // a document cut short is no success
  // Names that select nothing must not read as an empty disk.
  if (config::FileList && selected == 0) NothingSelected(nullptr, "MakeJson");
}

}  // namespace exports
