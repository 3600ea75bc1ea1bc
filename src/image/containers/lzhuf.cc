#include "image/containers/lzhuf.h"

#include <array>
#include <cstring>

namespace image {
namespace {

constexpr int kWindow = 4096;       // ring buffer
constexpr int kMaxMatch = 60;
constexpr int kThreshold = 2;       // a match is longer than this
constexpr int kSymbols = 256 - kThreshold + kMaxMatch;  // literals, then match lengths
constexpr int kNodes = 2 * kSymbols - 1;
constexpr int kRoot = kNodes - 1;
constexpr unsigned kMaxFreq = 0x8000;  // the tree is halved when the root reaches this
constexpr uint16_t kSentinel = 0xFFFF;
constexpr uint8_t kBlank = 0x20;       // the window starts filled with spaces
constexpr int kPositionLowBits = 6;
constexpr int kLowMask = (1 << kPositionLowBits) - 1;

std::array<uint16_t, kNodes + 1> gFreq;
std::array<int16_t, kNodes> gSon;
std::array<int16_t, kNodes + kSymbols> gParent;
std::array<uint8_t, kWindow> gText;

const uint8_t* gIn = nullptr;
std::size_t gInSize = 0;  // bytes in the input
std::size_t gNext = 0;    // the next byte to load
unsigned gByte = 0;       // the byte being read
int gLeft = 0;            // its bits not read yet
int gR = 0;               // where the next byte goes in the window
std::size_t gMade = 0;    // bytes written so far
int gMatchFrom = 0;       // the window place of a match's next byte
int gMatchLeft = 0;       // bytes of the match not written yet (a cap cut it)
bool gEnded = false;      // the stream's padding was reached

int Bit() {
  if (gLeft == 0) {
    gByte = gNext < gInSize ? gIn[gNext] : 0;  // past the end: zeros
    ++gNext;
    gLeft = 8;
  }
  return (gByte >> --gLeft) & 1;
}

// Bits read so far, those past the end of the input included.
std::size_t BitsRead() { return gNext * 8 - static_cast<std::size_t>(gLeft); }

int Bits(int n) {
  int v = 0;
  while (n-- > 0) v = v << 1 | Bit();
  return v;
}

// The upper six bits of a match position and the length of their code, by
// the first eight bits read.
constexpr int PositionHigh(int v) {
  if (v < 0x20) return 0;
  if (v < 0x50) return 1 + (v - 0x20) / 16;
  if (v < 0x90) return 4 + (v - 0x50) / 8;
  if (v < 0xC0) return 12 + (v - 0x90) / 4;
  if (v < 0xF0) return 24 + (v - 0xC0) / 2;
  return 48 + (v - 0xF0);
}
constexpr std::array<uint8_t, 16> kCodeLength = {3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8};

void StartTree() {
  for (int i = 0; i < kSymbols; ++i) {
    gFreq[i] = 1;
    gSon[i] = static_cast<int16_t>(i + kNodes);
    gParent[i + kNodes] = static_cast<int16_t>(i);
  }
  for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
    gFreq[j] = static_cast<uint16_t>(gFreq[i] + gFreq[i + 1]);
    gSon[j] = static_cast<int16_t>(i);
    gParent[i] = gParent[i + 1] = static_cast<int16_t>(j);
  }
  gFreq[kNodes] = kSentinel;
  gParent[kRoot] = 0;
}

// Halves every frequency and builds the tree again, keeping it ordered.
void Rebuild() {
  int j = 0;
  for (int i = 0; i < kNodes; ++i)
    if (gSon[i] >= kNodes) {
      gFreq[j] = static_cast<uint16_t>((gFreq[i] + 1) / 2);
      gSon[j] = gSon[i];
      ++j;
    }
  for (int i = 0, j = kSymbols; j < kNodes; i += 2, ++j) {
    const unsigned f = gFreq[i] + gFreq[i + 1];
    int k = j - 1;
    while (f < gFreq[k]) --k;
    ++k;
    const std::size_t moved = static_cast<std::size_t>(j - k);
    std::memmove(&gFreq[k + 1], &gFreq[k], moved * sizeof gFreq[0]);
    std::memmove(&gSon[k + 1], &gSon[k], moved * sizeof gSon[0]);
    gFreq[k] = static_cast<uint16_t>(f);
    gSon[k] = static_cast<int16_t>(i);
  }
  for (int i = 0; i < kNodes; ++i) {
    const int k = gSon[i];
    gParent[k] = static_cast<int16_t>(i);
    if (k < kNodes) gParent[k + 1] = static_cast<int16_t>(i);
  }
}

// Counts one more use of symbol and moves its nodes up to keep the order.
void Update(int symbol) {
  if (gFreq[kRoot] == kMaxFreq) Rebuild();
  int c = gParent[symbol + kNodes];
  do {
    const unsigned k = ++gFreq[c];
    if (k > gFreq[c + 1]) {
      int l = c + 1;
      while (k > gFreq[l + 1]) ++l;
      gFreq[c] = gFreq[l];
      gFreq[l] = static_cast<uint16_t>(k);
      const int i = gSon[c];
      gParent[i] = static_cast<int16_t>(l);
      if (i < kNodes) gParent[i + 1] = static_cast<int16_t>(l);
      const int j = gSon[l];
      gSon[l] = static_cast<int16_t>(i);
      gParent[j] = static_cast<int16_t>(c);
      if (j < kNodes) gParent[j + 1] = static_cast<int16_t>(c);
      gSon[c] = static_cast<int16_t>(j);
      c = l;
    }
    c = gParent[c];
  } while (c != 0);
}

int Symbol() {
  int c = gSon[kRoot];
  while (c < kNodes) c = gSon[c + Bit()];
  c -= kNodes;
  Update(c);
  return c;
}

int Position() {
  int v = Bits(8);
  const int high = PositionHigh(v);
  for (int n = kCodeLength[v >> 4] - 2; n > 0; --n) v = v << 1 | Bit();
  return high << kPositionLowBits | (v & kLowMask);
}

}  // namespace

