#include <cstring>
#include <vector>

#include "catalogue/entry.h"
#include "config/sources.h"
#include "diag/messages.h"
#include "export/export.h"
#include "export/files.h"
#include "export/rules.h"

namespace exports {
namespace {

constexpr const char* kOperation = "MakeScl";
constexpr char kSignature[] = "SINCLAIR";
constexpr std::size_t kSignatureSize = sizeof kSignature - 1;
constexpr std::size_t kHeaderSize = 14;  // catalogue entry without its position
constexpr std::size_t kSumSize = 4;

std::vector<uint8_t> Headers;  // one a file, in catalogue order
std::vector<uint8_t> Data;     // every file's sectors as stored

void AddFile() {
  if (File.entry[0] == catalogue::kErasedMarker) {
    // Written to a disk, the entry would be erased again: live files only.
    diag::Say(diag::kWarn, kMsgErasedLeftOut, diag::EStat[diag::kWarn], kOperation, File.shown.data(),
              config::TgtFile.data());
    return;
  }
  ReadWhole(kOperation);
  Headers.insert(Headers.end(), File.entry.begin(), File.entry.begin() + kHeaderSize);
  Data.insert(Data.end(), File.data.begin(), File.data.begin() + static_cast<long>(File.allocated));
}

// Signature, count, headers, data and the byte sum of all of them.
std::vector<uint8_t> Archive() {
  std::vector<uint8_t> scl(kSignature, kSignature + kSignatureSize);
  scl.push_back(static_cast<uint8_t>(Headers.size() / kHeaderSize));
  scl.insert(scl.end(), Headers.begin(), Headers.end());
  scl.insert(scl.end(), Data.begin(), Data.end());
  uint32_t sum = catalogue::SclSum(scl.data(), scl.size(), 0);
  for (std::size_t i = 0; i < kSumSize; ++i, sum >>= 8) scl.push_back(static_cast<uint8_t>(sum & 0xFF));
  return scl;
}

}  // namespace

void MakeScl() {
  RefuseExistingTarget(kOperation);
  Headers.clear();
  Data.clear();
  ForEachFile(AddFile);
  const auto files = static_cast<unsigned>(Headers.size() / kHeaderSize);
  if (files == 0) {
    NothingSelected(config::TgtFile.data(), kOperation);
  } else if (std::FILE* file = OpenTargetFile(kOperation)) {
    const std::vector<uint8_t> scl = Archive();
    WriteTarget(file, scl.data(), scl.size(), kOperation);
    CloseTargetFile(file, files, kOperation);
  }
  std::vector<uint8_t>().swap(Headers);
  std::vector<uint8_t>().swap(Data);
}

}  // namespace exports
