#include <array>
#include <cstring>
#include <vector>

#include "catalogue/directory.h"
#include "catalogue/entry.h"
#include "config/settings.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "export/export.h"
#include "export/files.h"
#include "export/rules.h"
#include "extract/analysis.h"
#include "extract/blocks.h"

namespace exports {
namespace {

using catalogue::PutWord;
using catalogue::Word;

constexpr const char* kOperation = "MakeTape";
using extract::kBlockFraming;
using extract::kTapeLength;
using extract::kTapeName;
using extract::kTapeNameLen;
using extract::kTapeParam1;
using extract::kTapeParam2;
constexpr std::size_t kHeaderSize = extract::kTapeHeaderSize;
constexpr int8_t kAnalyse = 3;            // O_DataType without -# or -$

std::vector<uint8_t> Tape;  // the image being built, written once complete
unsigned Files = 0;         // catalogue files on it

// A standard tape block: length (flag and checksum included), flag, bytes,
// and the exclusive-or of flag and bytes.
void AddBlock(uint8_t flag, const uint8_t* bytes, std::size_t count) {
  std::array<uint8_t, 3> start{};
  PutWord(start.data(), count + kBlockFraming);
  start[2] = flag;
  Tape.insert(Tape.end(), start.begin(), start.end());
  Tape.insert(Tape.end(), bytes, bytes + count);
  uint8_t sum = flag;
  for (std::size_t i = 0; i < count; ++i) sum ^= bytes[i];
  Tape.push_back(sum);
}

// The kind of file the tape header names, as cp finds it.
int8_t KindOf(std::size_t length) {
  switch (File.entry[catalogue::kEntType]) {
    case 'B': return extract::kBasic;
    case 'D':
      if (config::O_DataType != kAnalyse) return config::O_DataType;
      return static_cast<int8_t>(extract::ShapeOf(File.data.data(), static_cast<uint16_t>(length)).kind);
    default: return extract::kCode;
  }
}

// The tape header: the TR-DOS name (its type is the header's kind), the
// length of the data block that follows and the two parameters.
std::array<uint8_t, kHeaderSize> HeaderOf(int8_t kind, std::size_t length) {
  const uint8_t* entry = File.entry.data();
  std::array<uint8_t, kHeaderSize> h{};
  h[0] = static_cast<uint8_t>(kind);
  std::memset(&h[kTapeName], ' ', kTapeNameLen);
  std::memcpy(&h[kTapeName], File.name.data(), std::strlen(File.name.data()));
  PutWord(&h[kTapeLength], length);
  const uint16_t start = Word(entry + catalogue::kEntStart);
  switch (entry[catalogue::kEntType]) {
    case 'B': {
      const std::size_t program = Word(entry + catalogue::kEntLength);
      PutWord(&h[kTapeParam1], AutostartLine());
      PutWord(&h[kTapeParam2], program < length ? program : length);
      break;
    }
    case 'D':
      if (kind == extract::kCode) PutWord(&h[kTapeParam1], start);
      else h[kTapeParam1 + 1] = extract::ArrayNameByte(kind);
      extract::AdvanceDataChar();
      break;
    // CODE and every other type letter go on the tape as CODE: cp takes an
    // unknown type for CODE too, so its start field is the load address.
    default: PutWord(&h[kTapeParam1], start); break;
  }
  return h;
}

// A 48K Spectrum loads a program between PROG and the machine stack below
// RAMTOP; LOAD makes room only while 80 bytes stay free (the ROM's TEST-ROOM).
// At that moment the workspace holds the variables' end marker, the LOAD line
// and the two headers, and the stack the ROM's calls of LOAD.
constexpr unsigned kProg = 23755;
constexpr unsigned kRamtop = 65367;
constexpr unsigned kWorkspaceAtLoad = 1 + 5 + 2 * 17;  // 80h, LOAD "" line, headers
constexpr unsigned kStackAtLoad = 43;
constexpr unsigned kTestRoomSpare = 80;
constexpr unsigned kMaxBasic48k = kRamtop - kStackAtLoad - (kProg + kWorkspaceAtLoad) - kTestRoomSpare;
constexpr int kMsgTooBigFor48k = 128;  // catalogue name, length, limit

void AddFile() {
  ReadWhole(kOperation);
  const std::size_t length = ExactLength(kOperation);
  if (File.entry[catalogue::kEntType] == 'B' && length > kMaxBasic48k)
    diag::Say(diag::kWarn, kMsgTooBigFor48k, diag::EStat[diag::kWarn], kOperation, File.shown.data(),
              static_cast<unsigned>(length), kMaxBasic48k);
  const std::array<uint8_t, kHeaderSize> header = HeaderOf(KindOf(length), length);
  AddBlock(extract::kHeaderFlag, header.data(), header.size());
  AddBlock(extract::kDataFlag, File.data.data(), length);
  ++Files;
}

}  // namespace

void MakeTape() {
  RefuseExistingTarget(kOperation);
  Tape.clear();
  Files = 0;
  ForEachFile(AddFile);
  if (Files == 0) {
    NothingSelected(config::TgtFile.data(), kOperation);
  } else if (std::FILE* file = OpenTargetFile(kOperation)) {
    WriteTarget(file, Tape.data(), Tape.size(), kOperation);
    CloseTargetFile(file, Files, kOperation);
  }
  std::vector<uint8_t>().swap(Tape);
}

}  // namespace exports
