// cp never replaces a host file, never writes through a link to another
// place, and never lets a failed write pass unreported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "hardening_helpers.h"
#include "run_vemo.h"

namespace {

using harden::Bytes;

constexpr int kDigits = 10;
constexpr int kRepeats = kDigits + 2;  // the wanted name, ten digit names, a temporary one
constexpr int kBigFile = 20480;        // more than the 16384-byte output buffer
constexpr int kMidFile = 3000;         // fits the output buffer, not the size limit
constexpr int kLimitBlocks = 4;        // sh's ulimit -f counts 512-byte blocks
constexpr std::size_t kLimitBytes = kLimitBlocks * 512;

const std::regex kTempName("vemo[A-Za-z0-9]{6}");

std::string RunLineMsg() { return "(INFO ) RunLine: Program 'prog' runs from line 10\n"; }

// A disk with the BASIC program prog (300 bytes, autostart line 10).
void PutProgDisk(const std::string& dir) {
  kit::Disk d = kit::NewDisk(0x16, "KEEP");
  kit::AddBasic(d, "prog", kit::Pattern(300, 1), 300, 10);
  kit::WriteFile(dir + "/" + harden::kDump, harden::Raw(d, 2));
}

std::string Sentinel(const std::string& name) { return "do not replace " + name + "\n"; }

struct Method {
  int method;
  std::string wanted;   // the host name cp wants
  std::string patched;  // the first name tried with a digit in it ('#' marks the digit)
  bool warnsOnTemp;     // message 26 when every digit name is taken
};

const std::vector<Method> kMethods = {
    {0, "prog.bas", "prog.ba#", false},   {1, "prog.bas", "prog.ba#", false},
    {2, "prog", "pro#", true},            {3, "prog____.__b", "#rog____.__b", true},
    {4, "prog.tap", "#rog.tap", true},
};

std::string WithDigit(std::string name, int digit) {
  name[name.find('#')] = static_cast<char>('0' + digit);
  return name;
}

kit::Run Copy(const std::string& dir, int method) {
  return harden::Vemo(dir, {"cp", "-M0", "-C" + std::to_string(method), "-Fdisk.trd", "out"});
}

// Every name cp could want is taken in turn: the existing files stay as they
// were, the new one goes to the next free name.
TEST(NoDataLost, CollisionNamingNeverReplacesAFile) {
  for (const Method& m : kMethods) {
    SCOPED_TRACE("method " + std::to_string(m.method));
    // What cp writes when nothing is in the way.
    const std::string fresh = kit::ScratchDir();
    PutProgDisk(fresh);
    harden::MakeDir(fresh, "out");
    ASSERT_EQ(Copy(fresh, m.method).status, 0);
    const Bytes expected = kit::ReadBytes(fresh + "/out/" + m.wanted);

    const std::string dir = kit::ScratchDir();
    PutProgDisk(dir);
    const std::string out = harden::MakeDir(dir, "out");
    kit::WriteText(out + "/" + m.wanted, Sentinel(m.wanted));
    kit::Run r = Copy(dir, m.method);
    EXPECT_EQ(r.err, RunLineMsg() + harden::Copied("prog", "out/" + WithDigit(m.patched, 0)));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(kit::ReadText(out + "/" + m.wanted), Sentinel(m.wanted));

    // All ten digit names taken as well: a temporary name, never a replacement.
    for (int digit = 0; digit < kDigits; ++digit)
      kit::WriteText(out + "/" + WithDigit(m.patched, digit), Sentinel(WithDigit(m.patched, digit)));
    const auto before = harden::Snapshot(out);
    r = Copy(dir, m.method);
    const std::string masked = std::regex_replace(r.err, kTempName, "vemoXXXXXX");
    // The name is made before the data are written.
    EXPECT_EQ(masked, (m.warnsOnTemp ? "(WARN ) PatchName: Rename file 'vemoXXXXXX' to '" + m.wanted + "'\n" : "") +
                          RunLineMsg() + harden::Copied("prog", "out/vemoXXXXXX"));
    EXPECT_EQ(r.status, 0);
    auto after = harden::Snapshot(out);
    std::vector<std::string> added;
    for (const auto& [name, content] : after) {
      if (before.count(name) == 0) added.push_back(name);
      else EXPECT_EQ(content, before.at(name)) << name;
    }
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(std::regex_match(added[0], kTempName)) << added[0];
    EXPECT_EQ(kit::ReadBytes(out + "/" + added[0]), expected);
  }
}

// A conversion method beyond 0 to 4 (here -C- , which stores -3) has no
// collision naming: the existing file is left alone and the file is skipped.
TEST(NoDataLost, MethodWithoutCollisionNamingSkipsInsteadOfReplacing) {
  const std::string dir = kit::ScratchDir();
  PutProgDisk(dir);
  const std::string out = harden::MakeDir(dir, "out");
  kit::WriteText(out + "/prog", Sentinel("prog"));
  const kit::Run r = harden::Vemo(dir, {"cp", "-M0", "-C-", "-Fdisk.trd", "out"});
  EXPECT_EQ(r.err, harden::CannotOpen("out/prog") + harden::Skipped("prog"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(harden::ListDir(out), std::vector<std::string>{"prog"});
  EXPECT_EQ(kit::ReadText(out + "/prog"), Sentinel("prog"));
}

// The way users meet it: the same cp run again and again into one directory.
TEST(NoDataLost, RepeatedCopiesKeepEveryEarlierFile) {
  const std::string dir = kit::ScratchDir();
  PutProgDisk(dir);
  const std::string out = harden::MakeDir(dir, "out");
  std::map<std::string, std::string> kept;
  for (int run = 0; run < kRepeats; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(Copy(dir, 4).status, 0);
    const auto now = harden::Snapshot(out);
    for (const auto& [name, content] : kept) EXPECT_EQ(now.count(name) ? now.at(name) : "(gone)", content) << name;
    EXPECT_EQ(now.size(), static_cast<std::size_t>(run + 1));
    kept = now;
  }
}

// A link standing at the name is never written through.
TEST(NoDataLost, LinkAtTheNameIsNeverFollowed) {
  struct Case {
    const char* name;
    bool victimExists;
    std::string err;
    std::vector<std::string> out;
  };
  const std::vector<Case> cases = {
      // Dangling: the name is taken like any other, and the next digit name is
      // used (it once counted as free and the file was skipped with an error).
      {"dangling link", false, RunLineMsg() + harden::Copied("prog", "out/prog.ba0"), {"prog.ba0", "prog.bas"}},
      {"link to a file outside", true, RunLineMsg() + harden::Copied("prog", "out/prog.ba0"),
       {"prog.ba0", "prog.bas"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = kit::ScratchDir();
    PutProgDisk(dir);
    const std::string out = harden::MakeDir(dir, "out");
    if (c.victimExists) kit::WriteText(dir + "/victim", Sentinel("victim"));
    ASSERT_EQ(symlink("../victim", (out + "/prog.bas").c_str()), 0);
    const auto before = harden::Snapshot(dir, "out");
    kit::Run r = Copy(dir, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(harden::Snapshot(dir, "out"), before);
    EXPECT_EQ(harden::ListDir(out), c.out);
  }
}

// ---- Failed writes ----------------------------------------------------------

// vemo with a file size limit and SIGXFSZ ignored, so that a write beyond the
// limit fails with EFBIG instead of killing the process.
kit::Run CopyLimited(const std::string& dir, const std::vector<std::string>& extra) {
  kit::RunOptions opt;
  opt.cwd = dir;
  opt.binary = "/bin/sh";
  std::vector<std::string> args = {"-c", "trap '' XFSZ; ulimit -f " + std::to_string(kLimitBlocks) +
                                             "; exec \"$0\" \"$@\"",
                                   kit::BinaryPath(), "cp", "-M0", "-C0", "-Fdisk.trd"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("out");
  return kit::RunVemo(args, opt);
}

// big (20480 bytes, first), mid (3000 bytes) and prog (300 bytes).
void PutLimitDisk(const std::string& dir, const Bytes& big, const Bytes& mid) {
  kit::Disk d = kit::NewDisk(0x16, "LIMIT");
  kit::AddCode(d, "big", 0x8000, big);
  kit::AddCode(d, "mid", 0x8000, mid);
  kit::AddBasic(d, "prog", kit::Pattern(300, 1), 300, 10);
  kit::WriteFile(dir + "/" + harden::kDump, harden::Raw(d));
}

const std::string kWriteBig = "(ERROR) WriteBlock: Unknown error writing data to file 'out/big.cod'\n";
const std::string kCloseBig = "(ERROR) CopyFile: Error closing file 'out/big.cod'\n";
const std::string kWriteMid = "(ERROR) WriteBlock: Unknown error writing data to file 'out/mid.cod'\n";

std::string NotComplete(const std::string& name, const std::string& host) {
  return "(ERROR) MakeCopy: BetaDisk file '" + name + "' not copied completely to '" + host + "'\n";
}

// A write that fails, in the block writer or when the output buffer is
// flushed at the end of the file, is reported as a failed write; the file is
// reported as not copied completely (never as copied), the copy goes on with
// the next file, and no partial host file is left (it once kept what reached
// it, and a later copy then had to take another name).
TEST(NoDataLost, FailedWriteIsReportedAndTheNextFileFollows) {
  const std::string dir = kit::ScratchDir();
  const Bytes big = kit::Pattern(kBigFile, 2);
  const Bytes mid = kit::Pattern(kMidFile, 3);
  PutLimitDisk(dir, big, mid);
  harden::MakeDir(dir, "out");
  kit::Run r = CopyLimited(dir, {});
  // The block writer may see the failure in more than one write of the file,
  // and the close may fail again on what is left in the buffer.
  ASSERT_EQ(r.err.rfind(kWriteBig, 0), 0u) << r.err;
  std::string rest = r.err;
  while (rest.rfind(kWriteBig, 0) == 0) rest.erase(0, kWriteBig.size());
  if (rest.rfind(kCloseBig, 0) == 0) rest.erase(0, kCloseBig.size());
  EXPECT_EQ(rest, NotComplete("big", "out/big.cod") + kWriteMid + NotComplete("mid", "out/mid.cod") +
                      RunLineMsg() + harden::Copied("prog", "out/prog.bas"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(harden::ListDir(dir + "/out"), std::vector<std::string>{"prog.bas"});
  EXPECT_EQ(kit::ReadBytes(dir + "/out/prog.bas"), kit::Pattern(300, 1));
}

// At debug level 4 the first such ERROR ends the command with status 4, and
// the file being written is removed (it once stayed with what reached it).
TEST(NoDataLost, FailedWriteEndsTheCommandAtDebugLevel4) {
  struct Case {
    const char* list;
    std::string err;
    const char* file;
  };
  const std::vector<Case> cases = {
      {"big", kWriteBig, "big.cod"},
      {"mid", kWriteMid, "mid.cod"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const std::string dir = kit::ScratchDir();
    const Bytes big = kit::Pattern(kBigFile, 2);
    const Bytes mid = kit::Pattern(kMidFile, 3);
    PutLimitDisk(dir, big, mid);
    harden::MakeDir(dir, "out");
    kit::Run r = CopyLimited(dir, {"-D4", c.list});
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, harden::kStatusError);
    EXPECT_TRUE(harden::ListDir(dir + "/out").empty());
  }
}

}  // namespace
