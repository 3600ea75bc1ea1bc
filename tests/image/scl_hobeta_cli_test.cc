// End-to-end tests of SCL archives and Hobeta files: recognised by content
// whatever -M says, read as the TR-DOS disk a converter would build, written
// out by `trd`, and every kind of damage reported without losing what can be
// had. The reference for each container is the raw dump of the same disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "containers.h"
#include "disk_builder.h"
#include "run_vemo.h"
#include "scratch_cli.h"

namespace {

using kit::ArchivedFile;
using kit::Bytes;

constexpr int kStatusError = 4;
constexpr int kStatusFatal = 5;
constexpr int kStatusIncomplete = 6;
constexpr char kRef[] = "SAMPLE.trd";

class ContainerCli : public kit::ScratchCli {};

// A disk as SCL and Hobeta converters build one: files laid from track 1 in
// catalogue order, no erased entries. Its raw dump is what the containers
// must read as. A BASIC program, CODE across track boundaries and an array.
kit::Disk LaidOutDisk() {
  kit::Disk d = kit::NewDisk(0x16, "SAMPLE");
  kit::AddBasic(d, "prog", kit::Pattern(600, 1), 500, 10);
  kit::AddCode(d, "screen", 16384, kit::Pattern(6912, 2));
  kit::AddArray(d, "nums", 40000, {4}, kit::Pattern(20, 3));
  kit::AddCode(d, "readme", 0x6000, kit::Pattern(700, 4));
  kit::AddCode(d, "last", 32768, kit::Pattern(5000, 5));
  return d;
}

std::vector<ArchivedFile> Files() { return kit::LiveFiles(LaidOutDisk()); }

// ---- Clean containers ------------------------------------------------------

// ls, df, od and cp give the same on a container as on the raw dump of the
// disk it holds, without any -M (the default would take a raw dump for
// AnaDisk); trd writes that raw dump back byte for byte.
TEST_F(ContainerCli, CleanContainerReadsAsTheDiskItHolds) {
  const kit::Disk d = LaidOutDisk();
  Put(kRef, kit::RawDump(d));
  // A one-file disk from a Hobeta file: the reference keeps only that file.
  kit::Disk one = kit::NewDisk(0x16, "SAMPLE");
  kit::AddCode(one, "screen", 16384, kit::Pattern(6912, 2));
  Put("ONE.trd", kit::RawDump(one));
  struct Case {
    std::string name;
    Bytes bytes;
    std::string ref;
  };
  const std::vector<Case> cases = {
      {"SAMPLE.scl", kit::Scl(d), kRef},
      {"SAMPLE.$c", kit::Hobeta(Files()[1]), "ONE.trd"},
      {"SAMPLE.bin", kit::Hobeta(Files()[1]), "ONE.trd"},  // by content, not by name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.name, c.bytes);
    for (const std::vector<std::string>& cmd :
         {std::vector<std::string>{"ls", "-l"}, {"df"}, {"od", "-t1"}, {"od", "-t3", "-S"}, {"ls", "-l", "-M1"}}) {
      std::vector<std::string> mine = cmd, theirs = cmd;
      mine.push_back("-F" + c.name);
      theirs.insert(theirs.end(), {"-M0", "-F" + c.ref});  // a later -M0 overrides -M1
      kit::Run a = Vemo(mine);
      EXPECT_EQ(a.status, 0) << cmd[0] << "\n" << a.err;
      EXPECT_EQ(a.err, "") << cmd[0];
      EXPECT_FALSE(a.out.empty());
      EXPECT_EQ(a.out, Vemo(theirs).out) << cmd[0];
    }
    EXPECT_EQ(CopyAll({"-F" + c.name}, "from-" + c.name), CopyAll({"-M0", "-F" + c.ref}, "from-ref-" + c.name));
    kit::Run t = Vemo({"trd", "-F" + c.name, "out-" + c.name + ".trd"});
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(t.err, "(INFO ) MakeTrd: 160 tracks of '" + c.name + "' written to 'out-" + c.name + ".trd'\n");
    EXPECT_EQ(Get("out-" + c.name + ".trd"), Get(c.ref));
  }
}

TEST_F(ContainerCli, DiskInfoNamesTheContainer) {
  Put("SAMPLE.scl", kit::Scl(LaidOutDisk()));
  Put(kRef, kit::RawDump(LaidOutDisk()));
  kit::Run raw = Vemo({"di", "-M0", std::string("-F") + kRef});
  kit::Run r = Vemo({"di", "-FSAMPLE.scl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, raw.out +
                       "\nCONTAINER IMAGE\n"
                       "---------------\n"
                       "Kind of image..............     SCL\n"
                       "Cylinders as stored........      80\n"
                       "Sides as stored............       2\n"
                       "Damaged or missing sectors.       0\n");
}

// An empty archive is a valid, empty disk; one of 128 files fills the catalogue.
TEST_F(ContainerCli, EmptyAndFullArchives) {
  Put("none.scl", kit::Scl(std::vector<ArchivedFile>{}));
  kit::Run r = Vemo({"df", "-Fnone.scl"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "\nVolume label is: none    \n    Password is:          \n\n"
            "640 kb, (2560 sectors) total\n  0 kb,    (0 sectors) in 0 files, 0 deleted\n"
            "  4 kb,   (16 sectors) in directory\n636 kb, (2544 sectors) free\n");

  kit::Disk full = kit::NewDisk(0x16, "full");
  for (int k = 0; k < 128; ++k) kit::AddCode(full, "f" + std::to_string(k), 0x8000, kit::Pattern(300, k));
  Put("full.scl", kit::Scl(full));
  Put("full.trd", kit::RawDump(full));
  kit::Run a = Vemo({"ls", "-l", "-Ffull.scl"});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, Vemo({"ls", "-l", "-M0", "-Ffull.trd"}).out);
  EXPECT_NE(a.out.find("f127"), std::string::npos);
}

// ---- Damaged containers -----------------------------------------------------

struct Damage {
  const char* label;
  const char* file;                        // host name of the damaged container
  std::function<Bytes()> make;
  std::string err;                         // stderr of ls, exactly
  std::vector<std::string> listed;         // names ls shows
};

Bytes Cut(Bytes b, std::size_t keep) {
  b.resize(keep);
  return b;
}

std::vector<Damage> Damages() {
  const std::size_t n = Files().size();
  const std::size_t data = kit::SclDataOffset(n);
  const Bytes scl = kit::Scl(Files());
  const std::size_t sum = scl.size() - 4;
  const Bytes hob = kit::Hobeta(Files()[1]);  // screen: 27 sectors, 6912 bytes
  const std::vector<std::string> all = {"prog", "screen", "nums", "readme", "last"};
  return {
      {"scl bad sum", "d.scl",
       [=] {
         Bytes b = scl;
         b[data + 5] ^= 0x01;
         return b;
       },
       "(WARN ) ReadSCL: SCL checksum of 'd.scl' is " + [&] {
         Bytes b = scl;
         b[data + 5] ^= 0x01;
         char t[64];
         std::snprintf(t, sizeof t, "%lXh; stored %lXh\n", static_cast<unsigned long>(kit::SclSum(b, sum)),
                       static_cast<unsigned long>(kit::SclSum(scl, sum)));
         return std::string(t);
       }(),
       all},
      {"scl trailing bytes", "d.scl",
       [=] {
         Bytes b = scl;
         b.insert(b.end(), 100, 0x1A);
         return b;
       },
       "(WARN ) ReadSCL: SCL image 'd.scl' has 100 bytes after its end; ignored\n", all},
      {"scl cut in its sum", "d.scl", [=] { return Cut(scl, sum + 2); },
       "(WARN ) ReadSCL: SCL image 'd.scl' ends inside its checksum; not checked\n", all},
      {"scl cut in the second file", "d.scl", [=] { return Cut(scl, data + 3 * 256 + 10); },
       "(ERROR) ReadSCL: SCL image 'd.scl' is cut " + std::to_string(sum + 4 - (data + 3 * 256 + 10)) +
           " bytes short; 'screen.C' read up to the cut, later files as zeros\n",
       all},
      {"scl cut after its headers", "d.scl", [=] { return Cut(scl, data); },
       "(ERROR) ReadSCL: SCL image 'd.scl' is cut " + std::to_string(sum + 4 - data) +
           " bytes short; 'prog.B' read up to the cut, later files as zeros\n",
       all},
      {"hobeta bad sum, hobeta name", "d.$c",
       [=] {
         Bytes b = hob;
         b[15] ^= 0xFF;
         return b;
       },
       "(WARN ) ReadHobeta: Hobeta checksum of 'd.$c' is " + [&] {
         char t[64];
         std::snprintf(t, sizeof t, "%Xh; stored %Xh\n", kit::HobetaSum(hob.data()),
                       kit::HobetaSum(hob.data()) ^ 0xFF);
         return std::string(t);
       }(),
       {"screen"}},
      {"hobeta odd byte 0Dh", "d.!c",
       [=] {
         Bytes b = hob;
         b[13] = 0x80;
         const uint16_t s = kit::HobetaSum(b.data());
         b[15] = static_cast<uint8_t>(s & 0xFF);
         b[16] = static_cast<uint8_t>(s >> 8);
         return b;
       },
       "(WARN ) ReadHobeta: Hobeta header of 'd.!c' holds 80h at offset 0Dh; sector count taken from 0Eh\n",
       {"screen"}},
      {"hobeta cut in its data", "d.$c", [=] { return Cut(hob, 17 + 1000); },
       "(ERROR) ReadHobeta: Hobeta image 'd.$c' is cut 5912 bytes short; 'screen.C' read up to the cut, later "
       "files as zeros\n",
       {"screen"}},
      {"hobeta cut in the slack of its last sector", "d.$c", [=] { return Cut(kit::Hobeta(Files()[4]), 17 + 5000); },
       "(WARN ) ReadHobeta: Hobeta image 'd.$c' is cut 120 bytes short, behind the end of 'last.C'; padded with "
       "zeros\n",
       {"last"}},
      {"hobeta extra bytes, hobeta name", "d.$c",
       [=] {
         Bytes b = hob;
         b.insert(b.end(), 128, 0);
         return b;
       },
       "(WARN ) ReadHobeta: Hobeta image 'd.$c' has 128 bytes after its end; ignored\n", {"screen"}},
  };
}

// Each damage gives its one message and the whole catalogue; with -D4 an
// ERROR ends the command with status 4 and a WARN does not.
TEST_F(ContainerCli, DamagedContainersAreReportedAndStillRead) {
  for (const Damage& c : Damages()) {
    SCOPED_TRACE(c.label);
    Put(c.file, c.make());
    kit::Run r = Vemo({"ls", std::string("-F") + c.file});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    std::string listed;
    for (const auto& n : c.listed) listed += n + "\n";
    EXPECT_EQ(r.out, listed);
    kit::Run strict = Vemo({"ls", "-D4", std::string("-F") + c.file});
    const bool error = c.err.rfind("(ERROR)", 0) == 0;
    EXPECT_EQ(strict.status, error ? kStatusError : 0);
    EXPECT_EQ(strict.out, error ? "" : listed);
  }
}

// A cut archive still gives its complete files whole; cp names the damaged
// and missing sectors of the cut one and of those after it.
TEST_F(ContainerCli, CutArchiveGivesCompleteFilesAndNamesTheRest) {
  const std::vector<ArchivedFile> files = Files();
  const Bytes scl = kit::Scl(files);
  // prog is 3 sectors (track 1, sectors 0-2); the cut falls 10 bytes into screen.
  Put("cut.scl", Cut(scl, kit::SclDataOffset(files.size()) + 3 * 256 + 10));
  Put(kRef, kit::RawDump(LaidOutDisk()));
  kit::Run r;
  auto cutList = CopyAll({"-Fcut.scl"}, "cut", &r);
  auto refList = CopyAll({"-M0", std::string("-F") + kRef}, "ref");
  std::map<std::string, Bytes> got(cutList.begin(), cutList.end()), want(refList.begin(), refList.end());
  EXPECT_EQ(got["prog.bas"], want["prog.bas"]);
  EXPECT_EQ(got["last.cod"], Bytes(want["last.cod"].size(), 0));
  EXPECT_EQ(got.size(), 5u);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "(ERROR) ReadSCL: SCL image 'cut.scl' is cut " +
                std::to_string(scl.size() - (kit::SclDataOffset(files.size()) + 3 * 256 + 10)) +
                " bytes short; 'screen.C' read up to the cut, later files as zeros\n"
                "(INFO ) RunLine: Program 'prog' runs from line 10\n"
                "(INFO ) MakeCopy: BetaDisk file 'prog' copied to 'cut/prog.bas'\n"
                "(WARN ) MakeCopy: BetaDisk file 'screen' copied to 'cut/screen.cod' with 27 damaged or missing "
                "sectors, the first on track 1 sector 3\n"
                // The array's header is gone with its sector: it is no array any more.
                "(INFO ) GetAType: 'nums' (23 bytes) contains invalid array A (1 elem. in 0 dims.)\n"
                "(ERROR) GetAType: Unknown type: file 'nums' written as CODE\n"
                "(WARN ) MakeCopy: BetaDisk file 'nums' copied to 'cut/nums.cod' with 1 damaged or missing sectors, "
                "the first on track 2 sector 14\n"
                "(WARN ) MakeCopy: BetaDisk file 'readme' copied to 'cut/readme.cod' with 3 damaged or missing "
                "sectors, the first on track 2 sector 15\n"
                "(WARN ) MakeCopy: BetaDisk file 'last' copied to 'cut/last.cod' with 20 damaged or missing "
                "sectors, the first on track 3 sector 2\n");
  // The screen's first 10 bytes survive the cut.
  EXPECT_EQ(Bytes(got["screen.cod"].begin(), got["screen.cod"].begin() + 10), kit::Pattern(10, 2));

  // trd writes the disk as read and says that it holds damage.
  kit::Run t = Vemo({"trd", "-Fcut.scl", "cut.trd"});
  EXPECT_EQ(t.status, kStatusIncomplete);
  EXPECT_NE(t.err.find("(WARN ) MakeTrd: 51 damaged or missing sectors of 'cut.scl' written as read\n"),
            std::string::npos)
      << t.err;
  EXPECT_EQ(Get("cut.trd").size(), 655360u);
}

// A Hobeta header with a bad checksum is Hobeta only under a Hobeta name;
// otherwise the file is read as the dump -M names, as before.
TEST_F(ContainerCli, BadHobetaChecksumNeedsAHobetaName) {
  Bytes hob = kit::Hobeta(Files()[1]);
  hob[15] ^= 0xFF;
  Put("d.bin", hob);
  kit::Run r = Vemo({"ls", "-M0", "-Fd.bin"});
  EXPECT_EQ(r.err.find("Hobeta"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(ERROR) MountDisk: File 'd.bin' probably not a BetaDisk"), std::string::npos) << r.err;
  EXPECT_NE(r.out, "screen\n");
  Put("d.$c", hob);
  EXPECT_EQ(Vemo({"ls", "-M0", "-Fd.$c"}).out, "screen\n");
}

// ---- Bad input ----------------------------------------------------------------

// Cut at every structural boundary and with counts and sizes past the end:
// never a crash or hang; whatever is recognised gives its messages and ends
// normally, and every command still ends with a status of the message rules.
TEST_F(ContainerCli, BadInputNeverCrashes) {
  const std::vector<ArchivedFile> files = Files();
  const Bytes scl = kit::Scl(files);
  const Bytes hob = kit::Hobeta(files[1]);
  std::vector<std::pair<std::string, Bytes>> inputs;
  const std::size_t data = kit::SclDataOffset(files.size());
  for (std::size_t keep : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{9 + 13},
                           std::size_t{9 + 14}, data - 1, data, data + 1, data + 255, data + 256, scl.size() - 5,
                           scl.size() - 4, scl.size() - 1})
    inputs.emplace_back("cut" + std::to_string(keep) + ".scl", Cut(scl, keep));
  for (uint8_t count : {uint8_t{6}, uint8_t{128}, uint8_t{129}, uint8_t{255}}) {
    Bytes b = scl;
    b[8] = count;
    inputs.emplace_back("count" + std::to_string(count) + ".scl", b);
  }
  {
    Bytes b = scl;
    b[9 + 13] = 255;  // the first file's sectors past the end
    inputs.emplace_back("sectors.scl", b);
    Bytes z = scl;
    z[9 + 13] = 0;  // no sectors for a file with a length
    inputs.emplace_back("zero.scl", z);
    Bytes n = scl;
    n[9 + 14] = 0;  // a name that would end the catalogue
    inputs.emplace_back("endname.scl", n);
  }
  // More sectors than a disk holds: the files that do not fit are left out.
  {
    std::vector<ArchivedFile> big;
    for (int k = 0; k < 11; ++k) {
      ArchivedFile f;
      f.header = files[4].header;
      f.header[0] = static_cast<uint8_t>('a' + k);
      f.header[13] = 255;
      f.data = kit::Pattern(255 * 256, static_cast<uint8_t>(k));
      big.push_back(f);
    }
    inputs.emplace_back("big.scl", kit::Scl(big));
  }
  for (std::size_t keep : {std::size_t{0}, std::size_t{16}, std::size_t{17}, std::size_t{18}, std::size_t{17 + 256}})
    inputs.emplace_back("cut" + std::to_string(keep) + ".$c", Cut(hob, keep));
  {
    Bytes b = hob;
    b[14] = 255;
    const uint16_t s = kit::HobetaSum(b.data());
    b[15] = static_cast<uint8_t>(s & 0xFF);
    b[16] = static_cast<uint8_t>(s >> 8);
    inputs.emplace_back("count.$c", b);
    b[14] = 0;
    inputs.emplace_back("nosectors.$c", b);
  }
  for (const auto& [name, bytes] : inputs) {
    SCOPED_TRACE(name);
    Put(name, bytes);
    for (const std::vector<std::string>& cmd : {std::vector<std::string>{"ls", "-l"},
                                                {"cp", "-C4", "-M0"},
                                                {"trd"},
                                                {"di", "-S"},
                                                {"od", "-t159", "-S"}}) {
      std::vector<std::string> args = cmd;
      args.push_back("-F" + name);
      if (cmd[0] == "cp") args.push_back(".");
      if (cmd[0] == "trd") args.push_back(name + ".trd");
      kit::Run r = Vemo(args);
      EXPECT_TRUE(r.status == 0 || r.status == kStatusFatal || r.status == kStatusIncomplete)
          << cmd[0] << " status " << r.status << "\n" << r.err;
    }
  }
  // The one that cannot fit says which files are left out, and lists the rest.
  kit::Run r = Vemo({"ls", "-Fbig.scl"});
  EXPECT_EQ(r.out, "aast\nbast\ncast\ndast\neast\nfast\ngast\nhast\niast\n");
  EXPECT_EQ(r.err,
            "(ERROR) ReadSCL: File 'jast.C' of SCL image 'big.scl' does not fit on the disk; left out\n"
            "(ERROR) ReadSCL: File 'kast.C' of SCL image 'big.scl' does not fit on the disk; left out\n");
}

// ---- Recognition ------------------------------------------------------------

// A raw dump whose first file is called SINCLAIR, with a type byte that reads
// as a small file count, passes the SCL checks too: the name settles it, and
// the choice is reported.
TEST_F(ContainerCli, AmbiguousFileIsSettledByItsName) {
  kit::Disk d = kit::NewDisk(0x16, "SAMPLE");
  kit::Entry e;
  e.name = "SINCLAIR";
  e.type = 2;
  e.w9 = 0x4141;
  kit::AddFile(d, e, kit::Pattern(300, 1));
  kit::AddCode(d, "secondfl", 0x8000, kit::Pattern(300, 2));
  kit::AddCode(d, "thirdfil", 0x8000, kit::Pattern(300, 3));
  const Bytes raw = kit::RawDump(d);
  Put("amb.trd", raw);
  Put("amb.scl", raw);
  kit::Run asTrd = Vemo({"ls", "-M0", "-Famb.trd"});
  EXPECT_EQ(asTrd.status, 0);
  EXPECT_EQ(asTrd.err,
            "(WARN ) MountDisk: 'amb.trd' is both a SCL image and a TR-DOS disk; read as a raw dump\n"
            "(ERROR) MakeEntry: Unknown type '\x02' in file 'SINCLAIR'; CODE assumed\n");
  EXPECT_EQ(asTrd.out, "SINCLAIR\nsecondfl\nthirdfil\n");
  kit::Run asScl = Vemo({"ls", "-M0", "-Famb.scl"});
  EXPECT_EQ(asScl.err.rfind("(WARN ) MountDisk: 'amb.scl' is both a SCL image and a TR-DOS disk; read as SCL\n", 0),
            0u)
      << asScl.err;
}

// The shell's mount line names a container; raw and AnaDisk lines stay.
TEST_F(ContainerCli, ShellMountLineNamesTheContainer) {
  Put("g.scl", kit::Scl(Files()));
  Put(kRef, kit::RawDump(LaidOutDisk()));
  kit::Run r = Vemo({"sh"}, "mount -Fg.scl\nmount\nls\nmount -M0 -FSAMPLE.trd\nmount\nexit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "$ $ BetaDisk 'g.scl' mounted, SCL image\n$ prog\nscreen\nnums\nreadme\nlast\n"
            "$ $ BetaDisk 'SAMPLE.trd' mounted, interleave 1:1, raw dump\n$ ");
}

// ---- trd ------------------------------------------------------------------------

TEST_F(ContainerCli, TrdNeverOverwritesAndWritesPlainTracks) {
  const kit::Disk d = LaidOutDisk();
  Put(kRef, kit::RawDump(d));
  kit::WriteText(dir_ + "/taken.trd", "keep me");
  kit::Run r = Vemo({"trd", "-M0", std::string("-F") + kRef, "taken.trd"});
  EXPECT_EQ(r.status, kStatusFatal);
  EXPECT_EQ(r.err, "(FATAL) MakeTrd: File 'taken.trd' exists; not overwritten\n");
  EXPECT_EQ(kit::ReadText(dir_ + "/taken.trd"), "keep me");

  // An AnaDisk dump with 2:1 interleave and a raw dump with 2:1 become plain tracks.
  kit::AnaOptions ana;
  ana.interleave = 2;
  Put("d.ana", kit::AnaDump(d, ana));
  Put("d21.raw", kit::RawDump(d, 2));
  for (const std::vector<std::string>& src :
       {std::vector<std::string>{"-M1", "-Fd.ana"}, {"-M0", "-i2", "-Fd21.raw"}, {"-M0", "-S", std::string("-F") + kRef}}) {
    std::vector<std::string> args = {"trd"};
    args.insert(args.end(), src.begin(), src.end());
    args.push_back("out" + src[1] + ".trd");
    kit::Run t = Vemo(args);
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(Get("out" + src[1] + ".trd"), kit::RawDump(d)) << src[1];
  }

  // A dump cut short gives the tracks it holds, with a warning.
  Bytes cut = kit::RawDump(d);
  cut.resize(5 * 4096 + 100);
  Put("cut.trd", cut);
  kit::Run c = Vemo({"trd", "-M0", "-Fcut.trd", "out-cut.trd"});
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.err,
            "(WARN ) MakeTrd: 'cut.trd' holds only 5 of the 160 tracks of its disk type\n"
            "(INFO ) MakeTrd: 5 tracks of 'cut.trd' written to 'out-cut.trd'\n");
  EXPECT_EQ(Get("out-cut.trd"), Bytes(cut.begin(), cut.begin() + 5 * 4096));

  kit::Run none = Vemo({"trd", "-M0", std::string("-F") + kRef});
  EXPECT_NE(none.status, 0);
}

}  // namespace

