// End-to-end tests of Teledisk, UDI, FDI, DSK and EDSK images: the built
// binary on images written by the test kit and by dsktrans reads each as the
// raw dump of the same disk (ls, df, od, cp, di, trd), and a damaged image
// says what it lost and still gives the rest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"
#include "scratch_cli.h"
#include "sector_images.h"

namespace {

using kit::Bytes;
using kit::StoredDisk;

constexpr int kStatusError = 4;
constexpr int kStatusIncomplete = 6;
constexpr char kRef[] = "game.trd";

class SectorImageCli : public kit::ScratchCli {
 protected:
  bool Dsktrans(const std::string& type, const std::string& out) {
    const std::string cmd = "cd " + dir_ + " && dsktrans -itype raw -format trdos640 " + kRef + " " + out +
                            " -otype " + type + " > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }
};

bool HaveDsktrans() { return std::system("command -v dsktrans > /dev/null 2>&1") == 0; }

// Files on both sides and across track ends: a program, a screen, an array,
// code with long runs of one byte pair, and a file on a later cylinder.
kit::Disk GameDisk() {
  kit::Disk d = kit::NewDisk(0x16, "GAME");
  kit::AddBasic(d, "loader", kit::Pattern(700, 1), 650, 10);
  kit::AddCode(d, "screen", 16384, kit::Pattern(6912, 2));
  kit::AddArray(d, "scores", 40000, {5}, kit::Pattern(25, 3));
  Bytes runs;
  for (int i = 0; i < 9000; ++i) runs.push_back(static_cast<uint8_t>(i / 300 % 2 ? 0xC9 : i % 7));
  kit::AddCode(d, "level1", 32768, runs);
  d.nextTrack = 41;  // the last file on a later cylinder, side 1
  kit::AddCode(d, "music", 49152, kit::Pattern(3000, 4));
  return d;
}

// ---- Clean images -------------------------------------------------------------

TEST_F(SectorImageCli, CleanImagesReadAsTheDiskTheyHold) {
  const kit::Disk d = GameDisk();
  Put(kRef, kit::RawDump(d));
  const StoredDisk pc = kit::StoreDisk(d, 2, true);  // PC tools: H = side, 2:1 interleave
  std::vector<std::pair<std::string, Bytes>> images = {
      {"game.td0", kit::Td0(pc, false)},     {"packed.td0", kit::Td0(pc, true, "from the kit")},
      {"game.udi", kit::Udi(pc)},            {"zlib.udi", kit::Udi(pc, true)},
      {"game.fdi", kit::Fdi(pc)},            {"game.dsk", kit::Dsk(pc, false)},
      {"game.edsk", kit::Dsk(pc, true)},     {"game.img", kit::Td0(pc, true)},  // by content, not by name
  };
  if (HaveDsktrans())
    for (const std::string type : {"edsk", "dsk", "tele"}) {
      const std::string name = "dsktrans." + type;
      ASSERT_TRUE(Dsktrans(type, name));
      images.emplace_back(name, Get(name));
    }
  const std::map<std::string, Bytes> want = CopyAll({"-M0", std::string("-F") + kRef}, "ref");
  ASSERT_EQ(want.size(), 5u);
  for (const auto& [name, bytes] : images) {
    SCOPED_TRACE(name);
    Put(name, bytes);
    for (const std::vector<std::string>& cmd :
         {std::vector<std::string>{"ls", "-l"}, {"df"}, {"od", "-t1"}, {"od", "-t83", "-S"}}) {
      std::vector<std::string> mine = cmd, theirs = cmd;
      mine.push_back("-F" + name);
      theirs.insert(theirs.end(), {"-M0", std::string("-F") + kRef});
      const kit::Run a = Vemo(mine);
      EXPECT_EQ(a.status, 0) << cmd[0] << "\n" << a.err;
      EXPECT_EQ(a.err, "") << cmd[0];
      EXPECT_FALSE(a.out.empty());
      EXPECT_EQ(a.out, Vemo(theirs).out) << cmd[0];
    }
    kit::Run copy;
    EXPECT_EQ(CopyAll({"-F" + name}, "from-" + name, &copy), want);
    EXPECT_EQ(copy.status, 0) << copy.err;
    const kit::Run t = Vemo({"trd", "-F" + name, name + ".trd"});
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(t.err, "(INFO ) MakeTrd: 160 tracks of '" + name + "' written to '" + name + ".trd'\n");
    EXPECT_TRUE(Get(name + ".trd") == Get(kRef));
  }
}

// di adds the container as stored to the figures of the disk it holds.
TEST_F(SectorImageCli, DiskInfoNamesTheImage) {
  kit::Disk d = kit::NewDisk(0x19, "ONE");
  kit::AddCode(d, "code", 30000, kit::Pattern(5000, 5));
  Put("one.trd", kit::RawDump(d));
  Put("one.fdi", kit::Fdi(kit::StoreDisk(d)));
  const kit::Run ref = Vemo({"di", "-M0", "-Fone.trd"});
  const kit::Run r = Vemo({"di", "-Fone.fdi"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, ref.out +
                       "\nCONTAINER IMAGE\n"
                       "---------------\n"
                       "Kind of image..............     FDI\n"
                       "Cylinders as stored........      40\n"
                       "Sides as stored............       1\n"
                       "Damaged or missing sectors.       0\n");
}

// ---- Damage --------------------------------------------------------------------

// A Teledisk image of a worn floppy: a sector of the screen read with a CRC
// error, one not found at all, and one stored twice (a bad copy, then a good
// one). od and cp report each lost sector once and still give everything;
// cp names the damage in the copy message of the file it hit; -D4 makes the
// first ERROR end the command with status 4; trd writes the disk as read.
// ls reads the catalogue track alone, so it decodes no further and the
// damage behind it goes unreported there (it used to decode, and report,
// the whole disk: changed with the lazy decoding of Teledisk streams).
TEST_F(SectorImageCli, WornFloppyIsReportedAndStillRead) {
  const kit::Disk d = GameDisk();
  Put(kRef, kit::RawDump(d));
  StoredDisk s = kit::StoreDisk(d);
  // screen lies on logical track 1 (cylinder 0, side 1) from sector index 3.
  auto& t = kit::FindTrack(s, 0, 1)->sectors;
  t[5].crcError = true;  // R = 6
  t.erase(t.begin() + 9);  // R = 10
  kit::StoredSector bad = t[1];  // R = 2, the program's last sector: a bad copy first
  bad.crcError = true;
  bad.data.assign(256, 0xEE);
  t.insert(t.begin(), bad);
  Put("worn.td0", kit::Td0(s, true));

  // One line for the damaged track (issue 17; it was a line for each sector).
  const std::string reports =
      "(ERROR) ReadTD0: Track 0 side 1 of 'worn.td0': sector 10 is missing, read as zeros; sector 6 failed its "
      "data CRC, read as stored\n";
  const kit::Run ls = Vemo({"ls", "-Fworn.td0"});
  EXPECT_EQ(ls.status, 0);
  EXPECT_EQ(ls.err, "");
  EXPECT_EQ(ls.out, Vemo({"ls", "-M0", std::string("-F") + kRef}).out);
  const kit::Run od = Vemo({"od", "-t1", "-Fworn.td0"});
  EXPECT_EQ(od.status, 0);
  EXPECT_EQ(od.err, reports);

  kit::Run copy;
  std::map<std::string, Bytes> got = CopyAll({"-Fworn.td0"}, "worn", &copy);
  std::map<std::string, Bytes> want = CopyAll({"-M0", std::string("-F") + kRef}, "ref");
  EXPECT_EQ(copy.status, 0);
  EXPECT_EQ(copy.err, reports +
                          "(INFO ) RunLine: Program 'loader' runs from line 10\n"
                          "(INFO ) MakeCopy: BetaDisk file 'loader' copied to 'worn/loader.bas'\n"
                          "(WARN ) MakeCopy: BetaDisk file 'screen' copied to 'worn/screen.cod' with 2 damaged or "
                          "missing sectors, the first on track 1 sector 5\n"
                          "(INFO ) GetAType: 'scores' (28 bytes) contains numeric array A (5 elem. in 1 dims.)\n"
                          "(INFO ) MakeCopy: BetaDisk file 'scores' copied to 'worn/scores.nmb'\n"
                          "(INFO ) MakeCopy: BetaDisk file 'level1' copied to 'worn/level1.cod'\n"
                          "(INFO ) MakeCopy: BetaDisk file 'music' copied to 'worn/music.cod'\n");
  EXPECT_EQ(got["loader.bas"], want["loader.bas"]);  // the good copy of its last sector was taken
  Bytes screen = want["screen.cod"];
  std::fill(screen.begin() + 6 * 256, screen.begin() + 7 * 256, 0);  // the sector not found
  EXPECT_EQ(got["screen.cod"], screen);  // the CRC-failed one as stored
  EXPECT_EQ(got["music.cod"], want["music.cod"]);

  const kit::Run strict = Vemo({"od", "-t1", "-D4", "-Fworn.td0"});
  EXPECT_EQ(strict.status, kStatusError);
  EXPECT_EQ(strict.out, "");
  EXPECT_EQ(strict.err, reports);

  const kit::Run t2 = Vemo({"trd", "-Fworn.td0", "worn.trd"});
  EXPECT_EQ(t2.status, kStatusIncomplete);
  EXPECT_EQ(t2.err, reports +
                        "(WARN ) MakeTrd: 2 damaged or missing sectors of 'worn.td0' written as read\n"
                        "(INFO ) MakeTrd: 160 tracks of 'worn.td0' written to 'worn.trd'\n");
  Bytes trd = kit::RawDump(d);
  std::fill(trd.begin() + 16 * 256 + 9 * 256, trd.begin() + 16 * 256 + 10 * 256, 0);
  EXPECT_TRUE(Get("worn.trd") == trd);
}

// An image cut short: the tracks before the cut are read, the rest reported.
TEST_F(SectorImageCli, CutImageGivesTheTracksBeforeTheCut) {
  const kit::Disk d = GameDisk();
  Put(kRef, kit::RawDump(d));
  Bytes edsk = kit::Dsk(kit::StoreDisk(d), true);
  const std::size_t cut = 0x100 + 5 * 0x1100 + 0x100 + 3 * 256 + 17;  // 17 bytes into track 2 side 1, sector 4
  edsk.resize(cut);
  Put("cut.edsk", edsk);
  kit::Run copy;
  std::map<std::string, Bytes> got = CopyAll({"-M0", "-Fcut.edsk"}, "cut", &copy);
  std::map<std::string, Bytes> want = CopyAll({"-M0", std::string("-F") + kRef}, "ref");
  EXPECT_EQ(copy.status, 0);
  EXPECT_EQ(copy.err.substr(0, copy.err.find('\n') + 1),
            "(ERROR) ReadEDSK: 'cut.edsk' cut short at byte " + std::to_string(cut - 17) +
                ", in track 2 side 1; data up to the cut kept\n");
  EXPECT_EQ(got["loader.bas"], want["loader.bas"]);
  EXPECT_EQ(got["screen.cod"], want["screen.cod"]);
  EXPECT_EQ(got["music.cod"], Bytes(want["music.cod"].size(), 0));
}

}  // namespace
