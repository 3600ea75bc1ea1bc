// Teledisk images, plain ("TD") and with advanced compression ("td").
#include <algorithm>
#include <cctype>
#include <array>
#include <cstdio>
#include <cstring>

#include "diag/messages.h"
#include "image/containers/crc16.h"
#include "image/containers/formats.h"
#include "image/containers/lzhuf.h"
#include "image/containers/stored_track.h"

namespace image {
namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kCrcSpan = 10;         // the header CRC covers bytes 0..9
constexpr std::size_t kCommentHeader = 10;
constexpr std::size_t kTrackHeader = 4;
constexpr std::size_t kSectorHeader = 6;
constexpr int kSequence = 2;
constexpr int kStepping = 7;
constexpr uint8_t kHasComment = 0x80;
constexpr int kSidesByte = 9;
constexpr uint8_t kEndOfImage = 0xFF;
constexpr uint16_t kCrcPolynomial = 0xA097;
constexpr int kMaxSizeCode = 7;              // above it a sector has no data block
constexpr std::size_t kMaxSectorBytes = std::size_t{128} << kMaxSizeCode;
// Sector flags.
constexpr uint8_t kDataCrcError = 0x02;
constexpr uint8_t kNoDataSkipped = 0x10;
constexpr uint8_t kNoDataField = 0x20;
// Data block encodings.
constexpr uint8_t kRaw = 0;
constexpr uint8_t kRepeatedPair = 1;
constexpr uint8_t kRunLength = 2;
// An unpacked image holds a full disk of the largest size many times over.
constexpr std::size_t kMaxBody = 4 * kMaxDiskBytes;

std::array<uint8_t, kMaxBody> gBody;              // the unpacked stream of a "td" image
std::array<uint8_t, kMaxSectorBytes> gSector;     // one sector's expanded data
std::array<char, 64> gWhere;                      // place named in a message
// The start of a packed body, unpacked to look at a damaged header's image.
constexpr std::size_t kProbeBytes = 4096;
std::array<uint8_t, kProbeBytes> gProbe;

constexpr Crc16Tables kCrcTables = MakeCrc16Tables(kCrcPolynomial);

unsigned Crc(const uint8_t* p, std::size_t n, unsigned crc = 0) { return Crc16(kCrcTables, p, n, crc); }

bool Compressed(const uint8_t* data) { return data[0] == 't' && data[1] == 'd'; }

// Offset of the first track header in a body, past the comment block.
std::size_t FirstTrack(const uint8_t* header, const uint8_t* body, std::size_t size) {
  if (!(header[kStepping] & kHasComment)) return 0;
  if (size < kCommentHeader) return size + 1;  // past the end: the comment is cut
  return kCommentHeader + Word(body + 2);
}

bool TrackCrcGood(const uint8_t* track) {
  return track[3] == (Crc(track, 3) & 0xFF) || track[3] == 0;  // one writer stores 0
}

bool HeaderGood(const uint8_t* data) { return Crc(data, kCrcSpan) == Word(data + kCrcSpan); }

bool NamedTd0(const char* name) {
  const char* dot = name ? std::strrchr(name, '.') : nullptr;
  if (!dot || std::strlen(dot) != 4) return false;
  for (int i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(dot[i])) != ".td0"[i]) return false;
  return true;
}

// Does a body begin as a Teledisk body does: a comment whose CRC holds, or a
// first track header whose check byte does, or the end marker?
bool BodyHolds(const uint8_t* header, const uint8_t* body, std::size_t size) {
  const std::size_t first = FirstTrack(header, body, size);
  if ((header[kStepping] & kHasComment) && first <= size &&
      Crc(body + kCommentHeader, first - kCommentHeader, Crc(body + 2, 8)) == Word(body))
    return true;
  if (Left(size, first) >= 1 && body[first] == kEndOfImage) return true;
  return Left(size, first) >= kTrackHeader && TrackCrcGood(body + first);
}

