/*
 * Tests the vector helpers of util: strtova cuts a caller's writable string in place into a
 * null-terminated array of pointers into that string, depth_va counts the entries, fget_va reads a
 * whole file and splits it the same way, and free_va releases a vector from fget_va. A strtova
 * vector is released with std::free alone, because its pieces belong to the caller; an fget_va
 * vector goes through free_va, which also releases the text. FgetVaTest writes each input into a
 * fresh temporary directory and removes it again in TearDown.
 */
#include "util/argv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Walks to the terminating null pointer, so the vector must end in one.
std::vector<std::string> Strings(char** vec) {
  std::vector<std::string> out;
  for (char** p = vec; *p != nullptr; ++p) out.emplace_back(*p);
  return out;
}

// ---- strtova, depth_va ------------------------------------------------------

TEST(StrToVaTest, SplitsAtDelimiterRuns) {
  struct Case {
    const char* text;
    const char* delims;
    std::vector<std::string> want;
  };
  const Case kCases[] = {
      {"ls -l  a", " ", {"ls", "-l", "a"}},
      {"  lead and trail  ", " ", {"lead", "and", "trail"}},
      {"one", " ", {"one"}},
      {"a,b c", " ,", {"a", "b", "c"}},
      {"", " ", {}},
      {" , ", " ,", {}},
      {"\tkeep\ttabs ", " ", {"\tkeep\ttabs"}},
      {"one\r\ntwo\n\nthree\n\x1a", util::kLineDelims, {"one", "two", "three"}},
  };
  for (const auto& c : kCases) {
    // A writable copy is needed because strtova writes terminators into the text.
    std::string text = c.text;
    char** vec = util::strtova(text.data(), c.delims);
    ASSERT_NE(vec, nullptr) << c.text;
    EXPECT_EQ(Strings(vec), c.want) << "'" << c.text << "'";
    EXPECT_EQ(util::depth_va(vec), static_cast<int>(c.want.size())) << c.text;
    // Only the pointer array is freed; the pieces point into text.
    std::free(vec);
  }
}

TEST(StrToVaTest, PiecesLiveInCallerStringWithSpareSlotsNull) {
  char text[] = "ls -l  a";
  char** vec = util::strtova(text, " ");
  ASSERT_NE(vec, nullptr);
  // Three blanks: 3 + 2 slots, the pieces in the first three.
  EXPECT_EQ(vec[0], text);
  EXPECT_EQ(vec[1], text + 3);
  EXPECT_EQ(vec[2], text + 7);
  EXPECT_EQ(vec[3], nullptr);
  EXPECT_EQ(vec[4], nullptr);
  // Each piece was cut by a terminator over the blank that followed it.
  EXPECT_EQ(text[2], '\0');
  EXPECT_EQ(text[5], '\0');
  // In "ls -l  a" the blank at 5 ends "-l" and becomes '\0', but the second blank of the run at 6
  // is left as it was; only the blank right after a piece is overwritten.
  EXPECT_EQ(text[6], ' ');
  std::free(vec);
}

// Null gives -1, which an empty vector (0 above) never does.
TEST(DepthVaTest, NullVectorIsMinusOne) { EXPECT_EQ(util::depth_va(nullptr), -1); }

// ---- fget_va, free_va ---------------------------------------------------------

class FgetVaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's inside templ's own buffer, so templ becomes the created name.
    std::string templ = ::testing::TempDir() + "vemo_argv_XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    // Only files that Write created are removed, so the rmdir fails if anything else is left in
    // the directory.
    for (const auto& f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
  }
  std::string Write(const char* name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    // A failed open is not recorded; the later fget_va then returns null and its ASSERT reports
    // the case.
    if (f == nullptr) return path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    files_.push_back(path);
    return path;
  }
  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(FgetVaTest, LinesBecomeStrings) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> want;
  };
  // Blank lines, a leading newline and the final \x1a byte produce no strings, while blanks inside
  // a line stay part of it.
  const Case kCases[] = {
      {"lines.lst", "one\ntwo\n\nthree\n\x1a", {"one", "two", "three"}},
      {"dos.lst", "one\r\ntwo\r\n\r\nthree\r\n\x1a", {"one", "two", "three"}},
      {"leading.lst", "\nfirst\nsecond", {"first", "second"}},
      {"blanks.lst", "-l -s\n  pad  \n", {"-l -s", "  pad  "}},
      {"eof.lst", "\x1a", {}},
      {"empty.lst", "", {}},
  };
  for (const auto& c : kCases) {
    std::string path = Write(c.name, c.bytes);
    char** vec = util::fget_va(path.c_str(), util::kLineDelims);
    ASSERT_NE(vec, nullptr) << c.name;
    EXPECT_EQ(Strings(vec), c.want) << c.name;
    util::free_va(vec);  // releases the text too, also with no strings (LeakSanitizer)
  }
}

TEST_F(FgetVaTest, BackslashPathIsAccepted) {
  std::string path = Write("bs.lst", "a\nb\n");
  std::string dos = path;
  // Only the last '/' is swapped, e.g. ".../vemo_argv_ab12/bs.lst" becomes
  // ".../vemo_argv_ab12\bs.lst".
  dos[dos.rfind('/')] = '\\';
  char** vec = util::fget_va(dos.c_str(), util::kLineDelims);
  ASSERT_NE(vec, nullptr);
  EXPECT_EQ(Strings(vec), (std::vector<std::string>{"a", "b"}));
  util::free_va(vec);
}

TEST_F(FgetVaTest, LargeFileIsReadWhole) {
  // Beyond what a 16-bit count could size.
  constexpr int kLines = 20000;
  std::string bytes;
  for (int i = 0; i < kLines; ++i) bytes += "line" + std::to_string(i) + "\r\n";
  ASSERT_GT(bytes.size(), 65535u);
  std::string path = Write("big.lst", bytes);
  char** vec = util::fget_va(path.c_str(), util::kLineDelims);
  ASSERT_NE(vec, nullptr);
  ASSERT_EQ(util::depth_va(vec), kLines);
  EXPECT_STREQ(vec[0], "line0");
  EXPECT_STREQ(vec[kLines - 1], "line19999");
  util::free_va(vec);
}

TEST_F(FgetVaTest, MissingFileOrDirectoryGivesNull) {
  EXPECT_EQ(util::fget_va((dir_ + "/absent.lst").c_str(), util::kLineDelims), nullptr);
  // A directory opens as no file either.
  EXPECT_EQ(util::fget_va(dir_.c_str(), util::kLineDelims), nullptr);
}

// Must return without touching memory.
TEST(FreeVaTest, NullDoesNothing) { util::free_va(nullptr); }

}  // namespace
