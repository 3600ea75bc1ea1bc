// Where settings come from at start-up (vemo.ini, $VEMO, $VEMOINIT, the
// command line, -I), list files and the target directory of cp.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <dirent.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "spine_helpers.h"

namespace {

using Args = std::vector<std::string>;
using Env = std::map<std::string, std::string>;

constexpr int kLineBufCapacity = 255;  // characters, terminator excluded
constexpr int kTgtDirCapacity = 63;
constexpr const char* kIniName = "vemo.ini";

void MakeDir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

std::vector<std::string> DirNames(const std::string& path) {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// A scratch directory holding a copy of the binary, and a separate one to run in.
struct Layout {
  std::string progDir;
  std::string binary;
  std::string cwd;
};

Layout CopiedBinary() {
  Layout s;
  s.progDir = kit::ScratchDir();
  s.binary = kit::CopyBinary(s.progDir);
  s.cwd = kit::ScratchDir();
  return s;
}

kit::Run RunIn(const Layout& s, const Args& args, const Env& env = {}, const std::string& input = "") {
  kit::RunOptions opt;
  opt.binary = s.binary;
  opt.cwd = s.cwd;
  opt.env = env;
  opt.input = input;
  return kit::RunVemo(args, opt);
}

// ---- vemo.ini beside the program ----------------------------------------------

TEST(SourcesCliTest, InitFileBesideProgramIsRead) {
  Layout s = CopiedBinary();
  kit::WriteText(s.progDir + "/" + kIniName, "-D3\n-l\n");
  spine::Settings want;
  want.dbgLvl = 3;
  want.lng = true;
  kit::Run r = RunIn(s, {"dc", "-v"});
  EXPECT_EQ(r.err, spine::VDump(want));
  EXPECT_EQ(r.status, spine::kStatusSettings);
}

// A program path without a separator names the current directory.
TEST(SourcesCliTest, ProgramPathWithoutSeparatorReadsCurrentDirectory) {
  Layout s = CopiedBinary();
  kit::WriteText(s.progDir + "/" + kIniName, "-pcwd>\n");
  spine::Settings want;
  want.prompt = "cwd>";
  kit::RunOptions opt;
  opt.binary = "vemo";  // run by a bare name from its own directory
  opt.cwd = s.progDir;
  kit::Run r = kit::RunVemo({"dc", "-v"}, opt);
  EXPECT_EQ(r.err, spine::VDump(want));
  EXPECT_EQ(r.status, spine::kStatusSettings);
}

TEST(SourcesCliTest, InitFileInCurrentDirectoryIsNotReadWhenProgramHasDirectory) {
  Layout s = CopiedBinary();
  kit::WriteText(s.cwd + "/" + kIniName, "-D3\n");
  kit::Run r = RunIn(s, {"dc", "-v"});
  EXPECT_EQ(r.err, spine::VDump({}));
}

// The file beside the program is looked for before any option applies, so
// its absence is silent even when the command line asks for -D0.
TEST(SourcesCliTest, MissingInitFileBesideProgramIsSilent) {
  Layout s = CopiedBinary();
  kit::Run plain = RunIn(s, {"dc"}, {}, "1\n");
  EXPECT_EQ(plain.out, "1\n");
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.status, 0);

  kit::Run debug = RunIn(s, {"dc", "-D0"}, {}, "1\n");
  EXPECT_EQ(debug.out, "1\n");
  EXPECT_EQ(debug.err.find("not found"), std::string::npos) << debug.err;
  EXPECT_EQ(debug.status, 0);
}

// ---- $VEMO --------------------------------------------------------------------

TEST(SourcesCliTest, VemoNamesTheInitDirectoryInEveryForm) {
  Layout s = CopiedBinary();
  kit::WriteText(s.progDir + "/" + kIniName, "-l\n");  // must not be read
  MakeDir(s.cwd + "/cfg");
  kit::WriteText(s.cwd + "/cfg/" + kIniName, "-pcfg>\n");
  spine::Settings want;
  want.prompt = "cfg>";
  const std::string kForms[] = {s.cwd + "/cfg", s.cwd + "/cfg/", "cfg", "cfg/", "cfg\\"};
  for (const auto& form : kForms) {
    kit::Run r = RunIn(s, {"dc", "-v"}, {{"VEMO", form}});
    EXPECT_EQ(r.err, spine::VDump(want)) << "VEMO=" << form;
    EXPECT_EQ(r.status, spine::kStatusSettings) << "VEMO=" << form;
  }
}

TEST(SourcesCliTest, EmptyVemoCountsAsUnset) {
  Layout s = CopiedBinary();
  kit::WriteText(s.progDir + "/" + kIniName, "-l\n");
  spine::Settings want;
  want.lng = true;
  kit::Run r = RunIn(s, {"dc", "-v"}, {{"VEMO", ""}});
  EXPECT_EQ(r.err, spine::VDump(want));
}

TEST(SourcesCliTest, MissingInitFileInVemoDirectoryIsAnError) {
  Layout s = CopiedBinary();
  kit::WriteText(s.progDir + "/" + kIniName, "-l\n");  // not a fallback
  struct Case {
    std::string vemo;
    std::string path;
  };
  const Case kCases[] = {{"empty", "empty/vemo.ini"}, {"empty/", "empty/vemo.ini"}};
  MakeDir(s.cwd + "/empty");
  for (const auto& c : kCases) {
    kit::Run r = RunIn(s, {"dc", "-v"}, {{"VEMO", c.vemo}});
    EXPECT_EQ(r.err, "(ERROR) GetIniOptions: Init-file '" + c.path + "' not found\n" + spine::VDump({}))
        << "VEMO=" << c.vemo;
    EXPECT_EQ(r.status, spine::kStatusSettings);
  }
  kit::Run fatal = RunIn(s, {"dc", "-v"}, {{"VEMO", "empty"}, {"VEMOINIT", "-D4"}});
  EXPECT_EQ(fatal.status, spine::kStatusSettings) << "level 4 comes after the init file";
}

// The directory of $VEMO and "vemo.ini" must fit the line buffer together;
// a longer text is refused with message 29 and no init file is looked for.
TEST(SourcesCliTest, VemoTooLongForLineBuffer) {
  Layout s = CopiedBinary();
  const int kFits = kLineBufCapacity - 1 - static_cast<int>(std::string(kIniName).size());
  std::string fits = "/" + std::string(kFits - 1, 'v');
  kit::Run ok = RunIn(s, {"dc", "-v"}, {{"VEMO", fits}});
  EXPECT_EQ(ok.err, "(ERROR) GetIniOptions: Init-file '" + fits + "/vemo.ini' not found\n" + spine::VDump({}));

  std::string tooLong = fits + "v";
  kit::Run bad = RunIn(s, {"dc", "-v"}, {{"VEMO", tooLong}});
  static const std::regex kTruncated(
      "\\(ERROR\\) GetAllOptions: Definition of '[^\n]*' too long; truncated\n");
  std::string dump = spine::VDump({});
  ASSERT_GE(bad.err.size(), dump.size());
  std::string before = bad.err.substr(0, bad.err.size() - dump.size());
  EXPECT_TRUE(std::regex_match(before, kTruncated)) << bad.err;
  EXPECT_EQ(bad.err.substr(before.size()), dump);
  EXPECT_EQ(bad.status, spine::kStatusSettings);
}

// The same bound holds for the program's own directory (its text including
// the trailing separator, then "vemo.ini").
TEST(SourcesCliTest, ProgramDirectoryTooLongForLineBuffer) {
  const int kDirFits = kLineBufCapacity - static_cast<int>(std::string(kIniName).size());
  for (int extra = 0; extra <= 1; ++extra) {
    std::string base = kit::ScratchDir();
    std::string progDir = base + "/" + std::string(kDirFits - 2 - base.size() + extra, 'p');
    ASSERT_EQ(static_cast<int>(progDir.size()) + 1, kDirFits + extra);
    MakeDir(progDir);
    kit::WriteText(progDir + "/" + kIniName, "-l\n");
    kit::RunOptions opt;
    opt.binary = kit::CopyBinary(progDir);
    opt.cwd = base;
    kit::Run r = kit::RunVemo({"dc", "-v"}, opt);
    spine::Settings read;
    read.lng = true;
    std::string want = extra == 0 ? spine::VDump(read)
                                  : "(ERROR) GetAllOptions: Definition of '" + progDir +
                                        "/' too long; truncated\n" + spine::VDump({});
    EXPECT_EQ(r.err, want) << "directory of " << progDir.size() + 1 << " characters";
    EXPECT_EQ(r.status, spine::kStatusSettings);
  }
}

// ---- $VEMOINIT ----------------------------------------------------------------

struct EnvCase {
  std::string vemoinit;
  spine::Settings want;
};

TEST(SourcesCliTest, VemoinitWordsAreOptions) {
  Layout s = CopiedBinary();
  spine::Settings d3l;
  d3l.dbgLvl = 3;
  d3l.lng = true;
  spine::Settings spaced;
  spaced.prompt = "ab";
  spaced.odTrk = 9;
  const EnvCase kCases[] = {
      {"-D3 -l", d3l},
      {"  -pab   -t9  ", spaced},  // runs of blanks separate like one
      {"x -l", {}},                // first word no option: nothing applies
      {"", {}},
  };
  for (const auto& c : kCases) {
    kit::Run r = RunIn(s, {"dc", "-v"}, {{"VEMOINIT", c.vemoinit}});
    EXPECT_EQ(r.err, spine::VDump(c.want)) << "VEMOINIT=" << c.vemoinit;
    EXPECT_EQ(r.status, spine::kStatusSettings);
  }
}

TEST(SourcesCliTest, VemoinitTooLongIsCut) {
  Layout s = CopiedBinary();
  std::string text = "-l" + std::string(kLineBufCapacity, ' ') + "-u";
  spine::Settings want;
  want.lng = true;  // -u lies beyond the 255 characters kept
  kit::Run r = RunIn(s, {"dc", "-v"}, {{"VEMOINIT", text}});
  EXPECT_EQ(r.err, "(ERROR) GetAllOptions: Definition of '$VEMOINIT' too long; truncated\n" +
                       spine::VDump(want));
}

// init file, then $VEMOINIT, then the command line: a later one wins.
TEST(SourcesCliTest, SourcesApplyInOrder) {
  Layout s = CopiedBinary();
  kit::WriteText(s.progDir + "/" + kIniName, "-D3\n-pini\n-C2\n-l\n");
  spine::Settings want;
  want.dbgLvl = 3;
  want.prompt = "env";
  want.converType = 4;
  want.odTrk = 5;
  want.lng = true;
  kit::Run r = RunIn(s, {"dc", "-C4", "-v"}, {{"VEMOINIT", "-penv -C3 -t5"}});
  EXPECT_EQ(r.err, spine::VDump(want));
  EXPECT_EQ(r.status, spine::kStatusSettings);
}

// At debug level 0 the dumps after each source appear in order. The level is
// set by the init file, so the dump "Default at startup" (taken before any
// source) and the allocation trace of the init file itself stay hidden.
TEST(SourcesCliTest, DebugDumpsFollowTheSources) {
  Layout s = CopiedBinary();
  std::string ini = s.progDir + "/" + kIniName;
  kit::WriteText(ini, "-D0\n");
  kit::Run r = RunIn(s, {"dc", "-pxy"}, {{"VEMOINIT", "-l"}});
  spine::Settings afterIni;
  afterIni.dbgLvl = 0;
  spine::Settings afterEnv = afterIni;
  afterEnv.lng = true;
  spine::Settings afterCmd = afterEnv;
  afterCmd.prompt = "xy";
  std::string want =
      "(DEBUG) GetIniOptions: Memory on heap at 0x1 holding " + ini + " freed\n" +
      spine::SettingsDump("GetIniOptions", "Current", "after reading init-file", afterIni) +
      "(DEBUG) GetAllOptions: Memory allocated on heap at 0x1 to hold $VEMOINIT\n"
      "(FLOW ) GetOptions: Arguments; (char*)args[0]=-l \n"
      "(DEBUG) GetAllOptions: Memory on heap at 0x1 holding $VEMOINIT freed\n" +
      spine::SettingsDump("GetAllOptions", "Current", "after $VEMOINIT", afterEnv) +
      "(FLOW ) GetOptions: Arguments; (char*)args[0]=-pxy \n"
      "(FLOW ) GetFileList: Arguments; (char)OsCmd=5 (int)Yargn=1 (char*)Yargs[0]=-pxy \n" +
      spine::SettingsDump("GetAllOptions", "Current", "after commandline-options", afterCmd) +
      "(FLOW ) Execute: Arguments; (char)OSCmd=5\n"
      "(FLOW ) MakeCalc: Arguments; NONE\n";
  EXPECT_EQ(spine::MaskAddresses(r.err), spine::MaskAddresses(want));
  std::vector<std::string> heap = spine::HeapAddresses(r.err);
  ASSERT_EQ(heap.size(), 3u) << r.err;
  EXPECT_EQ(heap[1], heap[2]) << "$VEMOINIT vector allocated and freed at different addresses";
  EXPECT_EQ(r.status, 0);
}

// ---- Init-file format (through -I) -------------------------------------------

struct IniCase {
  std::string text;
  spine::Edit edit;
};

TEST(SourcesCliTest, InitFileFormat) {
  const IniCase kCases[] = {
      // CR LF line ends, empty lines and a trailing end-of-file mark
      {"-D3\r\n\r\n-C0\r\n-pxy\r\n\x1A", [](spine::Settings& s) { s.dbgLvl = 3; s.converType = 0; s.prompt = "xy"; }},
      // one option per line: the blank is -l's value, -u is lost
      {"-l -u\n", [](spine::Settings& s) { s.lng = true; }},
      {"-pa b\n", [](spine::Settings& s) { s.prompt = "a b"; }},
      // reading stops at the first line that is no option
      {"-D3\nremark\n-l\n", [](spine::Settings& s) { s.dbgLvl = 3; }},
      {"; settings\n-D3\n", [](spine::Settings&) {}},
      {"\n\n\n-C0\n\n", [](spine::Settings& s) { s.converType = 0; }},
      {"-D3\x1A-l", [](spine::Settings& s) { s.dbgLvl = 3; s.lng = true; }},
      {"-t7", [](spine::Settings& s) { s.odTrk = 7; }},  // no line end at all
      {"", [](spine::Settings&) {}},
  };
  for (const auto& c : kCases) {
    std::string dir = kit::ScratchDir();
    kit::WriteText(dir + "/opts.ini", c.text);
    spine::Settings want;
    c.edit(want);
    kit::RunOptions opt;
    opt.cwd = dir;
    kit::Run r = kit::RunVemo({"dc", "-Iopts.ini", "-v"}, opt);
    EXPECT_EQ(r.err, spine::VDump(want)) << testing::PrintToString(c.text);
    EXPECT_EQ(r.status, spine::kStatusSettings) << testing::PrintToString(c.text);
  }
}

// Files named by -I are read where the option stands, in any source.
TEST(SourcesCliTest, NestedInitFilesApplyWhereNamed) {
  Layout s = CopiedBinary();
  kit::WriteText(s.progDir + "/" + kIniName, "-Ia.ini\n-C3\n");
  kit::WriteText(s.cwd + "/a.ini", "-C2\n-Ib.ini\n-D3\n");
  kit::WriteText(s.cwd + "/b.ini", "-l\n-C0\n");
  kit::WriteText(s.cwd + "/c.ini", "-t9\n-u\n");
  spine::Settings want;
  want.converType = 3;  // after a.ini and b.ini
  want.dbgLvl = 3;
  want.lng = true;
  want.odTrk = 9;
  want.prompt = "p";
  kit::Run r = RunIn(s, {"dc", "-u-", "-pp", "-v"}, {{"VEMOINIT", "-Ic.ini"}});
  EXPECT_EQ(r.err, spine::VDump(want));
  EXPECT_EQ(r.status, spine::kStatusSettings);
}

TEST(SourcesCliTest, MissingInitFileNamedByOptionIsAnError) {
  std::string dir = kit::ScratchDir();
  kit::RunOptions opt;
  opt.cwd = dir;
  kit::Run r = kit::RunVemo({"dc", "-Inope.ini", "-l", "-v"}, opt);
  spine::Settings want;
  want.lng = true;
  EXPECT_EQ(r.err, "(ERROR) GetIniOptions: Init-file 'nope.ini' not found\n" + spine::VDump(want));
  EXPECT_EQ(r.status, spine::kStatusSettings);
}

// An init file that is already being read, directly or through others, is
// not read again: one message names it and start-up goes on with the rest of
// the file. (The nesting bound alone once stopped it, after k^8 reads of a
// file naming itself k times: ten such lines never ended.)
TEST(SourcesCliTest, InitFileBeingReadIsNotReadAgain) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* link;  // made a link to self.ini when given
    std::string named;  // the file the message names
  };
  std::string tenTimes;
  for (int i = 0; i < 10; ++i) tenTimes += "-Iself.ini\n";
  const std::vector<Case> cases = {
      {"naming itself ten times", {{"self.ini", tenTimes + "-l\n"}}, nullptr, "self.ini"},
      {"naming each other", {{"self.ini", "-Ib.ini\n-l\n"}, {"b.ini", "-Iself.ini\n-Iself.ini\n"}}, nullptr,
       "self.ini"},
      {"through a link", {{"self.ini", "-Ilink.ini\n-Ilink.ini\n-l\n"}}, "link.ini", "link.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = kit::ScratchDir();
    for (const auto& [name, text] : c.files) kit::WriteText(dir + "/" + name, text);
    if (c.link) {
      ASSERT_EQ(symlink("self.ini", (dir + "/" + c.link).c_str()), 0);
    }
    kit::RunOptions opt;
    opt.cwd = dir;
    opt.timeoutSeconds = 10;
    kit::Run r = kit::RunVemo({"dc", "-Iself.ini", "-v"}, opt);
    spine::Settings want;
    want.lng = true;
    EXPECT_EQ(r.err, "(WARN ) GetIniOptions: Init-file '" + c.named + "' is already being read; not read again\n" +
                         spine::VDump(want));
    EXPECT_EQ(r.status, spine::kStatusSettings);
    // Only a warning: at debug level 4 start-up goes on without a word.
    opt.input = "1\n";
    kit::Run quiet = kit::RunVemo({"dc", "-D4", "-Iself.ini"}, opt);
    EXPECT_EQ(quiet.out, "1\n");
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.status, 0);
  }
}