// Expands a data block into out, or only checks it when out is null; false
// when the encoding is broken.
bool Expand(const uint8_t* p, std::size_t n, std::size_t want, uint8_t* out) {
  if (n == 0) return false;
  const uint8_t method = p[0];
  ++p;
  --n;
  std::size_t made = 0;
  if (method == kRaw) {
    if (out) std::memcpy(out, p, std::min(n, want));
    return n == want;
  }
  if (method == kRepeatedPair) {
    if (n < 4) return false;
    const std::size_t count = Word(p);
    if (out)
      for (std::size_t i = 0; i < count && made + 2 <= want; ++i, made += 2) std::memcpy(out + made, p + 2, 2);
    return n == 4 && 2 * count == want;
  }
  if (method != kRunLength) return false;
  std::size_t i = 0;
  while (i < n) {
    if (n - i < 2) return false;
    const uint8_t type = p[i];
    const std::size_t count = p[i + 1];
    i += 2;
    if (type == 0) {
      if (n - i < count || want - made < count) return false;
      if (out) std::memcpy(out + made, p + i, count);
      made += count;
      i += count;
    } else if (type == 1) {
      if (n - i < 2 || want - made < 2 * count) return false;
      if (out)
        for (std::size_t k = 0; k < count; ++k) std::memcpy(out + made + 2 * k, p + i, 2);
      made += 2 * count;
      i += 2;
    } else {
      return false;
    }
  }
  return made == want;
}

const char* TrackName(int cylinder, int side) {
  std::snprintf(gWhere.data(), gWhere.size(), "track %d side %d", cylinder, side);
  return gWhere.data();
}

// Reads one sector at body[at]; returns the offset after it, or 0 when the
// body ends inside it (reported when place is set).
std::size_t Sector(const uint8_t* body, std::size_t size, std::size_t at, std::size_t base, int cylinder, int side,
                   bool place) {
  if (Left(size, at) < kSectorHeader) {
    if (place) SayCut(base + at, TrackName(cylinder, side));
    return 0;
  }
  const uint8_t* h = body + at;
  const int r = h[2];
  const int n = h[3];
  const uint8_t flags = h[4];
  at += kSectorHeader;
  const bool trDos = TrDosSector(r, n);
  if ((flags & (kNoDataSkipped | kNoDataField)) || n > kMaxSizeCode) {
    if (place) OfferSector(r, n, nullptr, 0, false);
    return at;
  }
  const std::size_t want = std::size_t{128} << n;
  std::size_t length = Left(size, at) >= 2 ? Word(body + at) : 0;
  const bool cut = Left(size, at) < 2 || Left(size, at + 2) < length;
  if (cut) length = Left(size, at + 2);
  if (!place) return cut ? 0 : at + 2 + length;
  // A sector the TR-DOS view cannot use is only counted: expanding and
  // checking it (up to 16 KB from a few bytes of runs) would be work for nothing.
  if (!trDos) {
    OfferSector(r, n, nullptr, 0, false);
    if (!cut) return at + 2 + length;
    SayCut(base + at, TrackName(cylinder, side));
    return 0;
  }
  // A copy the decoded disk would not take (its place holds a good one, or
  // lies beyond the cylinders kept) is only checked for its encoding.
  const bool keep = SectorWanted(r, n);
  if (keep) std::memset(gSector.data(), 0, want);
  const bool whole = Expand(body + at + 2, length, want, keep ? gSector.data() : nullptr);
  if (!whole && !cut) SaySector(r, cylinder, side, "data block badly encoded");
  if (keep) {
    const bool crcGood = whole && !(flags & kDataCrcError) && (Crc(gSector.data(), want) & 0xFF) == h[5];
    OfferSector(r, n, gSector.data(), want, crcGood);
  }
  if (cut) {
    SayCut(base + at, TrackName(cylinder, side));
    return 0;
  }
  return at + 2 + length;
}

