/*
 * Turns a disk model into image files in the Teledisk, UDI, FDI and CPC DSK container formats, for
 * feeding to the container readers. StoreDisk converts a flat Disk into a StoredDisk: a list of
 * tracks, each holding sectors with ID fields, data and error flags. FindTrack lets a test edit
 * that model before encoding. Td0 can compress its body with an LZHUF encoder, built from an
 * adaptive Huffman Tree and an MSB-first BitWriter. Udi lays out each track as bytes plus a bitmap
 * of sync-mark positions (MfmTrack) and can compress the result with zlib. Every multi-byte field
 * is written low byte first.
 */
#include "sector_images.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace kit {
namespace {

// Put16 and Put32 append to the buffer. Set16 and Set32 overwrite bytes that must already exist at
// the given offset.
void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8 & 0xFF));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Set16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v >> 8 & 0xFF);
}
void Set32(Bytes& b, std::size_t at, uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void AppendText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// Returns the first track matching both cylinder and side, or nullptr. The encoders treat nullptr
// as a track that is absent from the image.
const StoredTrack* Find(const StoredDisk& s, int cylinder, int side) {
  for (const StoredTrack& t : s.tracks)
    if (t.cylinder == cylinder && t.side == side) return &t;
  return nullptr;
}

// ---- LZHUF, written from the algorithm: the tree both ends keep in step -----------
constexpr int kWindow = 4096;
constexpr int kMaxMatch = 60;
constexpr int kMinMatch = 3;
// Symbols 0..255 are literal bytes and 256..313 are match lengths 3..60, giving 314 leaves. kNodes
// is 627 tree nodes, with the root at index 626.
constexpr int kSymbols = 256 - 2 + kMaxMatch;
constexpr int kNodes = 2 * kSymbols - 1;
constexpr int kRoot = kNodes - 1;
constexpr unsigned kMaxFreq = 0x8000;

// Node frequencies are kept in ascending order of node index. son[j] is the left child of j and
// son[j]+1 is its right child. A leaf is a node whose son is symbol+kNodes. parent covers both the
// nodes and these symbol+kNodes entries.
struct Tree {
  std::array<unsigned, kNodes + 1> freq{};
  std::array<int, kNodes> son{};
  std::array<int, kNodes + kSymbols> parent{};

  Tree() {
    for (int i = 0; i < kSymbols; ++i) {
      freq[i] = 1;
      son[i] = i + kNodes;
      parent[i + kNodes] = i;
    }
    // Internal nodes are formed by pairing nodes from the bottom upward. With every leaf count at
    // 1, this yields a balanced starting tree.
    for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
      freq[j] = freq[i] + freq[i + 1];
      son[j] = i;
      parent[i] = parent[i + 1] = j;
    }
    // The sentinel at index kNodes stops the forward search in Update from running off the array.
    freq[kNodes] = 0xFFFF;
    // Node 0 is always a leaf and never a parent, so a parent of 0 marks the step past the root
    // and ends the loop in Update.
    parent[kRoot] = 0;
  }

  // Halves every leaf count, rounding up (5 becomes 3), and packs the leaves to the front. It then
  // re-creates the internal nodes by insertion so the counts stay sorted, and finally recomputes
  // every parent link from son.
  void Rebuild() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i)
      if (son[i] >= kNodes) {
        freq[j] = (freq[i] + 1) / 2;
        son[j] = son[i];
        ++j;
      }
    for (int i = 0, j2 = kSymbols; j2 < kNodes; i += 2, ++j2) {
      unsigned f = freq[i] + freq[i + 1];
      int k = j2 - 1;
      while (f < freq[k]) --k;
      ++k;
      for (int m = j2; m > k; --m) {
        freq[m] = freq[m - 1];
        son[m] = son[m - 1];
      }
      freq[k] = f;
      son[k] = i;
    }
    for (int i = 0; i < kNodes; ++i) {
      int k = son[i];
      parent[k] = i;
      if (k < kNodes) parent[k + 1] = i;
    }
  }

  void Update(int symbol) {
    // Rebuilding before counting keeps the root total from going past kMaxFreq.
    if (freq[kRoot] == kMaxFreq) Rebuild();
    int c = parent[symbol + kNodes];
    do {
      unsigned k = ++freq[c];
      // Incrementing node c can break the sorted order. When it does, c trades places with the
      // last node l whose count is below the new value. Their subtrees swap, the children's parent
      // links are repaired, and counting continues from l up to the root.
      if (k > freq[c + 1]) {
        int l = c + 1;
        while (k > freq[l + 1]) ++l;
        freq[c] = freq[l];
        freq[l] = k;
        int i = son[c];
        parent[i] = l;
        if (i < kNodes) parent[i + 1] = l;
        int j = son[l];
        son[l] = i;
        parent[j] = c;
        if (j < kNodes) parent[j + 1] = c;
        son[c] = j;
        c = l;
      }
      c = parent[c];
    } while (c != 0);
  }
};