// Distinct init files naming the next one stop at the nesting bound.
TEST(SourcesCliTest, ChainOfInitFilesStopsAtNestingBound) {
  std::string dir = kit::ScratchDir();
  constexpr int kChain = 12;
  for (int i = 0; i < kChain; ++i)
    kit::WriteText(dir + "/n" + std::to_string(i) + ".ini", "-In" + std::to_string(i + 1) + ".ini\n-l\n");
  kit::RunOptions opt;
  opt.cwd = dir;
  opt.timeoutSeconds = 10;
  kit::Run r = kit::RunVemo({"dc", "-In0.ini", "-v"}, opt);
  spine::Settings want;
  want.lng = true;
  EXPECT_EQ(r.err, "(ERROR) GetIniOptions: Error reading init-file 'n8.ini'\n" + spine::VDump(want));
  EXPECT_EQ(r.status, spine::kStatusSettings);
}

// ---- File lists ---------------------------------------------------------------

struct ListCase {
  Args words;
  std::string out;
};

TEST(SourcesCliTest, FileListSelectsFiles) {
  std::string dir = kit::ScratchDir();
  spine::WriteSampleDump(dir);
  kit::WriteText(dir + "/list", "beta\r\n\r\ngamma\r\n\x1A");
  kit::WriteText(dir + "/empty", "");
  kit::WriteText(dir + "/star", "*\n");
  kit::WriteText(dir + "/pats", "pro*\n*ta\n");
  MakeDir(dir + "/sub");
  kit::WriteText(dir + "/sub/list", "prog\n");
  const std::string kAll = "alpha\nbeta\ngamma\nprog\nprogram\n";
  const ListCase kCases[] = {
      {{}, kAll},
      {{"*"}, kAll},
      {{"gamma", "alpha"}, "alpha\ngamma\n"},  // catalogue order
      {{"alpha", "*", "beta"}, kAll},
      {{"pro*"}, "prog\nprogram\n"},
      {{"@list"}, "beta\ngamma\n"},
      {{"alpha", "@list"}, "beta\ngamma\n"},
      {{"@list", "*"}, "beta\ngamma\n"},
      {{"@list", "alpha"}, "beta\ngamma\n"},
      {{"@pats"}, "beta\nprog\nprogram\n"},
      {{"@star"}, ""},   // a '*' line is a pattern, not "all files"
      {{"@empty"}, ""},  // a list without lines selects nothing
      {{"@sub\\list"}, "prog\n"},
      {{"alpha", "-l"}, "alpha\n"},  // options only before the names
  };
  for (const auto& c : kCases) {
    Args args = {"ls"};
    for (const auto& m : spine::SampleMount()) args.push_back(m);
    args.insert(args.end(), c.words.begin(), c.words.end());
    kit::RunOptions opt;
    opt.cwd = dir;
    kit::Run r = kit::RunVemo(args, opt);
    EXPECT_EQ(r.out, c.out) << spine::Show(args);
    EXPECT_EQ(r.err, "") << spine::Show(args);
    EXPECT_EQ(r.status, 0) << spine::Show(args);
  }
}

