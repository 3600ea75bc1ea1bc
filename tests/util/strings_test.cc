/*
 * Tests the string and path helpers of util: slicing with strslc, bounded copying with stpncpy,
 * the searches strchrc, strlchr and strpos, strtodir and strtrm, path splitting with basename,
 * dirname and LastSeparator over both slash kinds and a drive colon, and _chdir. Caller buffers
 * are filled with '#' before a call, so any byte written past the expected terminator shows up.
 * Heap results from strslc and dirname are held in HeapStr and released with std::free. ChdirTest
 * changes the working directory of the whole process and restores it in TearDown.
 */
#include "util/strings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Large enough for every case string plus its terminator.
constexpr std::size_t kBufSize = 64;
using Buf = std::array<char, kBufSize>;

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using HeapStr = std::unique_ptr<char, FreeDeleter>;

// ---- strslc -----------------------------------------------------------------

struct SliceCase {
  const char* src;
  int beg;
  int last;
  const char* want;
};

// Both bounds are inclusive, e.g. 2..4 of "abcdef" takes the indexes 2, 3 and 4, giving "cde";
// 0..5 takes the whole string.
constexpr SliceCase kSlices[] = {
    {"abcdef", 2, 4, "cde"},
    {"abcdef", -5, 1, "ab"},   // negative start counts as 0
    {"abcdef", 0, 0, "a"},
    {"abcdef", 0, 5, "abcdef"},
    {"abcdef", 3, -1, ""},     // negative last
    {"abcdef", 0, -7, ""},
    {"", 0, 3, ""},            // empty source
    {"abcdef", 4, 2, ""},      // start beyond last
};

TEST(StrSlcTest, NewBufferHoldsSliceZeroFilled) {
  for (const auto& c : kSlices) {
    // A null buffer makes strslc return a newly allocated one.
    HeapStr got(util::strslc(nullptr, c.src, c.beg, c.last));
    ASSERT_NE(got, nullptr) << c.src << " " << c.beg << ".." << c.last;
    EXPECT_STREQ(got.get(), c.want) << c.src << " " << c.beg << ".." << c.last;
  }
}

TEST(StrSlcTest, CallerBufferIsReturnedAndTerminated) {
  for (const auto& c : kSlices) {
    Buf buf;
    buf.fill('#');
    char* got = util::strslc(buf.data(), c.src, c.beg, c.last);
    EXPECT_EQ(got, buf.data());
    EXPECT_STREQ(buf.data(), c.want) << c.src << " " << c.beg << ".." << c.last;
    // The slice and its terminator are the only bytes written, e.g. for "cde" buf[4] must still be
    // '#'.
    EXPECT_EQ(buf[std::strlen(c.want) + 1], '#') << "wrote past the terminator";
  }
}

TEST(StrSlcTest, SliceOntoItselfMovesToFront) {
  Buf buf{"abcdef"};
  // Source and destination overlap: "cd" from indexes 2..3 is moved to the start of the same
  // buffer.
  EXPECT_EQ(util::strslc(buf.data(), buf.data(), 2, 3), buf.data());
  EXPECT_STREQ(buf.data(), "cd");
}

// ---- stpncpy ----------------------------------------------------------------

TEST(StpncpyTest, FitsOrIsCutAtMaxlen) {
  // A maxlen of 9 leaves room for 8 characters and a terminator, so a 9-character source no longer
  // fits, is cut to 8 characters and yields nullptr.
  constexpr unsigned kDest = 9;
  struct Case {
    const char* src;
    bool fits;
    const char* want;
  };
  constexpr Case kCases[] = {
      {"12345678", true, "12345678"},
      {"123456789", false, "12345678"},
      {"1234567890ABC", false, "12345678"},
      {"", true, ""},
  };
  for (const auto& c : kCases) {
    Buf buf;
    buf.fill('#');
    char* got = util::stpncpy(buf.data(), c.src, kDest);
    EXPECT_EQ(got, c.fits ? buf.data() : nullptr) << c.src;
    EXPECT_STREQ(buf.data(), c.want) << c.src;
    EXPECT_EQ(buf[kDest], '#') << "wrote at or beyond maxlen for " << c.src;
  }
}