// Walks the tracks of the body, all of them or the first tracks; with place
// unset only the geometry is found.
void Walk(const uint8_t* body, std::size_t size, std::size_t at, std::size_t base, bool place, int& cylinders,
          int& highest, int& sides, int tracks = -1) {
  while (true) {
    if (Left(size, at) < 1 || (body[at] != kEndOfImage && Left(size, at) < kTrackHeader)) {
      if (place) SayCut(base + at, "the track list");
      return;
    }
    const uint8_t* t = body + at;
    if (t[0] == kEndOfImage) return;
    const int cylinder = t[1];
    const int side = t[2] & 1;
    at += kTrackHeader;
    highest = std::max(highest, cylinder + 1);
    if (cylinder < kMaxCylinders) cylinders = std::max(cylinders, cylinder + 1);
    sides = std::max(sides, side + 1);
    if (place) {
      if (!TrackCrcGood(t)) {
        std::snprintf(gWhere.data(), gWhere.size(), "Header CRC of track %d side %d", cylinder, side);
        SayChecksum(gWhere.data(), 2, t[3], Crc(t, 3) & 0xFF);
      }
      BeginTrack(cylinder, side);
    }
    for (int s = 0; s < t[0]; ++s) {
      at = Sector(body, size, at, base, cylinder, side, place);
      if (at == 0) break;
    }
    if (place) EndTrack();
    if (at == 0 || --tracks == 0) return;
  }
}

void SayHeader(const uint8_t* data) {
  if (!HeaderGood(data)) SayChecksum("Header CRC", 4, Word(data + kCrcSpan), Crc(data, kCrcSpan));
}

// How far the stream must be decoded for the wanted tracks.
enum class Prefix : uint8_t {
  kFound,  // up to a track header behind the last wanted track, or the end marker
  kMore,   // the body ends first: more of it is needed
  kWhole,  // the tracks are not in order: the stream is decoded whole
};

// Walks the track headers from at while they come in their order (cylinder,
// then side, each once, their headers good) up to the last wanted one; tracks
// is the count of those before where the walk stopped, behind the cylinders
// the image holds at least, as the track header it stopped at tells.
Prefix PrefixEnd(const uint8_t* body, std::size_t size, std::size_t at, int lastKey, int& tracks, int& behind) {
  tracks = 0;
  behind = 0;
  int previous = -1;
  while (true) {
    if (Left(size, at) < 1) return Prefix::kMore;
    if (body[at] == kEndOfImage) return Prefix::kFound;
    if (Left(size, at) < kTrackHeader) return Prefix::kMore;
    const uint8_t* t = body + at;
    const int key = TrackIndex(t[1], t[2] & 1);
    if (!TrackCrcGood(t) || key <= previous) return Prefix::kWhole;
    if (key > lastKey) {
      behind = std::min(t[1] + 1, kMaxCylinders);
      return tracks > 0 ? Prefix::kFound : Prefix::kWhole;
    }
    previous = key;
    at += kTrackHeader;
    for (int s = 0; s < t[0]; ++s)
      if ((at = Sector(body, size, at, 0, t[1], t[2] & 1, false)) == 0) return Prefix::kMore;
    ++tracks;
  }
}

// Unpacked first, enough for a track of 16 plain 256-byte sectors and the next
// track header; doubled while the wanted tracks are not whole.
constexpr std::size_t kFirstChunk = 4352;

// For a command that reads some tracks alone: decodes the stream up to the
// last of them, unpacking no more than it needs, building the wanted ones.
// Tracks are taken to come in their order, as Teledisk stores them; a stream
// whose tracks up to there do not is decoded whole. False when nothing was decoded.
bool DecodePrefix(const uint8_t* data, std::size_t size, const char* name) {
  int lastKey = kMaxLogicalTracks - 1;
  while (lastKey >= 0 && !Wanted[static_cast<std::size_t>(lastKey)]) --lastKey;
  if (lastKey < 0) return false;
  const uint8_t* body = data + kHeaderSize;
  std::size_t bodySize = size - kHeaderSize;
  std::size_t first = 0;
  int tracks = 0;
  int behind = 0;
  Prefix found = Prefix::kMore;
  if (Compressed(data)) {
    UnlzhStart(body, bodySize);
    for (std::size_t want = kFirstChunk;; want = std::min(2 * want, gBody.size())) {
      bodySize = UnlzhMore(gBody.data(), want);
      first = FirstTrack(data, gBody.data(), bodySize);
      found = PrefixEnd(gBody.data(), bodySize, first, lastKey, tracks, behind);
      if (found != Prefix::kMore || bodySize < want || want == gBody.size()) break;
    }
    body = gBody.data();
  } else {
    first = FirstTrack(data, body, bodySize);
    found = PrefixEnd(body, bodySize, first, lastKey, tracks, behind);
  }
  if (found != Prefix::kFound) return false;
  bool commentGood = true;
  unsigned commentCrc = 0;
  if (data[kStepping] & kHasComment) {
    commentCrc = Crc(body + kCommentHeader, first - kCommentHeader, Crc(body + 2, 8));
    commentGood = commentCrc == Word(body);
  }
  int cylinders = 0, highest = 0, sides = data[kSidesByte] == 1 ? 1 : 2;
  Walk(body, bodySize, first, kHeaderSize, false, cylinders, highest, sides, tracks);
  // A wanted cylinder the stream skips lies inside the image all the same.
  StartStored("TD0", name, std::max(cylinders, behind), sides);
  BuildWantedOnly();
  SayHeader(data);
  if (!commentGood) SayChecksum("Comment CRC", 4, Word(body), commentCrc);
  Walk(body, bodySize, first, kHeaderSize, true, cylinders, highest, sides, tracks);
  FinishStored();
  return true;
}

}  // namespace

