// The first run without -M: a .trd is found to be a raw dump by its content
// (one INFO line, then the same results as with -M0), while an explicit -M
// from any source and every AnaDisk dump are read as before.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"

namespace {

using Args = std::vector<std::string>;

constexpr char kGuessed[] = "(INFO ) MountDisk: 'good.trd' is no AnaDisk dump but a raw TR-DOS disk; read as with -M0\n";

kit::Disk GoodDisk() {
  kit::Disk d = kit::NewDisk();
  kit::AddBasic(d, "boot", kit::Pattern(300, 1), 250, 10);
  kit::AddCode(d, "screen", 16384, kit::Pattern(6912, 2));
  return d;
}

struct Place {
  std::string dir;
  kit::Run Vemo(const Args& args, const std::map<std::string, std::string>& env = {}) const {
    kit::RunOptions opt;
    opt.cwd = dir;
    opt.env = env;
    return kit::RunVemo(args, opt);
  }
};

Place WithDump(const std::string& name, const kit::Bytes& dump) {
  Place p{kit::ScratchDir()};
  kit::WriteFile(p.dir + "/" + name, dump);
  return p;
}

TEST(FirstRun, TrdWithoutMediaTypeReadsAsWithM0AndSaysSo) {
  const Place p = WithDump("good.trd", kit::RawDump(GoodDisk()));
  for (const Args& words : {Args{"check"}, Args{"ls", "-l"}, Args{"df"}, Args{"cat", "boot"}}) {
    SCOPED_TRACE(words[0]);
    Args plain = words, raw = words;
    plain.insert(plain.begin() + 1, "-Fgood.trd");
    raw.insert(raw.begin() + 1, {"-M0", "-Fgood.trd"});
    const kit::Run guessed = p.Vemo(plain);
    const kit::Run given = p.Vemo(raw);
    EXPECT_EQ(guessed.out, given.out);
    EXPECT_EQ(guessed.err, kGuessed + given.err);
    EXPECT_EQ(guessed.status, given.status);
  }
  EXPECT_EQ(p.Vemo({"check", "-Fgood.trd"}).out, "summary: damage 0, warnings 0, notes 0\n");
  // json names the kind it read, trd writes the disk back byte for byte.
  const kit::Run json = p.Vemo({"json", "-Fgood.trd", "-D3"});
  EXPECT_EQ(nlohmann::json::parse(json.out)["image"]["kind"], "raw") << json.out;
  const kit::Run trd = p.Vemo({"trd", "-Fgood.trd", "back.trd"});
  EXPECT_EQ(trd.status, 0) << trd.err;
  EXPECT_EQ(kit::ReadBytes(p.dir + "/back.trd"), kit::RawDump(GoodDisk()));
}

// -M1 from the command line, VEMOINIT or the init file keeps the AnaDisk
// reading (and its complaints); so does the shell's mount.
TEST(FirstRun, ExplicitMediaTypeFromAnySourceIsObeyed) {
  const Place p = WithDump("good.trd", kit::RawDump(GoodDisk()));
  const kit::Run guessed = p.Vemo({"ls", "-Fgood.trd"});
  EXPECT_EQ(guessed.out, "boot\nscreen\n");
  const kit::Run given = p.Vemo({"ls", "-M1", "-Fgood.trd", "-D5"});
  EXPECT_NE(given.out, guessed.out);
  EXPECT_EQ(p.Vemo({"ls", "-Fgood.trd", "-D5"}, {{"VEMOINIT", "-M1"}}).out, given.out);
  kit::WriteText(p.dir + "/vemo.ini", "-M1\n");
  EXPECT_EQ(p.Vemo({"ls", "-Fgood.trd", "-D5"}, {{"VEMO", p.dir}}).out, given.out);
  std::filesystem::remove(p.dir + "/vemo.ini");
  kit::RunOptions opt;
  opt.cwd = p.dir;
  opt.input = "mount -M1 -Fgood.trd\nls\n";
  EXPECT_EQ(kit::RunVemo({"sh", "-p", "-D5"}, opt).out, given.out);
  // In the shell a guess holds for its own command only: the next one
  // mounts an AnaDisk dump as such, without a word.
  kit::WriteFile(p.dir + "/good.ana", kit::AnaDump(GoodDisk()));
  opt.input = "ls -Fgood.trd\nls -Fgood.ana\n";
  const kit::Run both = kit::RunVemo({"sh", "-p"}, opt);
  EXPECT_EQ(both.out, "boot\nscreen\nboot\nscreen\n");
  EXPECT_EQ(both.err, std::string(kGuessed) + "(INFO ) ExecShell: Exiting shell; 0 (fatal) error(s) encountered\n");
  // The mount status line says how the next command will read the file.
  opt.input = "mount -Fgood.trd\nmount\nmount -Fgood.ana\nmount\nmount -M1 -Fgood.trd\nmount\n";
  EXPECT_EQ(kit::RunVemo({"sh", "-p", "-D3"}, opt).out,
            "BetaDisk 'good.trd' mounted, interleave 1:1, raw dump\n"
            "BetaDisk 'good.ana' mounted, interleave 1:1 (auto), Anadisk dump\n"
            "BetaDisk 'good.trd' mounted, interleave 1:1 (auto), Anadisk dump\n");
}

// AnaDisk dumps are never taken for raw ones, also cut ones, and a file that
// is no consistent TR-DOS disk stays an AnaDisk dump as before.
TEST(FirstRun, AnaDiskDumpsAndOtherFilesAreLeftAlone) {
  kit::Bytes ana = kit::AnaDump(GoodDisk());
  kit::Bytes cut = ana;
  cut.resize(cut.size() - 100);
  kit::Bytes noId = kit::RawDump(GoodDisk());
  noId[2048 + 0xE7] = 0;
  for (const auto& [name, dump] : std::map<std::string, kit::Bytes>{{"a.ana", ana}, {"cut.ana", cut}, {"noid.trd", noId}}) {
    SCOPED_TRACE(name);
    const Place p = WithDump(name, dump);
    const kit::Run plain = p.Vemo({"ls", "-F" + name});
    const kit::Run given = p.Vemo({"ls", "-M1", "-F" + name});
    EXPECT_EQ(plain.out, given.out);
    EXPECT_EQ(plain.err, given.err);
    EXPECT_EQ(plain.status, given.status);
    EXPECT_EQ(plain.err.find("read as with -M0"), std::string::npos);
  }
}

}  // namespace
