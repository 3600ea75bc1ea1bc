// New files that appear only when complete: written under a temporary name
// beside the target, given the target's name without ever replacing a file
// that took the name meanwhile, removed when they are not to be kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "host/host.h"
#include "run_vemo.h"

namespace {

// Writes text to a new temporary file beside target; returns its path.
std::string WriteBeside(const std::string& target, const std::string& text) {
  std::string temp;
  std::FILE* f = host::CreateTempBeside(target.c_str(), &temp);
  EXPECT_NE(f, nullptr);
  if (!f) return "";
  std::fputs(text.c_str(), f);
  EXPECT_EQ(host::CloseNew(f), 0);
  return temp;
}

TEST(NewFiles, CompleteFileTakesAFreeName) {
  const std::string dir = kit::ScratchDir();
  const std::string temp = WriteBeside(dir + "/out.bin", "bytes");
  EXPECT_EQ(temp.substr(0, dir.size() + 5), dir + "/vemo");
  EXPECT_EQ(host::PublishNew(temp.c_str(), (dir + "/out.bin").c_str()), host::Publish::kDone);
  EXPECT_EQ(kit::ListDir(dir), std::vector<std::string>{"out.bin"});
  EXPECT_EQ(kit::ReadText(dir + "/out.bin"), "bytes");
}

// A file, or a link (dangling too), that took the name while the new file was
// written stays as it is; the new file can still be kept or removed.
TEST(NewFiles, NameTakenMeanwhileIsNeverReplaced) {
  const std::string dir = kit::ScratchDir();
  const std::string target = dir + "/out.bin";
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "file");
    const std::string temp = WriteBeside(target, "new");
    if (dangling) {
      ASSERT_EQ(symlink("nowhere/x", target.c_str()), 0);
    } else {
      kit::WriteText(target, "theirs");
    }
    EXPECT_TRUE(host::NameTaken(target.c_str()));
    EXPECT_EQ(host::PublishNew(temp.c_str(), target.c_str()), host::Publish::kTaken);
    EXPECT_EQ(kit::ReadText(temp), "new");
    host::DiscardNew(temp.c_str());
    EXPECT_EQ(kit::ListDir(dir), std::vector<std::string>{"out.bin"});
    struct stat st;
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), dangling);
    if (!dangling) {
      EXPECT_EQ(kit::ReadText(target), "theirs");
    }
    unlink(target.c_str());
  }
}

// The unique file is written through the stream that created it, and both
// kinds of new file get the mode an ordinary new file gets.
TEST(NewFiles, UniqueFileIsWrittenThroughItsOwnStream) {
  const std::string dir = kit::ScratchDir();
  std::string templ = dir + "/vemoXXXXXX";
  std::FILE* f = host::CreateUniqueFile(templ.data());
  ASSERT_NE(f, nullptr);
  EXPECT_NE(templ.substr(templ.size() - 6), "XXXXXX");
  std::fputs("mine", f);
  ASSERT_EQ(host::CloseNew(f), 0);
  host::KeepPending();
  EXPECT_EQ(kit::ReadText(templ), "mine");
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(templ.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// What a command that ends early leaves pending is closed and removed.
TEST(NewFiles, PendingFileIsDiscarded) {
  const std::string dir = kit::ScratchDir();
  std::string temp;
  std::FILE* f = host::CreateTempBeside((dir + "/t.trd").c_str(), &temp);
  ASSERT_NE(f, nullptr);
  std::fputs("half", f);
  host::DiscardPending();
  EXPECT_TRUE(kit::ListDir(dir).empty());
}

}  // namespace
