// Writes the seed corpora of the fuzz targets: make_seeds fuzz/corpus
// (each target's seeds go to <dir>/<target>/).
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "containers.h"
#include "disk_builder.h"
#include "seed_disks.h"

namespace {

using kit::Bytes;

std::string gRoot;
constexpr uint8_t kStartUpMode = 2;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  std::string dir = gRoot + "/" + target;
  mkdir(dir.c_str(), 0755);
  kit::WriteFile(dir + "/" + name, bytes);
}

Bytes Join(std::vector<uint8_t> control, const Bytes& dump) {
  control.insert(control.end(), dump.begin(), dump.end());
  return control;
}

Bytes Text(uint8_t mode, const std::string& s) {
  Bytes b{mode};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// A start-up input of the shell target: the list file L, the process
// arguments, then standard input.
Bytes StartUp(const std::string& list, const std::string& lines) {
  Bytes b{kStartUpMode, static_cast<uint8_t>(list.size())};
  b.insert(b.end(), list.begin(), list.end());
  b.insert(b.end(), lines.begin(), lines.end());
  return b;
}

// A disk whose catalogue is damaged in the ways old floppies are: a BASIC
// entry of 0 sectors, one pointing past the disk, an array of 0 dimensions
// and one with a dimension of 0, an unknown type letter.
Bytes DamagedRaw() {
  kit::Disk d = fuzz::SampleDisk();
  kit::Entry e;
  e.name = "zero";
  e.type = 'B';
  e.w9 = 100;
  e.sectors = 0;
  e.track = 1;
  kit::SetEntry(d, 5, kit::EncodeEntry(e));
  e = {};
  e.name = "far";
  e.type = 'C';
  e.sectors = 255;
  e.track = 200;
  e.sector = 15;
  kit::SetEntry(d, 6, kit::EncodeEntry(e));
  e = {};
  e.name = "nodims";
  e.type = 'D';
  e.w11 = 6;
  e.sectors = 1;
  e.track = 2;
  e.sector = 8;
  kit::SetEntry(d, 7, kit::EncodeEntry(e));
  e.name = "odd";
  e.type = '#';
  kit::SetEntry(d, 8, kit::EncodeEntry(e));
  return fuzz::Cut(kit::RawDump(d), kit::kTrackBytes);
}

void DiskSeeds() {
  const std::string t = "disk_fuzz";
  // Control bytes: flags, command, od track, level and list (see disk_fuzz.cc).
  Seed(t, "raw-ls-long", Join({0x14, 0x00, 0x00, 0x00}, fuzz::SampleRaw()));
  Seed(t, "raw-df", Join({0x00, 0x01, 0x00, 0x00}, fuzz::SampleRaw()));
  Seed(t, "raw-di", Join({0x00, 0x02, 0x00, 0x00}, fuzz::SampleRaw()));
  Seed(t, "raw-od-2-ascii", Join({0x10, 0x03, 0x02, 0x00}, fuzz::SampleRaw()));
  Seed(t, "raw-cp-0-twice", Join({0x80, 0x04, 0x00, 0x00}, fuzz::SampleRaw()));
  Seed(t, "raw-cp-1-list", Join({0x00, 0x05, 0x00, 0x80}, fuzz::SampleRaw()));
  Seed(t, "raw-cp-2-seek", Join({0x02, 0x06, 0x00, 0x00}, fuzz::SampleRaw()));
  Seed(t, "raw-cp-3-twelve", Join({0x80, 0x07, 0x80, 0x00}, fuzz::SampleRaw()));
  Seed(t, "ana-cp-4", Join({0x01, 0x08, 0x00, 0x00}, fuzz::SampleAna()));
  Seed(t, "ana21-cp-1-seek", Join({0x03, 0x05, 0x00, 0x00}, fuzz::SampleAna(2)));
  Seed(t, "ana21-fixed-od-1", Join({0x21, 0x13, 0x01, 0x00}, fuzz::SampleAna(2)));
  Seed(t, "ana-ls-debug", Join({0x15, 0x00, 0x00, 0x06}, fuzz::SampleAna()));
  Seed(t, "damaged-cp-4", Join({0x0C, 0x08, 0x00, 0x00}, DamagedRaw()));
  Seed(t, "damaged-ls-error", Join({0x14, 0x00, 0x00, 0x04}, DamagedRaw()));
  Seed(t, "short-track", Join({0x00, 0x00, 0x00, 0x00}, Bytes(kit::kTrackBytes - 1, 0)));
}

void ShellSeeds() {
  const std::string t = "shell_fuzz";
  Seed(t, "lines-disk", Text(0, "ls -M0 -Fd\nls -l -u\nmount\ndf\ndi\nod -t2 -c\n"));
  Seed(t, "lines-copy", Text(0, "mount -M1 -Fa\ncp -C4 * o\ncp @l o\ncp -C3 -S * o\nenv\n"));
  Seed(t, "lines-fatal", Text(0, "mount -M0 -Fd\ncp *.B nowhere\nls -Fmissing\nod -t99\nls\n"));
  Seed(t, "lines-init", Text(0, "sh -Ii\nmount\ncd o\npwd\ncp -Fd -M0 * .\nls @l\n"));
  Seed(t, "lines-builtins", Text(0, "echo   hi\n# remark\nman\nhelp\n-v\nLS\n\tls\nexit\nls\n"));
  Seed(t, "loop-session", Text(1, "mount -M0 -Fd -D4\nls -l\ncp * none\ndc\n1 2 +\nq\nexit\n"));
  Seed(t, "loop-long-line", Text(1, std::string(300, 'x') + "\nmount -Fa\nls\n"));
  Seed(t, "start-list-shell", StartUp("prog\n", "sh -M0 -Fd @L\nls prog\nls -l- prog\ncp prog o\ndc prog\n"
                                                 "1 2 +\nq\nls -Fnone prog\nls\nexit\n"));
  Seed(t, "start-empty-list", StartUp("", "sh -M0 -Fd @L\nls prog\nls\nls @L\nls *\nexit\n"));
  Seed(t, "start-list-ls", StartUp("nums\r\n*s*\x1a", "ls -M0 -Fd -l -u @L\n"));
  Seed(t, "start-cp", StartUp("", "cp -M1 -Fa -C4 -s * o\n"));
  Seed(t, "start-long-paths", StartUp("prog", "dc -F" + std::string(70, 'x') + "\n1 2 +\nq\n"));
  Seed(t, "start-long-list", StartUp("", "ls -M0 -Fd -I" + std::string(300, 'i') + " @" + std::string(300, 'L') + "\n"));
}

void CalcSeeds() {
  const std::string t = "calc_fuzz";
  Seed(t, "arith", Text(0, "1 2 + 3 * 4 - 5 /"));
  Seed(t, "bits", Text(0, "-8 1 > 1 31 < | 255 & ~ 3 ^"));
  Seed(t, "vars", Text(2, "42 3 ! 3 @ 0 @ +"));
  Seed(t, "stack", Text(0, "1 2 o s c d l m a n"));
  Seed(t, "wrap", Text(4, "2147483647 1 + -2147483648 -1 / -2147483648 -1 %"));
  Seed(t, "dc-session", Text(1, "5\n0 @ 2 *\n5 0 /\n" + std::string(300, '1') + "\nQUIT\n"));
}

}  // namespace

