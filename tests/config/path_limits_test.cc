// End-to-end tests of the paths a user names and the tool keeps: the dump
// name (-F, 63 characters), an init file (-I) and a list file (@, 255
// characters each). A path that does not fit is refused whole and names
// itself; it is never cut to the name of another file, even one that exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"

namespace {

constexpr std::size_t kDumpLimit = 63;
constexpr std::size_t kReadLimit = 255;
constexpr std::size_t kDirPart = 128;  // long paths: a directory of this many characters, then the file
constexpr int kFatalStatus = 5;
constexpr char kExit0[] = "(INFO ) ExecShell: Exiting shell; 0 (fatal) error(s) encountered\n";
constexpr char kExit1[] = "(INFO ) ExecShell: Exiting shell; 1 (fatal) error(s) encountered\n";

std::string Refused(const std::string& level, const std::string& who, const std::string& path, std::size_t limit) {
  return "(" + level + ") " + who + ": Path '" + path + "' does not fit in " + std::to_string(limit) +
         " characters; refused\n";
}

class PathLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kit::ScratchDir();
    kit::Disk named = kit::NewDisk();
    kit::AddCode(named, "named", 32768, kit::Pattern(100, 1));
    named_ = kit::RawDump(named);
    kit::Disk other = kit::NewDisk();
    kit::AddCode(other, "other", 32768, kit::Pattern(100, 2));
    other_ = kit::RawDump(other);
    kit::WriteFile(dir_ + "/disk.trd", named_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A relative path of exactly n characters (n > kDirPart + 1): a directory,
  // then a file of the letter c, made with the given content.
  std::string LongPath(std::size_t n, char c, const kit::Bytes& content) {
    const std::string sub(kDirPart, 'd');
    std::filesystem::create_directories(dir_ + "/" + sub);
    const std::string path = sub + "/" + std::string(n - kDirPart - 1, c);
    kit::WriteFile(dir_ + "/" + path, content);
    return path;
  }
  static kit::Bytes Text(const std::string& s) { return kit::Bytes(s.begin(), s.end()); }

  kit::Run Vemo(const std::vector<std::string>& args, const std::string& input = "",
                const std::map<std::string, std::string>& env = {}) {
    kit::RunOptions opt;
    opt.cwd = dir_;
    opt.input = input;
    opt.env = env;
    return kit::RunVemo(args, opt);
  }

  std::string dir_;
  kit::Bytes named_, other_;
};

// A dump name of 64 characters whose first 63 name another dump: every command
// that needs the dump ends (status 5) before anything is opened; 63 fit.
TEST_F(PathLimits, DumpNameTooLongIsRefusedByEveryDiskCommand) {
  const std::string fits(kDumpLimit, 'n');
  const std::string tooLong = std::string(kDumpLimit, 'c') + "x";
  kit::WriteFile(dir_ + "/" + fits, named_);
  kit::WriteFile(dir_ + "/" + tooLong, named_);
  kit::WriteFile(dir_ + "/" + tooLong.substr(0, kDumpLimit), other_);  // what a cut name would open
  const std::vector<std::vector<std::string>> kCommands = {{"ls"}, {"df"}, {"di"}, {"od"}, {"cp", "*", "."}};
  for (const auto& command : kCommands) {
    std::vector<std::string> args = {command[0], "-M0", "-F" + tooLong};
    args.insert(args.end(), command.begin() + 1, command.end());
    kit::Run r = Vemo(args);
    EXPECT_EQ(r.out, "") << command[0];
    EXPECT_EQ(r.err, Refused("FATAL", "MountDisk", tooLong, kDumpLimit)) << command[0];
    EXPECT_EQ(r.status, kFatalStatus) << command[0];
  }
  EXPECT_EQ(kit::ListDir(dir_).size(), 4u);  // the four dumps: cp wrote nothing
  kit::Run ok = Vemo({"ls", "-M0", "-F" + fits});
  EXPECT_EQ(ok.out, "named\n");
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.status, 0);
}

// A long -F in the init file stops only the commands that open the dump: dc
// and -v go on (the settings dump shows the name whole, as given: it once
// showed the first 63 characters, a name the dump was never going to open).
TEST_F(PathLimits, LongDumpNameInInitFileStopsOnlyDiskCommands) {
  const std::string tooLong(70, 'f');
  kit::WriteText(dir_ + "/vemo.ini", "-M0\r\n-F" + tooLong + "\r\n");
  const std::map<std::string, std::string> env = {{"VEMO", dir_}};
  kit::Run dc = Vemo({"dc"}, "2 3 +\nq\n", env);
  EXPECT_EQ(dc.out, "5\n");
  EXPECT_EQ(dc.err, "");
  EXPECT_EQ(dc.status, 0);
  kit::Run v = Vemo({"dc", "-v"}, "", env);
  EXPECT_NE(v.err.find("O_BetaDump [64]     = " + tooLong + "\n"), std::string::npos);
  kit::Run ls = Vemo({"ls"}, "", env);
  EXPECT_EQ(ls.out, "");
  EXPECT_EQ(ls.err, Refused("FATAL", "MountDisk", tooLong, kDumpLimit));
  EXPECT_EQ(ls.status, kFatalStatus);
  // A later -F that fits takes the long one's place.
  kit::Run fixed = Vemo({"ls", "-Fdisk.trd"}, "", env);
  EXPECT_EQ(fixed.out, "named\n");
  EXPECT_EQ(fixed.status, 0);
}

