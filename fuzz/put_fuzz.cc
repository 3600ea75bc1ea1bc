// The words that change images, as typed in the shell: put of arbitrary host
// files (Hobeta, .tap, cp headers, BASIC text, disks, anything) onto a blank
// disk or archive, and every change word on arbitrary (mostly damaged) images.
//
// Input: one control byte, then the bytes.
//   bits 0-1: 0 put the bytes as a host file onto a blank .trd, 1 the same onto
//             an empty SCL, 2 the bytes are a .trd to change, 3 an SCL to change
//   bits 2-4: the change (modes 2, 3): put, put replace, rm, ren, label, pack,
//             boot, boot replace
//   bit 5:    force=yes
//
// What must hold: a command that did not succeed leaves the image byte for
// byte as it was; no temporary file is ever left behind; a put onto a blank
// image that succeeded leaves a disk check finds no damage on.
#include <dirent.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "check/check.h"
#include "fuzz_reset.h"

namespace {

std::string gDir;
constexpr const char* kChanges[] = {"put -F{} f",     "put -F{} replace=yes name=a.C f",
                                    "rm -F{} *a*",    "ren -F{} a b.C",
                                    "label -F{} NEW", "pack -F{}",
                                    "boot -F{}",      "boot -F{} replace=yes"};

void RemoveScratch() { fuzz::RemoveTree(gDir); }
bool Bit(uint8_t byte, int n) { return (byte >> n) & 1; }

std::vector<uint8_t> Read(const std::string& path) {
  std::vector<uint8_t> out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return out;
}

int Entries() {
  int n = 0;
  if (DIR* d = opendir(gDir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

std::string Replace(std::string text, const std::string& image) {
  const std::size_t at = text.find("{}");
  return text.replace(at, 2, image);
}

int Run(const std::string& line) {
  fuzz::ResetSettings();
  diag::CommandStatus = 0;
  if (!fuzz::SetLine(line)) return -1;
  const fuzz::Outcome o = fuzz::RunLine();
  fuzz::CheckClean();
  return o == fuzz::Outcome::kDone ? diag::CommandStatus : -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gDir = fuzz::MakeScratch("put");
  std::atexit(RemoveScratch);
  fuzz::StdinFrom("/dev/null");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::EmptyDir(gDir);
  const uint8_t c = data[0];
  const int mode = c & 3;
  const bool archive = mode == 1 || mode == 3;
  const std::string image = gDir + (archive ? "/i.scl" : "/i.trd");
  const std::string force = Bit(c, 5) ? " force=yes" : "";
  std::string line;
  if (mode < 2) {
    FUZZ_CHECK(Run("new -F" + image) == 0);
    FUZZ_CHECK(fuzz::WriteAll(gDir + "/f", data + 1, size - 1));
    line = "put -F" + image + force + " " + gDir + "/f";
  } else {
    FUZZ_CHECK(fuzz::WriteAll(image, data + 1, size - 1));
    static const uint8_t kFile[] = {'a', 'b', 'c'};
    FUZZ_CHECK(fuzz::WriteAll(gDir + "/f", kFile, sizeof kFile));
    std::string change = Replace(kChanges[(c >> 2) & 7], image);
    if (change.compare(0, 3, "put") == 0) change.replace(change.size() - 1, 1, "name=x.C " + gDir + "/f");
    line = change + force;
  }
  const std::vector<uint8_t> before = Read(image);
  const int files = Entries();
  const int status = Run(line);
  FUZZ_CHECK(Entries() == files);  // no temporary file left
  if (status != 0) FUZZ_CHECK(Read(image) == before);
  if (status == 0 && mode < 2) {
    FUZZ_CHECK(Run("check -M0 -F" + image) < check::kDamage);
  }
  return 0;
}