bool ProbeTd0(const uint8_t* data, std::size_t size, const char* name) {
  if (size < kHeaderSize || !((data[0] == 'T' && data[1] == 'D') || Compressed(data))) return false;
  if (data[kSequence] != 0) return false;
  // Under its own name an image with a damaged header is still taken when its
  // body begins as a Teledisk body does.
  const bool headerGood = HeaderGood(data);
  if (!headerGood && !NamedTd0(name)) return false;
  const uint8_t* body = data + kHeaderSize;
  std::size_t bodySize = size - kHeaderSize;
  if (Compressed(data)) {
    if (headerGood) return true;
    bodySize = Unlzh(body, bodySize, gProbe.data(), gProbe.size());
    return BodyHolds(data, gProbe.data(), bodySize);
  }
  if (!headerGood) return BodyHolds(data, body, bodySize);
  // A plain image's first track header carries its own check.
  const std::size_t first = FirstTrack(data, body, bodySize);
  if (Left(bodySize, first) < 1 || body[first] == kEndOfImage || Left(bodySize, first) < kTrackHeader) return true;
  return TrackCrcGood(body + first);
}

void DecodeTd0(const uint8_t* data, std::size_t size, const char* name) {
  if (!Wanted.all() && DecodePrefix(data, size, name)) return;
  const uint8_t* body = data + kHeaderSize;
  std::size_t bodySize = size - kHeaderSize;
  if (Compressed(data)) {
    bodySize = Unlzh(body, bodySize, gBody.data(), gBody.size());
    body = gBody.data();
  }
  int cylinders = 0;  // those VEMO keeps
  int highest = 0;    // those the image holds
  int sides = data[kSidesByte] == 1 ? 1 : 2;
  const std::size_t first = FirstTrack(data, body, bodySize);
  const bool trackGood = Left(bodySize, first) >= kTrackHeader && TrackCrcGood(body + first);
  const bool ended = Left(bodySize, first) >= 1 && body[first] == kEndOfImage;
  const bool hasComment = data[kStepping] & kHasComment;
  bool commentGood = true;
  unsigned commentCrc = 0;
  if (hasComment && bodySize >= first) {
    commentCrc = Crc(body + kCommentHeader, first - kCommentHeader, Crc(body + 2, 8));
    commentGood = commentCrc == Word(body);
  }
  // An unpacked stream that makes no sense came from another compression.
  if (Compressed(data) && !(hasComment && commentGood) && !trackGood && !ended) {
    StartStored("TD0", name, 0, sides);
    SayHeader(data);
    SayUnsupported("an older Teledisk compression");
    return;
  }
  Walk(body, bodySize, first, kHeaderSize, false, cylinders, highest, sides);
  StartStored("TD0", name, cylinders, sides);
  SayHeader(data);
  if (highest > kMaxCylinders) SayTooLarge(highest);
  if (bodySize < first) {
    SayCut(kHeaderSize + bodySize, "the comment");
  } else {
    if (!commentGood) SayChecksum("Comment CRC", 4, Word(body), commentCrc);
    Walk(body, bodySize, first, kHeaderSize, true, cylinders, highest, sides);
  }
  FinishStored();
}

}  // namespace image