// Archives and Hobeta files of the sample disk: whole, cut, with a bad sum,
// with bytes behind; a control byte of 1 gives the file its kind's name.
void ContainerSeeds() {
  const std::vector<kit::ArchivedFile> files = kit::LiveFiles(fuzz::SampleDisk());
  Bytes scl = kit::Scl(files);
  Seed("scl_fuzz", "whole", Join({1}, scl));
  Seed("scl_fuzz", "cut", Join({0}, Bytes(scl.begin(), scl.begin() + static_cast<long>(scl.size() / 2))));
  Bytes junk = scl;
  junk.insert(junk.end(), 7, 0xE5);
  junk[kit::SclDataOffset(files.size()) + 3] ^= 0xFF;
  Seed("scl_fuzz", "junk-badsum", Join({0}, junk));
  Seed("scl_fuzz", "empty", Join({1}, kit::Scl(std::vector<kit::ArchivedFile>{})));
  Bytes hob = kit::Hobeta(files[1]);
  Seed("hobeta_fuzz", "whole", Join({0}, hob));
  Seed("hobeta_fuzz", "cut", Join({1}, Bytes(hob.begin(), hob.begin() + 300)));
  hob[kit::kHobetaHeaderSize - 1] ^= 0x55;
  hob.push_back(0);
  Seed("hobeta_fuzz", "badsum-named", Join({1}, hob));
  // Whole commands on containers, recognised at mount: cp -C0 of the archive,
  // ls -l of its cut form, od of the Hobeta file's last track by random seek.
  Seed("disk_fuzz", "scl-cp-0", Join({0x00, 0x04, 0x00, 0x00}, scl));
  Seed("disk_fuzz", "scl-cut-ls-long", Join({0x10, 0x00, 0x00, 0x00}, Bytes(scl.begin(), scl.begin() + 900)));
  Seed("disk_fuzz", "hobeta-od-159-seek", Join({0x02, 0x03, 159, 0x00}, kit::Hobeta(files[1])));
}

// The new command words: every word on the sample dump (with a screen, so
// that png draws), AnaDisk and container forms, and a line run twice.
void WordsSeeds() {
  const std::string t = "words_fuzz";
  kit::Disk d = fuzz::SampleDisk();
  kit::AddCode(d, "screen", 16384, fuzz::Letters(6912, 6));
  const Bytes raw = fuzz::Cut(kit::RawDump(d), kit::kTrackBytes);
  const char* words[] = {"cat", "png", "hob", "tap", "scl", "trd", "json", "check"};
  for (uint8_t w = 0; w < 8; ++w) Seed(t, std::string("raw-") + words[w], Join({w, 0x00}, raw));
  Seed(t, "raw-hob-twice-u", Join({0x92, 0x00}, raw));
  Seed(t, "ana21-png-seek", Join({0x29, 0x00}, fuzz::SampleAna(2)));
  const std::vector<kit::ArchivedFile> files = kit::LiveFiles(d);
  Seed(t, "scl-tap-named", Join({0x03, 0x40}, kit::Scl(files)));
  Seed(t, "hobeta-cat-named", Join({0x00, 0x80}, kit::Hobeta(files[0])));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds CORPUS_DIR\n");
    return 2;
  }
  gRoot = argv[1];
  mkdir(gRoot.c_str(), 0755);
  DiskSeeds();
  ShellSeeds();
  CalcSeeds();
  ContainerSeeds();
  WordsSeeds();
  return 0;
}
