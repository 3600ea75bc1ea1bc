// Random sequences of put, rm, ren, pack and label on one disk (raw .trd and
// SCL): after every step check finds the image clean, and a reader written
// here, independent of VEMO's, finds exactly the files a model of the
// sequence expects, each byte-identical to what was put.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "scratch_cli.h"

namespace {

using kit::Bytes;

constexpr int kSector = 256;
constexpr int kStatusIncomplete = 6;
constexpr int kSteps = 40;

struct File {
  std::string name;  // as given to put (no padding)
  char type = 'C';
  uint16_t start = 0;
  Bytes data;  // CODE/DATA: its bytes; BASIC: program (the trailer is checked apart)
};

std::string Shown(const File& f) { return f.name + "." + f.type; }

// The live files of an image as a plain reader sees them: the catalogue up to
// the end marker, erased entries skipped, each file's sectors where its entry
// says. For an archive: headers then data in order.
std::vector<File> ReadFiles(const Bytes& image, bool scl, std::string* fault) {
  std::vector<File> files;
  std::vector<std::pair<const uint8_t*, const uint8_t*>> found;  // entry, data
  if (scl) {
    const int n = image[8];
    const uint8_t* data = image.data() + 9 + n * 14;
    for (int i = 0; i < n; ++i) {
      const uint8_t* e = image.data() + 9 + i * 14;
      found.push_back({e, data});
      data += e[13] * kSector;
    }
  } else {
    for (int slot = 0; slot < 128 && image[slot * 16] != 0; ++slot) {
      const uint8_t* e = image.data() + slot * 16;
      if (e[0] == 1) continue;
      found.push_back({e, image.data() + (e[15] * 16 + e[14]) * kSector});
    }
  }
  for (auto [e, data] : found) {
    File f;
    std::string name(reinterpret_cast<const char*>(e), 8);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    f.name = name;
    f.type = static_cast<char>(e[8]);
    const int w9 = e[9] | e[10] << 8, w11 = e[11] | e[12] << 8;
    const int length = f.type == 'B' ? w9 : w11;
    const int needed = (length + (f.type == 'B' ? 4 : 0) + kSector - 1) / kSector;
    if (needed != e[13]) *fault += "sector count of " + Shown(f) + "; ";
    f.start = static_cast<uint16_t>(f.type == 'B' ? data[length + 2] | data[length + 3] << 8 : w9);
    if (f.type == 'B' && (data[length] != 0x80 || data[length + 1] != 0xAA)) *fault += "trailer of " + Shown(f) + "; ";
    f.data.assign(data, data + length);
    files.push_back(f);
  }
  return files;
}

class RandomOps : public kit::ScratchCli, public ::testing::WithParamInterface<std::tuple<unsigned, bool>> {};

TEST_P(RandomOps, EveryStepKeepsTheDiskCleanAndTheOtherFilesIntact) {
  const auto [seed, scl] = GetParam();
  std::mt19937 rng(seed);
  const std::string image = scl ? "a.scl" : "d.trd";
  // The smallest disk type: check reads the whole image after every step.
  ASSERT_EQ(Vemo(scl ? std::vector<std::string>{"new", "-F" + image}
                     : std::vector<std::string>{"new", "-F" + image, "tracks=40", "sides=1"})
                .status,
            0);
  std::vector<File> model;
  const auto find = [&](const std::string& name, char type) {
    for (std::size_t i = 0; i < model.size(); ++i)
      if (model[i].name == name && model[i].type == type) return static_cast<int>(i);
    return -1;
  };
  for (int step = 0; step < kSteps; ++step) {
    const Bytes before = Get(image);
    const int op = static_cast<int>(rng() % 10);
    std::string what;
    bool refused = false;
    kit::Run r;
    if (op < 5 || model.empty()) {
      File f;
      f.name = "f" + std::to_string(rng() % 12);
      f.type = "BCD"[rng() % 3];
      f.start = static_cast<uint16_t>(f.type == 'B' ? rng() % 10000 : rng() % 65536);
      f.data = kit::Pattern(rng() % 3000, static_cast<uint8_t>(rng()));
      const bool replace = rng() % 2 == 0;
      Put("in", f.data);
      r = Vemo({"put", "-F" + image, "name=" + Shown(f), "start=" + std::to_string(f.start),
                replace ? "replace=yes" : "replace=no", "in"});
      what = "put " + Shown(f) + (replace ? " replace" : "");
      const int old = find(f.name, f.type);
      refused = old >= 0 && !replace;
      if (!refused) {
        if (old >= 0) model.erase(model.begin() + old);
        model.push_back(f);
      }
    } else if (op < 7) {
      const std::size_t i = rng() % model.size();
      r = Vemo({"rm", "-F" + image, Shown(model[i])});
      what = "rm " + Shown(model[i]);
      model.erase(model.begin() + static_cast<long>(i));
    } else if (op < 9) {
      const std::size_t i = rng() % model.size();
      const std::string to = "f" + std::to_string(rng() % 12);
      r = Vemo({"ren", "-F" + image, Shown(model[i]), to});
      what = "ren " + Shown(model[i]) + " " + to;
      const int other = find(to, model[i].type);
      refused = other >= 0 && other != static_cast<int>(i);
      if (!refused) model[i].name = to;
    } else {
      r = Vemo({"pack", "-F" + image});
      what = "pack";
    }
    SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + what);
    ASSERT_EQ(r.status, refused ? kStatusIncomplete : 0) << r.err;
    if (refused) {
      ASSERT_EQ(Get(image), before);
    }
    ASSERT_EQ(Vemo({"check", "-M0", "-F" + image}).status, 0) << Vemo({"check", "-M0", "-F" + image}).out;
    std::string fault;
    const std::vector<File> files = ReadFiles(Get(image), scl, &fault);
    ASSERT_EQ(fault, "");
    ASSERT_EQ(files.size(), model.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(Shown(files[i]), Shown(model[i])) << i;
      EXPECT_EQ(files[i].start, model[i].start) << Shown(model[i]);
      EXPECT_EQ(files[i].data, model[i].data) << Shown(model[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomOps,
                         ::testing::Combine(::testing::Values(1u, 2u, 3u), ::testing::Values(false, true)));

}  // namespace
