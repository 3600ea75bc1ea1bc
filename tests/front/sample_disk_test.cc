// The bundled sample disk, made at build time next to the binary, mounts
// and reports as the 80-track double-sided disk it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "report_texts.h"
#include "run_vemo.h"

namespace {

constexpr char kSample[] = "sample.trd";
constexpr std::size_t kSampleBytes = 160 * kit::kTrackBytes;

// The sample is run from its own directory, so the path given to -F stays
// short wherever the build tree lies.
kit::Run OnSample(const std::string& cmd, const std::string& extra = "") {
  kit::RunOptions opt;
  opt.cwd = std::filesystem::path(kit::BinaryPath()).parent_path().string();
  std::vector<std::string> args = {cmd, "-M0", std::string("-F") + kSample};
  if (!extra.empty()) args.push_back(extra);
  return kit::RunVemo(args, opt);
}

TEST(SampleDisk, IsAFullRawDumpNextToTheBinary) {
  std::string path =
      std::filesystem::path(kit::BinaryPath()).parent_path().string() + "/" + kSample;
  ASSERT_TRUE(kit::FileExists(path)) << path;
  EXPECT_EQ(std::filesystem::file_size(path), kSampleBytes);
}

TEST(SampleDisk, DiskInfo) {
  kit::Run r = OnSample("di");
  EXPECT_EQ(r.out, kit::kDiReport16h);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(SampleDisk, FreeSpace) {
  // prog 1 sector, screen 27, the erased oldcode 2, numbers 1, letters 1.
  kit::Run r = OnSample("df");
  EXPECT_EQ(r.out,
            "\n"
            "Volume label is: SAMPLE  \n"
            "    Password is:          \n"
            "\n"
            "640 kb, (2560 sectors) total\n"
            "  8 kb,   (32 sectors) in 5 files, 1 deleted\n"
            "  4 kb,   (16 sectors) in directory\n"
            "628 kb, (2512 sectors) free\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(SampleDisk, ListsItsLiveFiles) {
  kit::Run r = OnSample("ls");
  EXPECT_EQ(r.out, "prog\nscreen\nnumbers\nletters\n");
  EXPECT_EQ(r.status, 0);
}

TEST(SampleDisk, ProgramIsTokenisedBasic) {
  // 10 LET a=5: line number 000Ah big-endian, length 000Bh little-endian,
  // LET, "a=5", the number marker and the 5-byte form of 5, end of line.
  kit::Run r = OnSample("od", "-t1");
  EXPECT_NE(r.out.find("\nTrack 1 (01h), sector 0 (00h)\n\n"
                       "  0 (00h)     00 0a 0b 00 - f1 61 3d 35 - 0e 00 00 05 - 00 00 0d 00\n"),
            std::string::npos)
      << r.out.substr(0, 400);
  EXPECT_EQ(r.status, 0);
}

}  // namespace