// Writes bits high-first. used starts at 8 so the first bit allocates a byte. Bits(5, 3) on a
// fresh writer yields the byte 0xA0, and the unused low bits of the last byte stay zero.
struct BitWriter {
  Bytes out;
  int used = 8;
  void Bit(int b) {
    if (used == 8) {
      out.push_back(0);
      used = 0;
    }
    if (b) out.back() |= static_cast<uint8_t>(0x80 >> used);
    ++used;
  }
  void Bits(unsigned v, int n) {
    for (int i = n - 1; i >= 0; --i) Bit(v >> i & 1);
  }
};

void PutSymbol(Tree& t, BitWriter& w, int symbol) {
  std::vector<int> path;
  // Climbs from the leaf to the root, recording 0 or 1 according to whether each node is the left
  // or right child. The bits are then emitted root first. The tree is updated only after emitting,
  // so the code written is the one the tree held before this symbol.
  for (int x = t.parent[symbol + kNodes]; x != kRoot; x = t.parent[x]) path.push_back(x - t.son[t.parent[x]]);
  for (auto it = path.rbegin(); it != path.rend(); ++it) w.Bit(*it);
  t.Update(symbol);
}

// Maps an 8-bit code v to the upper six bits of a position. Small positions get many short codes,
// e.g. v 0x50 maps to 4.
int PositionHigh(int v) {
  if (v < 0x20) return 0;
  if (v < 0x50) return 1 + (v - 0x20) / 16;
  if (v < 0x90) return 4 + (v - 0x50) / 8;
  if (v < 0xC0) return 12 + (v - 0x90) / 4;
  if (v < 0xF0) return 24 + (v - 0xC0) / 2;
  return 48 + (v - 0xF0);
}
constexpr int kCodeLength[16] = {3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8};

void PutPosition(BitWriter& w, int p) {
  // Picks the smallest code whose PositionHigh matches p>>6. It writes the top kCodeLength bits of
  // that code, then p's low six bits. For p 300: 300>>6 is 4, so v is 0x50 and the length is 5;
  // the output is 01010 followed by 44 in six bits.
  int v = 0;
  while (PositionHigh(v) != p >> 6) ++v;
  const int bits = kCodeLength[v >> 4];
  w.Bits(static_cast<unsigned>(v >> (8 - bits)), bits);
  w.Bits(static_cast<unsigned>(p & 0x3F), 6);
}

// ---- Teledisk -----------------------------------------------------------------
// The data block of one sector in the shortest of the three encodings.
Bytes DataBlock(const Bytes& d) {
  // Starts with the raw encoding, a type byte of 0 followed by the data. A repeated-pair or
  // run-length form replaces it only when one applies and, for run-length, only when strictly
  // shorter.
  Bytes raw = {0};
  Append(raw, d);
  bool onePair = d.size() >= 2 && d.size() % 2 == 0;
  // Every byte must equal the byte of the same parity in the first pair. For example, 256 bytes of
  // E5 become 1, 128, 0, E5, E5.
  for (std::size_t i = 2; onePair && i < d.size(); ++i) onePair = d[i] == d[i % 2];
  Bytes best = raw;
  if (onePair) {
    best = {1};
    Put16(best, static_cast<unsigned>(d.size() / 2));
    best.push_back(d[0]);
    best.push_back(d[1]);
  } else if (d.size() % 2 == 0) {
    Bytes rle = {2};
    Bytes literal;
    auto flush = [&] {
      for (std::size_t i = 0; i < literal.size(); i += 255) {
        std::size_t n = std::min<std::size_t>(255, literal.size() - i);
        rle.push_back(0);
        rle.push_back(static_cast<uint8_t>(n));
        rle.insert(rle.end(), literal.begin() + static_cast<long>(i), literal.begin() + static_cast<long>(i + n));
      }
      literal.clear();
    };
    for (std::size_t i = 0; i < d.size();) {
      // Counts how many copies of the two-byte pair at i follow in a row, up to 255. Runs of three
      // or more pairs become a repeat record of 1, count, pair. Shorter runs go to the literal
      // buffer, which is flushed as records of 0, length, bytes with at most 255 bytes each.
      std::size_t run = 1;
      while (i + 2 * run + 1 < d.size() && run < 255 && d[i + 2 * run] == d[i] &&
             d[i + 2 * run + 1] == d[i + 1])
        ++run;
      if (run >= 3) {
        flush();
        rle.insert(rle.end(), {1, static_cast<uint8_t>(run), d[i], d[i + 1]});
        i += 2 * run;
      } else {
        literal.push_back(d[i]);
        literal.push_back(d[i + 1]);
        i += 2;
      }
    }
    flush();
    if (rle.size() < best.size()) best = rle;
  }
  Bytes block;
  // Each data block is preceded by its own length.
  Put16(block, static_cast<unsigned>(best.size()));
  Append(block, best);
  return block;
}