// An SCL archive without files: signature, file count, byte sum.
kit::Bytes EmptyScl() {
  const std::string sig = "SINCLAIR";
  kit::Bytes b(sig.begin(), sig.end());
  b.push_back(0);
  unsigned sum = 0;
  for (uint8_t v : b) sum += v;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(sum >> (8 * i)));
  return b;
}

// In the shell the refusal abandons the line; mount reports the name whole
// and does not look into the file its first 63 characters name (an archive).
TEST_F(PathLimits, LongDumpNameInTheShell) {
  const std::string tooLong(64, 's');
  kit::WriteFile(dir_ + "/" + tooLong.substr(0, kDumpLimit), EmptyScl());
  kit::Run r = Vemo({"sh", "-M0"}, "ls -F" + tooLong + "\nmount\nls -Fdisk.trd\nmount -F" + tooLong +
                                       "\nmount\nexit\n");
  EXPECT_EQ(r.out, "$ $ BetaDisk '" + tooLong + "' mounted, interleave 1:1, raw dump\n$ named\n$ $ BetaDisk '" +
                       tooLong + "' mounted, interleave 1:1, raw dump\n$ ");
  EXPECT_EQ(r.err, Refused("FATAL", "MountDisk", tooLong, kDumpLimit) + kExit1);
  EXPECT_EQ(r.status, 0);
}

// -I and @: 255 characters are read; 256 are refused at the level of a file
// that cannot be read (init file: ERROR and the command goes on; list file:
// FATAL), even when the file exists.
TEST_F(PathLimits, InitAndListFilePaths) {
  const std::string iniFits = LongPath(kReadLimit, 'i', Text("-M0\n-Fdisk.trd\n"));
  const std::string iniLong = LongPath(kReadLimit + 1, 'i', Text("-M0\n-Fdisk.trd\n"));
  const std::string listFits = LongPath(kReadLimit, 'l', Text("named\n"));
  const std::string listLong = LongPath(kReadLimit + 1, 'l', Text("named\n"));

  kit::Run r = Vemo({"ls", "-I" + iniFits});
  EXPECT_EQ(r.out, "named\n");
  EXPECT_EQ(r.err, "");
  r = Vemo({"ls", "-M0", "-Fdisk.trd", "-I" + iniLong});
  EXPECT_EQ(r.out, "named\n");
  EXPECT_EQ(r.err, Refused("ERROR", "GetIniOptions", iniLong, kReadLimit));
  EXPECT_EQ(r.status, 0);
  r = Vemo({"ls", "-I" + iniLong});  // its -F never came
  EXPECT_EQ(r.err, Refused("ERROR", "GetIniOptions", iniLong, kReadLimit) +
                       "(FATAL) MountDisk: Unable to mount file ''\n");
  EXPECT_EQ(r.status, kFatalStatus);

  r = Vemo({"ls", "-M0", "-Fdisk.trd", "@" + listFits});
  EXPECT_EQ(r.out, "named\n");
  EXPECT_EQ(r.err, "");
  r = Vemo({"ls", "-M0", "-Fdisk.trd", "@" + listLong});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Refused("FATAL", "GetListFile", listLong, kReadLimit));
  EXPECT_EQ(r.status, kFatalStatus);
  r = Vemo({"dc", "@" + listLong}, "1\nq\n");  // read even for a command that ignores it
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, kFatalStatus);
}

// A typed line holds at most 255 characters, so there a long path comes from
// an init file: refused, and the line goes on with the init file's other options.
TEST_F(PathLimits, LongInitPathNamedByAnInitFileInTheShell) {
  const std::string iniLong = LongPath(kReadLimit + 1, 'i', Text("-Fnone\n"));
  kit::WriteText(dir_ + "/nest", "-I" + iniLong + "\r\n-M0\r\n-Fdisk.trd\r\n");
  kit::Run r = Vemo({"sh"}, "ls -Inest\nexit\n");
  EXPECT_EQ(r.out, "$ named\n$ ");
  EXPECT_EQ(r.err, Refused("ERROR", "GetIniOptions", iniLong, kReadLimit) + kExit0);
  EXPECT_EQ(r.status, 0);
}

}  // namespace
