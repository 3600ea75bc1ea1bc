// Writes the bundled sample disk: a raw 80-track double-sided TR-DOS dump
// labelled SAMPLE that holds a small autostarting BASIC program, a screen,
// a numeric and a character array, and one erased file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "containers.h"
#include "disk_builder.h"
#include "sector_images.h"

namespace sample {

constexpr uint8_t kDescriptor80x2 = 0x16;
constexpr char kLabel[] = "SAMPLE";

// ZX Spectrum BASIC tokens and markers.
constexpr uint8_t kTokBorder = 0xE7;
constexpr uint8_t kTokGoTo = 0xEC;
constexpr uint8_t kTokLet = 0xF1;
constexpr uint8_t kTokPrint = 0xF5;
constexpr uint8_t kNumberMark = 0x0E;  // the 5-byte form of a number follows
constexpr uint8_t kLineEnd = 0x0D;
constexpr uint8_t kNumVarA = 0x61;  // numeric variable a in the variables area
constexpr uint16_t kAutostart = 10;

// Screen memory: bitmap then attributes.
constexpr uint16_t kScreenAddr = 16384;
constexpr int kBitmapBytes = 6144;
constexpr int kAttrBytes = 768;
constexpr int kScreenRow = 32;
constexpr int kColours = 8;
constexpr int kPaperShift = 3;

constexpr int kNumElements = 10;
// DATA entries carry the array's name byte in the high byte of the start
// word, as a tape header does: 81h numeric a(), C2h character b$().
constexpr uint16_t kNumArrayStart = 0x8100;
constexpr uint16_t kCharArrayStart = 0xC200;
constexpr uint16_t kCodeAddr = 32768;
constexpr int kOldCodeBytes = 300;
constexpr int kOldCodeIndex = 2;  // catalogue slot of the file that gets erased

using kit::Bytes;

void Append(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

// The 5-byte form of a small integer: 00, sign 00, low byte, high byte, 00.
void SmallInt(Bytes& b, uint16_t v) {
  for (uint8_t x : {uint8_t{0}, uint8_t{0}, static_cast<uint8_t>(v & 0xFF),
                    static_cast<uint8_t>(v >> 8), uint8_t{0}})
    b.push_back(x);
}

// A number in a program line: its digits as typed, then its hidden 5-byte form.
void Number(Bytes& b, uint16_t v) {
  Append(b, std::to_string(v));
  b.push_back(kNumberMark);
  SmallInt(b, v);
}

// One program line: number (big-endian), length (little-endian), body, 0Dh.
void Line(Bytes& prog, uint16_t number, Bytes body) {
  body.push_back(kLineEnd);
  prog.push_back(static_cast<uint8_t>(number >> 8));
  prog.push_back(static_cast<uint8_t>(number & 0xFF));
  prog.push_back(static_cast<uint8_t>(body.size() & 0xFF));
  prog.push_back(static_cast<uint8_t>(body.size() >> 8));
  prog.insert(prog.end(), body.begin(), body.end());
}

// 10 LET a=5
// 20 BORDER 1: PRINT "VEMO SAMPLE DISK"; a
// 30 GO TO 20
Bytes Program() {
  Bytes prog;
  Bytes l10 = {kTokLet};
  Append(l10, "a=");
  Number(l10, 5);
  Line(prog, 10, l10);

  Bytes l20 = {kTokBorder};
  Number(l20, 1);
  l20.push_back(':');
  l20.push_back(kTokPrint);
  Append(l20, "\"VEMO SAMPLE DISK\";a");
  Line(prog, 20, l20);

  Bytes l30 = {kTokGoTo};
  Number(l30, 20);
  Line(prog, 30, l30);
  return prog;
}

// The variables area after RUN: a = 5.
Bytes Variables() {
  Bytes vars = {kNumVarA};
  SmallInt(vars, 5);
  return vars;
}

Bytes Screen() {
  Bytes scr;
  for (int i = 0; i < kBitmapBytes; ++i) scr.push_back((i / kScreenRow) % 2 ? 0xAA : 0x55);
  for (int i = 0; i < kAttrBytes; ++i) {
    int paper = (i / kScreenRow + i % kScreenRow) % kColours;
    int ink = kColours - 1 - paper;
    scr.push_back(static_cast<uint8_t>(paper << kPaperShift | ink));
  }
  return scr;
}

// The squares 0, 1, 4, ... 81 in the small-integer form 00 00 lo hi 00.
Bytes Squares() {
  Bytes elems;
  for (int i = 0; i < kNumElements; ++i) SmallInt(elems, static_cast<uint16_t>(i * i));
  return elems;
}

constexpr const char* kWords[] = {"VEMO    ", "SAMPLE  ", "DISK    "};
constexpr uint16_t kWordLen = 8;

Bytes Words() {
  Bytes elems;
  for (const char* w : kWords) Append(elems, w);
  return elems;
}

kit::Disk Build() {
  kit::Disk d = kit::NewDisk(kDescriptor80x2, kLabel);
  Bytes basic = Program();
  auto progLen = static_cast<uint16_t>(basic.size());
  Bytes vars = Variables();
  basic.insert(basic.end(), vars.begin(), vars.end());
  kit::AddBasic(d, "prog", basic, progLen, kAutostart);
  kit::AddCode(d, "screen", kScreenAddr, Screen());
  kit::AddCode(d, "oldcode", kCodeAddr, kit::Pattern(kOldCodeBytes, 7));
  kit::AddArray(d, "numbers", kNumArrayStart, {kNumElements}, Squares());
  kit::AddArray(d, "letters", kCharArrayStart,
                {static_cast<uint16_t>(sizeof kWords / sizeof kWords[0]), kWordLen}, Words());
  kit::EraseEntry(d, kOldCodeIndex);
  return d;
}

}  // namespace sample

// Besides the raw dump, the same disk as AnaDisk dumps for the README's
// examples: sample.ana (interleave 2:1) and damaged.ana (one bad sector
// header on track 1); and as the sector-level images sample.td0 (Teledisk
// with advanced compression), sample.udi (zlib-packed tracks) and
// sample.dsk (Extended DSK).
constexpr int kSampleInterleave = 2;
constexpr int kDamagedTrack = 1;
constexpr int kDamagedPosition = 3;
constexpr int kHeaderSectorByte = 4;
constexpr uint8_t kWrongSector = 0x63;
constexpr std::size_t kScreenFile = 1;  // among the live files
constexpr long kCutAt = 5000;           // inside the screen's data

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mksample OUTPUT.trd\n");
    return 2;
  }
  const std::string out = argv[1];
  const std::string dir = out.find('/') == std::string::npos ? "." : out.substr(0, out.rfind('/'));
  const kit::Disk disk = sample::Build();
  kit::WriteFile(out, kit::RawDump(disk));
  kit::AnaOptions ana;
  ana.interleave = kSampleInterleave;
  kit::WriteFile(dir + "/sample.ana", kit::AnaDump(disk, ana));
  kit::AnaOptions damaged;
  damaged.editHeader = [](int track, int position, uint8_t* header) {
    if (track == kDamagedTrack && position == kDamagedPosition) header[kHeaderSectorByte] = kWrongSector;
  };
  kit::WriteFile(dir + "/damaged.ana", kit::AnaDump(disk, damaged));
  // The live files as an SCL archive, the screen as a Hobeta file, and the
  // archive cut in the middle of the screen.
  const std::vector<kit::ArchivedFile> files = kit::LiveFiles(disk);
  const kit::Bytes scl = kit::Scl(files);
  kit::WriteFile(dir + "/archive.scl", scl);
  kit::WriteFile(dir + "/screen.$C", kit::Hobeta(files[kScreenFile]));
  kit::WriteFile(dir + "/cut.scl", kit::Bytes(scl.begin(), scl.begin() + kCutAt));
  const kit::StoredDisk stored = kit::StoreDisk(disk);
  kit::WriteFile(dir + "/sample.td0", kit::Td0(stored, true));
  kit::WriteFile(dir + "/sample.udi", kit::Udi(stored, true));
  kit::WriteFile(dir + "/sample.dsk", kit::Dsk(stored, true));
  return 0;
}