// A missing list file is fatal, also for a command that ignores the list.
TEST(SourcesCliTest, MissingListFileIsFatal) {
  std::string dir = kit::ScratchDir();
  spine::WriteSampleDump(dir);
  const Args kCases[] = {{"ls", "-Fdisk.trd", "-M0", "@missing"},
                         {"ls", "-Fdisk.trd", "-M0", "alpha", "@missing", "beta"},
                         {"dc", "@missing"},
                         {"ls", "@missing"}};
  for (const auto& args : kCases) {
    kit::RunOptions opt;
    opt.cwd = dir;
    opt.input = "1\n";
    kit::Run r = kit::RunVemo(args, opt);
    EXPECT_EQ(r.out, "") << spine::Show(args);
    EXPECT_EQ(r.err, "(FATAL) GetListFile: List-file 'missing' not found\n") << spine::Show(args);
    EXPECT_EQ(r.status, spine::kStatusFatal) << spine::Show(args);
  }
}

// ---- Target directory of cp ---------------------------------------------------

struct TargetCase {
  Args words;       // after the mount options
  std::string err;  // with the target as the tool names it
  std::vector<std::string> written;
};

std::string Copied(const std::string& name, const std::string& tgtDir) {
  return "(INFO ) MakeCopy: BetaDisk file '" + name + "' copied to '" + tgtDir + name + ".cod'\n";
}