TEST(StpncpyTest, MaxlenOneTakesOnlyEmpty) {
  Buf buf;
  buf.fill('#');
  // Maxlen 1 has room for the terminator only, so the empty string is the only source that fits.
  EXPECT_EQ(util::stpncpy(buf.data(), "", 1), buf.data());
  EXPECT_EQ(util::stpncpy(buf.data(), "x", 1), nullptr);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], '#');
}

// ---- strchrc, strlchr, strpos ---------------------------------------------

TEST(StrChrcTest, CountsEveryMatchOfTheSet) {
  EXPECT_EQ(util::strchrc("a,b,c", ","), 2);
  // Each character of the set is counted on its own.
  EXPECT_EQ(util::strchrc("a,b", ",,"), 2);  // a doubled set character counts twice
  EXPECT_EQ(util::strchrc("ls -l  a", " "), 3);
  // One match each for \r, \n and \x1a.
  EXPECT_EQ(util::strchrc("a\r\nb\x1a", "\r\n\x1a"), 3);
  EXPECT_EQ(util::strchrc("", ","), 0);
  EXPECT_EQ(util::strchrc("a,b", ""), 0);
}

TEST(StrLchrTest, FindsLastOccurrence) {
  EXPECT_EQ(util::strlchr("a\\b\\c", '\\'), 3);
  EXPECT_EQ(util::strlchr("abca", 'a'), 3);
  EXPECT_EQ(util::strlchr("abc", 'a'), 0);
  EXPECT_EQ(util::strlchr("abc", 'x'), -1);
  EXPECT_EQ(util::strlchr("", 'x'), -1);
  // The terminator is never reported as a match.
  EXPECT_EQ(util::strlchr("abc", '\0'), -1);
}