void UnlzhStart(const uint8_t* in, std::size_t inSize) {
  gIn = in;
  gInSize = inSize;
  gNext = 0;
  gLeft = 0;
  StartTree();
  gText.fill(kBlank);
  gR = kWindow - kMaxMatch;
  gMade = 0;
  gMatchFrom = 0;
  gMatchLeft = 0;
  gEnded = false;
}

std::size_t UnlzhMore(uint8_t* out, std::size_t outCap) {
  std::size_t n = gMade;
  // The rest of a match that the last step's cap cut.
  for (; gMatchLeft > 0 && n < outCap; --gMatchLeft, ++gMatchFrom) {
    const uint8_t b = gText[gMatchFrom & (kWindow - 1)];
    out[n++] = b;
    gText[gR] = b;
    gR = (gR + 1) & (kWindow - 1);
  }
  while (!gEnded && gMatchLeft == 0 && BitsRead() < gInSize * 8 && n < outCap) {
    const int c = Symbol();
    const int position = c < 256 ? 0 : Position();
    // A symbol that needs bits past the end comes from padding, not from the image.
    if (BitsRead() > gInSize * 8) {
      gEnded = true;
      break;
    }
    if (c < 256) {
      out[n++] = static_cast<uint8_t>(c);
      gText[gR] = static_cast<uint8_t>(c);
      gR = (gR + 1) & (kWindow - 1);
      continue;
    }
    gMatchFrom = gR - position - 1;
    gMatchLeft = c - 256 + kThreshold + 1;
    for (; gMatchLeft > 0 && n < outCap; --gMatchLeft, ++gMatchFrom) {
      const uint8_t b = gText[gMatchFrom & (kWindow - 1)];
      out[n++] = b;
      gText[gR] = b;
      gR = (gR + 1) & (kWindow - 1);
    }
  }
  gMade = n;
  return n;
}

std::size_t Unlzh(const uint8_t* in, std::size_t inSize, uint8_t* out, std::size_t outCap) {
  UnlzhStart(in, inSize);
  return UnlzhMore(out, outCap);
}

}  // namespace image