// ---- Against scl2trd (fuse-emulator-utils) ------------------------------------

namespace {

bool Scl2TrdInstalled() { return std::filesystem::exists("/usr/bin/scl2trd"); }

// VEMO on an archive and VEMO on scl2trd's conversion of it: the same listing
// and the same extracted bytes; trd of the archive equals the conversion in
// every used sector but the disk label, which each names its own way
// (scl2trd also marks a sector of track 0 that TR-DOS leaves unused).
TEST_F(ContainerCli, SameAsItsScl2trdConversion) {
  if (!Scl2TrdInstalled()) {
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << "scl2trd missing in CI";
    GTEST_SKIP() << "NOTE: scl2trd (fuse-emulator-utils) not installed";
  }
  Put("game.scl", kit::Scl(LaidOutDisk()));
  ASSERT_EQ(std::system(("cd '" + dir_ + "' && scl2trd game.scl conv.trd >/dev/null 2>&1").c_str()), 0);
  for (const std::vector<std::string>& cmd : {std::vector<std::string>{"ls", "-l"}, {"ls"}, {"od", "-t2"}}) {
    std::vector<std::string> a = cmd, b = cmd;
    a.push_back("-Fgame.scl");
    b.insert(b.end(), {"-M0", "-Fconv.trd"});
    kit::Run mine = Vemo(a), theirs = Vemo(b);
    EXPECT_EQ(mine.out, theirs.out) << cmd[0];
    EXPECT_EQ(mine.err, theirs.err) << cmd[0];
  }
  for (const char* method : {"-C0", "-C4"}) {
    SCOPED_TRACE(method);
    kit::Run r;
    std::filesystem::create_directory(dir_ + "/a" + method);
    std::filesystem::create_directory(dir_ + "/b" + method);
    Vemo({"cp", method, "-Fgame.scl", std::string("a") + method});
    Vemo({"cp", method, "-M0", "-Fconv.trd", std::string("b") + method});
    const auto names = kit::ListDir(dir_ + "/a" + method);
    EXPECT_EQ(names, kit::ListDir(dir_ + "/b" + method));
    EXPECT_EQ(names.size(), 5u);
    for (const auto& n : names)
      EXPECT_EQ(Get(std::string("a") + method + "/" + n), Get(std::string("b") + method + "/" + n)) << n;
  }
  ASSERT_EQ(Vemo({"trd", "-Fgame.scl", "mine.trd"}).status, 0);
  Bytes mine = Get("mine.trd"), theirs = Get("conv.trd");
  ASSERT_EQ(mine.size(), theirs.size());
  constexpr std::size_t kLabel = 8 * 256 + 0xF5, kUnused = 9 * 256, kTrack1 = 16 * 256;
  EXPECT_TRUE(std::equal(mine.begin(), mine.begin() + kLabel, theirs.begin()));
  EXPECT_TRUE(std::equal(mine.begin() + kTrack1, mine.end(), theirs.begin() + kTrack1));
  EXPECT_TRUE(std::equal(mine.begin() + kLabel + 9, mine.begin() + kUnused, theirs.begin() + kLabel + 9));
}

}  // namespace