TEST(StrPosTest, SearchesFromIndex) {
  struct Case {
    const char* sub;
    const char* str;
    int indx;
    int want;
  };
  // Each case expects the index of the first match at or after indx, or -1; from 3 in "xxabab" the
  // match at 2 is skipped and 4 is found.
  constexpr Case kCases[] = {
      {"ab", "xxabab", 3, 4},
      {"ab", "xxabab", 0, 2},
      {"ab", "xxabab", 2, 2},
      {"ab", "ab", 2, -1},   // start at the end
      {"ab", "ab", 9, -1},
      {"", "abc", 0, -1},    // empty text is never found
      {"ab", "xxab", -3, 2}, // negative index searches from 0
      {"AB", "xxab", 0, -1}, // case matters
      {"abc", "xab", 0, -1}, // partial match at the end
      {"b", "abc", 1, 1},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(util::strpos(c.sub, c.str, c.indx), c.want)
        << "'" << c.sub << "' in '" << c.str << "' from " << c.indx;
}

// ---- strtodir, strtrm -------------------------------------------------------

TEST(StrToDirTest, AppendsSlashUnlessEndingInSeparator) {
  struct Case {
    const char* dirty;
    const char* want;
  };
  // A '/' is appended unless the last character is '/' or '\\'; a trailing drive colon ("A:") does
  // not count as a separator.
  constexpr Case kCases[] = {
      {"out", "out/"},
      {"out/", "out/"},
      {"out\\", "out\\"},
      {"D:\\TMP", "D:\\TMP/"},
      {"D:\\TMP\\", "D:\\TMP\\"},
      {"A:", "A:/"},
      {"/", "/"},
  };
  for (const auto& c : kCases) {
    Buf buf;
    EXPECT_EQ(util::strtodir(buf.data(), c.dirty), buf.data());
    EXPECT_STREQ(buf.data(), c.want) << c.dirty;
  }
}

TEST(StrTrmTest, TrimsBlanksOnly) {
  struct Case {
    const char* in;
    const char* want;
  };
  // Only spaces are removed, from both ends; " \tls " loses its outer spaces and keeps the tab.
  constexpr Case kCases[] = {
      {"  ls -l  ", "ls -l"},
      {"   ", ""},
      {"", ""},
      {"x", "x"},
      {" x", "x"},
      {"x ", "x"},
      {"\tls\t", "\tls\t"},  // tabs stay
      {" \tls ", "\tls"},
  };
  for (const auto& c : kCases) {
    Buf buf{};
    std::strcpy(buf.data(), c.in);
    EXPECT_EQ(util::strtrm(buf.data()), buf.data());
    EXPECT_STREQ(buf.data(), c.want) << "'" << c.in << "'";
  }
}

// ---- basename, dirname, LastSeparator ------------------------------------

struct PathCase {
  const char* path;
  const char* base;
  const char* dir;
};

// The base is what follows the last slash of either kind, or the drive colon when there is no
// slash; dir is everything up to and including that character.
constexpr PathCase kPaths[] = {
    {"A:\\DIR\\FILE.TXT", "FILE.TXT", "A:\\DIR\\"},
    {"a/dir/file.txt", "file.txt", "a/dir/"},
    {"a\\dir/file.txt", "file.txt", "a\\dir/"},
    {"a/dir\\file.txt", "file.txt", "a/dir\\"},
    {"B:NAME", "NAME", "B:"},
    {"NAME", "NAME", ""},
    {"DIR\\", "", "DIR\\"},
    {"dir/", "", "dir/"},
    {"/abs", "abs", "/"},
    {"C:/x:y", "x:y", "C:/"},  // a separator wins over a later colon
    {"", "", ""},
};

TEST(PathTest, BasenamePointsIntoPath) {
  for (const auto& c : kPaths) {
    const char* got = util::basename(c.path);
    EXPECT_STREQ(got, c.base) << c.path;
    // The address check proves basename returns a pointer into path itself rather than a copy.
    EXPECT_EQ(got, c.path + std::strlen(c.path) - std::strlen(c.base)) << c.path;
  }
}

TEST(PathTest, DirnameIsNewString) {
  for (const auto& c : kPaths) {
    HeapStr got(util::dirname(c.path));
    ASSERT_NE(got, nullptr) << c.path;
    EXPECT_STREQ(got.get(), c.dir) << c.path;
    // Even a dir equal to the whole path, as for "DIR\\", comes back in a separate buffer.
    EXPECT_NE(got.get(), c.path);
  }
}

TEST(PathTest, LastSeparatorTakesEitherSlash) {
  // Either slash kind counts, and a colon does not; -1 means there is none.
  EXPECT_EQ(util::LastSeparator("a\\b/c"), 3);
  EXPECT_EQ(util::LastSeparator("a/b\\c"), 3);
  EXPECT_EQ(util::LastSeparator("A:NAME"), -1);
  EXPECT_EQ(util::LastSeparator(""), -1);
}

// ---- _chdir -------------------------------------------------------------------

class ChdirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved so that TearDown can return here, since later tests share the process's working
    // directory.
    ASSERT_NE(getcwd(home_.data(), home_.size()), nullptr);
    std::string templ = ::testing::TempDir() + "vemo_chdir_XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    tmp_ = templ;
    ASSERT_EQ(mkdir((tmp_ + "/sub").c_str(), 0755), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(home_.data()), 0);
    rmdir((tmp_ + "/sub").c_str());
    rmdir(tmp_.c_str());
  }
  static std::string Cwd() {
    std::array<char, 4096> buf{};
    return getcwd(buf.data(), buf.size()) ? buf.data() : "";
  }
  std::array<char, 4096> home_{};
  std::string tmp_;
};

TEST_F(ChdirTest, ChangesDirectoryWithEitherSeparator) {
  ASSERT_EQ(util::_chdir(tmp_.c_str()), 0);
  // Later checks compare against the path getcwd reports after entering tmp_, not against tmp_ as
  // spelled.
  std::string real = Cwd();
  EXPECT_EQ(util::_chdir("sub"), 0);
  EXPECT_EQ(Cwd(), real + "/sub");
  EXPECT_EQ(util::_chdir(".."), 0);
  EXPECT_EQ(util::_chdir(".\\sub"), 0);  // backslash is a separator too
  EXPECT_EQ(Cwd(), real + "/sub");
}

TEST_F(ChdirTest, FailureGivesMinusOneAndStays) {
  ASSERT_EQ(util::_chdir(tmp_.c_str()), 0);
  std::string before = Cwd();
  EXPECT_EQ(util::_chdir("no_such_dir"), -1);
  EXPECT_EQ(util::_chdir("b:\\no_such_dir"), -1);  // drive prefix switches nothing
  // Neither failed call may leave the process in another directory.
  EXPECT_EQ(Cwd(), before);
}

}  // namespace