// ---- MFM tracks -------------------------------------------------------------------
constexpr uint8_t kGap = 0x4E;

// CRC-16 with polynomial 0x1021, processing the high bit first and starting from the caller's
// seed.
uint16_t Crc16(const uint8_t* p, std::size_t n, uint16_t crc) {
  while (n-- > 0) {
    crc ^= static_cast<uint16_t>(*p++ << 8);
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<uint16_t>(crc << 1 ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

}  // namespace

StoredDisk StoreDisk(const Disk& d, int interleave, bool headIsSide) {
  StoredDisk s;
  // Descriptors up to 0x17 are two-sided. Logical track lt sits on cylinder lt/sides and side
  // lt%sides, so on two sides lt 5 is cylinder 2, side 1.
  s.sides = d.descriptor <= 0x17 ? 2 : 1;
  s.cylinders = d.logicalTracks / s.sides;
  const auto order = InterleaveOrder(interleave);
  for (int lt = 0; lt < d.logicalTracks; ++lt) {
    StoredTrack t;
    t.cylinder = lt / s.sides;
    t.side = lt % s.sides;
    for (uint8_t r : order) {
      StoredSector sec;
      sec.c = static_cast<uint8_t>(t.cylinder);
      sec.h = static_cast<uint8_t>(headIsSide ? t.side : 0);
      sec.r = r;
      // Each sector's data is taken from its own position r-1 in the flat image, so the interleave
      // changes only the order, never the content. With headIsSide false, every ID carries head 0.
      const auto* p = d.data.data() + (static_cast<std::size_t>(lt) * kSectorsPerTrack + r - 1) * kSectorSize;
      sec.data.assign(p, p + kSectorSize);
      t.sectors.push_back(sec);
    }
    s.tracks.push_back(t);
  }
  return s;
}

StoredTrack* FindTrack(StoredDisk& s, int cylinder, int side) {
  return const_cast<StoredTrack*>(Find(s, cylinder, side));
}

// The same bitwise loop as Crc16 but with polynomial 0xA097. It is used for every Teledisk CRC
// built here.
uint16_t TelediskCrc(const uint8_t* p, std::size_t n, uint16_t crc) {
  while (n-- > 0) {
    crc ^= static_cast<uint16_t>(*p++ << 8);
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<uint16_t>(crc << 1 ^ 0xA097) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

// Encodes greedily. last keeps the latest position of each three-byte hash, and a candidate is
// then checked byte by byte, so a hash collision only shortens the match. Matches are searched
// only within kWindow-kMaxMatch bytes. With matches false, every byte is sent as a literal, still
// through the adaptive tree.
Bytes Lzh(const Bytes& in, bool matches) {
  Tree t;
  BitWriter w;
  std::vector<int> last(1 << 16, -1);  // the latest position of a 3-byte hash
  auto hash = [&](std::size_t i) { return (in[i] << 8 ^ in[i + 1] << 4 ^ in[i + 2]) & 0xFFFF; };
  for (std::size_t i = 0; i < in.size();) {
    int length = 0;
    int from = -1;
    if (matches && i + kMinMatch <= in.size()) {
      from = last[hash(i)];
      if (from >= 0 && i - from <= static_cast<std::size_t>(kWindow - kMaxMatch))
        while (length < kMaxMatch && i + length < in.size() && in[from + length] == in[i + length]) ++length;
      last[hash(i)] = static_cast<int>(i);
    }
    if (length >= kMinMatch) {
      PutSymbol(t, w, 256 + length - kMinMatch);
      PutPosition(w, static_cast<int>(i - from - 1));
      // Positions inside a match are hashed too, so later matches can start there. The guard keeps
      // the three-byte hash read inside the input.
      for (int k = 1; k < length; ++k)
        if (i + k + kMinMatch <= in.size()) last[hash(i + k)] = static_cast<int>(i + k);
      i += length;
    } else {
      PutSymbol(t, w, in[i]);
      ++i;
    }
  }
  return w.out;
}

Bytes Td0(const StoredDisk& s, bool packed, const std::string& comment) {
  // Lower-case 'td' marks a body compressed with Lzh, upper-case 'TD' a plain one. 0x80 is set
  // when a comment block follows. The header CRC covers its first ten bytes.
  Bytes head = {static_cast<uint8_t>(packed ? 't' : 'T'), static_cast<uint8_t>(packed ? 'd' : 'D'), 0, 0x5A, 0x15, 0,
                3, static_cast<uint8_t>(comment.empty() ? 0 : 0x80), 0, static_cast<uint8_t>(s.sides)};
  Put16(head, TelediskCrc(head.data(), head.size()));
  Bytes body;
  if (!comment.empty()) {
    // The comment block's first two bytes hold its CRC. They are filled in last, over everything
    // after them.
    Bytes c = {0, 0};
    Put16(c, static_cast<unsigned>(comment.size()));
    c.insert(c.end(), {126, 11, 12, 20, 0, 0});
    AppendText(c, comment);
    Set16(c, 0, TelediskCrc(c.data() + 2, c.size() - 2));
    Append(body, c);
  }
  for (const StoredTrack& t : s.tracks) {
    // The track header holds the sector count, cylinder and side, followed by the low byte of its
    // CRC.
    Bytes th = {static_cast<uint8_t>(t.sectors.size()), static_cast<uint8_t>(t.cylinder), static_cast<uint8_t>(t.side)};
    th.push_back(static_cast<uint8_t>(TelediskCrc(th.data(), 3) & 0xFF));
    Append(body, th);
    for (const StoredSector& sec : t.sectors) {
      // The flags set 0x02 for crcError and 0x20 for noData. The check byte is taken from the
      // data, or from the first five header bytes when the sector has no data.
      Bytes sh = {sec.c, sec.h, sec.r, sec.n,
                  static_cast<uint8_t>((sec.crcError ? 0x02 : 0) | (sec.noData ? 0x20 : 0)), 0};
      sh[5] = static_cast<uint8_t>(
          (sec.noData ? TelediskCrc(sh.data(), 5) : TelediskCrc(sec.data.data(), sec.data.size())) & 0xFF);
      Append(body, sh);
      if (!sec.noData) Append(body, DataBlock(sec.data));
    }
  }
  // A track whose sector-count byte is 0xFF ends the track list.
  body.push_back(0xFF);
  Append(head, packed ? Lzh(body) : body);
  return head;
}

// Lays out one track as decoded bytes: gap, index mark, then for each sector an ID field and an
// optional data field with gaps around them, padded with gap bytes up to length. A longer layout
// is not cut. Each sync byte's offset sets bit i%8 of marks[i/8], so the first one, at 92, sets
// bit 4 of marks[11].
void MfmTrack(const StoredTrack& t, std::size_t length, Bytes& raw, Bytes& marks) {
  raw.clear();
  std::vector<std::size_t> marked;
  auto fill = [&](std::size_t n, uint8_t b) { raw.insert(raw.end(), n, b); };
  auto sync = [&](uint8_t b) {
    for (int i = 0; i < 3; ++i) {
      marked.push_back(raw.size());
      raw.push_back(b);
    }
  };
  fill(80, kGap);
  fill(12, 0);
  sync(0xC2);
  raw.push_back(0xFC);
  fill(50, kGap);
  for (const StoredSector& s : t.sectors) {
    fill(12, 0);
    sync(0xA1);
    const std::size_t id = raw.size();
    raw.insert(raw.end(), {0xFE, s.c, s.h, s.r, s.n});
    // The CRC covers the address mark and the four ID bytes only. The sync bytes are left out and
    // the seed 0xCDB4 is passed instead.
    uint16_t crc = Crc16(raw.data() + id, 5, 0xCDB4);
    raw.push_back(static_cast<uint8_t>(crc >> 8));
    raw.push_back(static_cast<uint8_t>(crc & 0xFF));
    fill(22, kGap);
    if (!s.noData) {
      fill(12, 0);
      sync(0xA1);
      const std::size_t dm = raw.size();
      raw.push_back(0xFB);
      Append(raw, s.data);
      crc = Crc16(raw.data() + dm, s.data.size() + 1, 0xCDB4);
      // Flipping bits of the stored CRC makes the data field fail its check while the data itself
      // stays intact.
      if (s.crcError) crc ^= 0x5555;
      raw.push_back(static_cast<uint8_t>(crc >> 8));
      raw.push_back(static_cast<uint8_t>(crc & 0xFF));
    }
    fill(54, kGap);
  }
  if (raw.size() < length) fill(length - raw.size(), kGap);
  marks.assign((raw.size() + 7) / 8, 0);
  for (std::size_t i : marked) marks[i / 8] |= static_cast<uint8_t>(1 << (i % 8));
}

uint32_t UdiCrc(const uint8_t* p, std::size_t n) {
  int32_t c = -1;
  while (n-- > 0) {
    c ^= ~static_cast<int32_t>(*p++);
    for (int i = 0; i < 8; ++i) {
      const bool lsb = c & 1;
      c >>= 1;  // arithmetic: the sign is kept
      if (lsb) c ^= static_cast<int32_t>(0xEDB88320u);
    }
    c ^= -1;
  }
  return static_cast<uint32_t>(c);
}

// Writes a 16-byte header whose size field is a placeholder, then extraHeader bytes of 0xEE. For
// each cylinder and side it writes a track record: type 0, raw length, bytes and mark bitmap. When
// packed, type 0xF0 is followed by the zlib size minus one, a 0, the raw length and the compressed
// bytes. Absent tracks become empty plain records even when packed.
Bytes Udi(const StoredDisk& s, bool packed, std::size_t extraHeader) {
  Bytes b;
  AppendText(b, "UDI!");
  Put32(b, 0);
  b.insert(b.end(), {0, static_cast<uint8_t>(s.cylinders - 1), static_cast<uint8_t>(s.sides - 1), 0});
  Put32(b, static_cast<uint32_t>(extraHeader));
  b.insert(b.end(), extraHeader, 0xEE);
  for (int c = 0; c < s.cylinders; ++c)
    for (int h = 0; h < s.sides; ++h) {
      const StoredTrack* t = Find(s, c, h);
      Bytes raw, marks;
      if (t) MfmTrack(*t, s.rawTrackBytes, raw, marks);
      if (!packed || !t) {
        b.push_back(0);
        Put16(b, static_cast<unsigned>(raw.size()));
        Append(b, raw);
        Append(b, marks);
        continue;
      }
      Bytes plain = raw;
      Append(plain, marks);
      uLongf n = compressBound(static_cast<uLong>(plain.size()));
      Bytes z(n);
      if (compress(z.data(), &n, plain.data(), static_cast<uLong>(plain.size())) != Z_OK) throw std::runtime_error("zlib");
      z.resize(n);
      b.push_back(0xF0);
      Put16(b, static_cast<unsigned>(z.size() - 1));
      b.push_back(0);
      Put16(b, static_cast<unsigned>(raw.size()));
      Append(b, z);
    }
  // The size is patched in before the CRC is appended, so it counts everything except the final
  // four CRC bytes.
  Set32(b, 4, static_cast<uint32_t>(b.size()));
  Put32(b, UdiCrc(b.data(), b.size()));
  return b;
}

Bytes Fdi(const StoredDisk& s) {
  Bytes table, area;
  // Builds the track table and the data area in one pass. Each track entry holds its offset into
  // the area, a zero word and its sector count. Each sector entry holds the ID, flags and the
  // offset within its track. Flags are 0x40 for no data, 0 for a CRC error, otherwise 1<<n for n
  // up to 5.
  for (int c = 0; c < s.cylinders; ++c)
    for (int h = 0; h < s.sides; ++h) {
      const StoredTrack* t = Find(s, c, h);
      const std::size_t trackStart = area.size();
      Put32(table, static_cast<uint32_t>(trackStart));
      Put16(table, 0);
      table.push_back(static_cast<uint8_t>(t ? t->sectors.size() : 0));
      if (!t) continue;
      for (const StoredSector& sec : t->sectors) {
        uint8_t flags = sec.noData ? 0x40 : sec.crcError ? 0 : static_cast<uint8_t>(sec.n <= 5 ? 1 << sec.n : 0);
        table.insert(table.end(), {sec.c, sec.h, sec.r, sec.n, flags});
        Put16(table, static_cast<unsigned>(area.size() - trackStart));
        if (!sec.noData) Append(area, sec.data);
      }
    }
  const std::string text = "VEMO test disk";
  Bytes b;
  AppendText(b, "FDI");
  b.push_back(0);
  Put16(b, static_cast<unsigned>(s.cylinders));
  Put16(b, static_cast<unsigned>(s.sides));
  // The fixed header is 14 bytes, so the text starts right after the table. The data area starts
  // after the text and its terminating NUL.
  const std::size_t textAt = 14 + table.size();
  Put16(b, static_cast<unsigned>(textAt));
  Put16(b, static_cast<unsigned>(textAt + text.size() + 1));
  Put16(b, 0);
  Append(b, table);
  AppendText(b, text);
  b.push_back(0);
  Append(b, area);
  return b;
}

Bytes Dsk(const StoredDisk& s, bool extended) {
  Bytes b;
  AppendText(b, extended ? "EXTENDED CPC DSK File\r\nDisk-Info\r\n" : "MV - CPCEMU Disk-File\r\nDisk-Info\r\n");
  std::string creator = "VEMO kit";
  creator.resize(14, '\0');
  AppendText(b, creator);
  b.push_back(static_cast<uint8_t>(s.cylinders));
  b.push_back(static_cast<uint8_t>(s.sides));
  // The disk-info block is padded to 256 bytes, so per-track sizes written at 0x34+i land inside
  // it.
  b.resize(0x100, 0);
  std::vector<Bytes> blocks;
  std::size_t largest = 0;
  for (int c = 0; c < s.cylinders; ++c)
    for (int h = 0; h < s.sides; ++h) {
      const StoredTrack* t = Find(s, c, h);
      Bytes blk;
      if (t) {
        AppendText(blk, "Track-Info\r\n");
        blk.insert(blk.end(), {0, 0, 0, 0, static_cast<uint8_t>(c), static_cast<uint8_t>(h), 0, 0,
                               static_cast<uint8_t>(t->sectors.empty() ? 1 : t->sectors[0].n),
                               static_cast<uint8_t>(t->sectors.size()), 0x4E, 0xE5});
        for (const StoredSector& sec : t->sectors) {
          // Each sector-list entry holds the ID, two status bytes and the stored data length,
          // which is 0 for a sector with no data.
          const uint8_t st1 = sec.noData ? 0x01 : sec.crcError ? 0x20 : 0;
          const uint8_t st2 = sec.crcError ? 0x20 : 0;
          blk.insert(blk.end(), {sec.c, sec.h, sec.r, sec.n, st1, st2});
          Put16(blk, static_cast<unsigned>(sec.noData ? 0 : sec.data.size()));
        }
        // The track header plus its sector list is rounded up to 256 bytes. For 16 sectors,
        // 24+16*8 = 152 becomes 256.
        blk.resize((blk.size() + 0xFF) / 0x100 * 0x100, 0);
        for (const StoredSector& sec : t->sectors) {
          if (extended && sec.noData) continue;
          Bytes d = sec.noData ? Bytes() : sec.data;
          // The plain format stores every sector at the size given by the first sector's n,
          // filling it with E5. The extended format leaves out sectors that have no data.
          if (!extended) d.resize(std::size_t{128} << (t->sectors[0].n), 0xE5);
          Append(blk, d);
        }
        blk.resize((blk.size() + 0xFF) / 0x100 * 0x100, 0);
      }
      largest = std::max(largest, blk.size());
      blocks.push_back(blk);
    }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (extended) {
      b[0x34 + i] = static_cast<uint8_t>(blocks[i].size() / 0x100);
    } else {
      // In the plain format every track block is padded to the largest one, and that size is
      // written once at 0x32. Absent tracks stay as empty blocks in the extended format.
      blocks[i].resize(largest, 0);
    }
    Append(b, blocks[i]);
  }
  if (!extended) Set16(b, 0x32, static_cast<unsigned>(largest));
  return b;
}

}  // namespace kit