std::string AllCopied(const std::string& tgtDir) {
  std::string text;
  for (const char* name : spine::kSampleNames) text += Copied(name, tgtDir);
  return text;
}

TEST(SourcesCliTest, CopyTargetDirectory) {
  const std::vector<std::string> kAll = {"alpha.cod", "beta.cod", "gamma.cod", "prog.cod", "program.cod"};
  const TargetCase kCases[] = {
      {{"alpha", "out"}, Copied("alpha", "out/"), {"alpha.cod"}},
      {{"alpha", "out/"}, Copied("alpha", "out/"), {"alpha.cod"}},
      {{"alpha", "out\\"}, Copied("alpha", "out\\"), {"alpha.cod"}},
      {{"*", "out"}, AllCopied("out/"), kAll},
      {{"out"}, AllCopied("out/"), kAll},
      {{"prog", "alpha", "./out"}, Copied("alpha", "./out/") + Copied("prog", "./out/"), {"alpha.cod", "prog.cod"}},
  };
  for (const auto& c : kCases) {
    std::string dir = kit::ScratchDir();
    spine::WriteSampleDump(dir);
    MakeDir(dir + "/out");
    Args args = {"cp", "-Fdisk.trd", "-M0", "-C0"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    kit::RunOptions opt;
    opt.cwd = dir;
    kit::Run r = kit::RunVemo(args, opt);
    EXPECT_EQ(r.out, "") << spine::Show(args);
    EXPECT_EQ(r.err, c.err) << spine::Show(args);
    EXPECT_EQ(r.status, 0) << spine::Show(args);
    EXPECT_EQ(DirNames(dir + "/out"), c.written) << spine::Show(args);
    if (kit::FileExists(dir + "/out/alpha.cod")) {
      EXPECT_EQ(kit::ReadBytes(dir + "/out/alpha.cod"), spine::SampleData(0)) << spine::Show(args);
    }
  }
}

TEST(SourcesCliTest, MissingTargetDirectoryIsFatal) {
  std::string dir = kit::ScratchDir();
  spine::WriteSampleDump(dir);
  struct Case {
    Args args;
    std::string target;
  };
  const Case kCases[] = {
      {{"cp", "-Fdisk.trd", "-M0", "alpha", "nodir"}, "nodir"},
      {{"cp", "-Fdisk.trd", "-M0", "nodir"}, "nodir"},
      {{"cp"}, "cp"},  // a bare cp looks for a directory named cp
      {{"cp", "-Fdisk.trd", "-M0"}, "-M0"},
  };
  for (const auto& c : kCases) {
    kit::RunOptions opt;
    opt.cwd = dir;
    kit::Run r = kit::RunVemo(c.args, opt);
    EXPECT_EQ(r.out, "") << spine::Show(c.args);
    EXPECT_EQ(r.err, "(FATAL) GetAllOptions: Target directory '" + c.target + "' does not exist\n")
        << spine::Show(c.args);
    EXPECT_EQ(r.status, spine::kStatusFatal) << spine::Show(c.args);
  }
}

TEST(SourcesCliTest, BareCopyUsesDirectoryNamedCp) {
  std::string dir = kit::ScratchDir();
  spine::WriteSampleDump(dir);
  MakeDir(dir + "/cp");
  kit::RunOptions opt;
  opt.cwd = dir;
  opt.env = {{"VEMOINIT", "-Fdisk.trd -M0 -C0 -D3"}};
  kit::Run r = kit::RunVemo({"cp"}, opt);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(DirNames(dir + "/cp"),
            (std::vector<std::string>{"alpha.cod", "beta.cod", "gamma.cod", "prog.cod", "program.cod"}));
}

// The directory form of the target (with its separator) must fit 63
// characters: a longer one is refused, never cut, and nothing is written.
TEST(SourcesCliTest, TooLongTargetDirectoryIsRefused) {
  std::string dir = kit::ScratchDir();
  spine::WriteSampleDump(dir);
  std::string longName(kTgtDirCapacity, 't');
  MakeDir(dir + "/" + longName);
  kit::RunOptions opt;
  opt.cwd = dir;
  kit::Run r = kit::RunVemo({"cp", "-Fdisk.trd", "-M0", "-C0", longName}, opt);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err, "");
  EXPECT_EQ(r.err.find("copied"), std::string::npos) << r.err;
  EXPECT_EQ(r.status, spine::kStatusFatal);
  EXPECT_TRUE(DirNames(dir + "/" + longName).empty());
  EXPECT_EQ(DirNames(dir), (std::vector<std::string>{spine::kDumpName, longName}));

  // One character less fits together with the separator.
  std::string fits(kTgtDirCapacity - 1, 'u');
  MakeDir(dir + "/" + fits);
  kit::Run ok = kit::RunVemo({"cp", "-Fdisk.trd", "-M0", "-C0", "alpha", fits}, opt);
  EXPECT_EQ(ok.err.find("Target directory"), std::string::npos) << ok.err;
  EXPECT_EQ(ok.err.find("(FATAL)"), std::string::npos) << ok.err;
  EXPECT_EQ(ok.status, 0);
}

}  // namespace
