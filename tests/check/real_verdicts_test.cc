// check and json on real disks and archives that nobody on this project made
// (../shared/real, see its SOURCE.md): working disks get no damage, what the
// container readers report is a finding, a disk that is not TR-DOS is one
// finding, and the readers say one line per damaged track.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int kClean = 0;
constexpr int kWarnings = 1;
constexpr int kDamage = 2;

std::string RealImage(const std::string& name) { return std::string(VEMO_SOURCE_DIR) + "/../shared/real/" + name; }

// check of a real image, copied into a scratch directory so that messages
// name it by its own name.
kit::Run CheckReal(const std::string& name, const std::vector<std::string>& more = {}) {
  const std::string dir = kit::ScratchDir();
  std::filesystem::copy_file(RealImage(name), dir + "/" + name);
  std::vector<std::string> args = {"check", "-F" + name};
  args.insert(args.end(), more.begin(), more.end());
  kit::RunOptions opt;
  opt.cwd = dir;
  return kit::RunVemo(args, opt);
}

// The lines of text that are no notes: warnings, damage and the summary.
std::string WithoutNotes(const std::string& text) {
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at) + 1;
    if (text.compare(at, 6, "note: ") != 0) kept += text.substr(at, end - at);
    at = end;
  }
  return kept;
}

struct RealCase {
  const char* name;
  int status;
  std::string findings;  // every line but the notes, summary included
};

// Working TR-DOS disks and archives: status 0 or 1, never damage. The three
// that once got damage are a disk marked full (zvezdnoe), an empty
// 86-cylinder format (beta128-empty) and a free count too high (atarin).
// The Hobeta files with a bad checksum or bytes behind their end warn.
TEST(RealVerdicts, WorkingDisksGetNoDamageAndReaderWarningsAreFindings) {
  const std::vector<RealCase> cases = {
      {"EyeAche.trd", kClean, "summary: damage 0, warnings 0, notes 0\n"},
      {"Satisfaction.trd", kClean, "summary: damage 0, warnings 0, notes 4\n"},
      {"atarin.trd", kWarnings,
       "warning: free-count: info sector: 2544 free sectors, the catalogue leaves 2367\n"
       "summary: damage 0, warnings 1, notes 2\n"},
      {"test_disk.trd", kClean, "summary: damage 0, warnings 0, notes 15\n"},
      {"z80bltst.trd", kClean, "summary: damage 0, warnings 0, notes 0\n"},
      {"zx-format8.trd", kClean, "summary: damage 0, warnings 0, notes 13\n"},
      {"eyeache2.scl", kClean, "summary: damage 0, warnings 0, notes 9\n"},
      {"insult.scl", kClean, "summary: damage 0, warnings 0, notes 4\n"},
      {"beta128-empty.udi", kWarnings,
       "warning: disk-type: info sector: disk type 16h gives 160 tracks, the image holds 172\n"
       "summary: damage 0, warnings 1, notes 0\n"},
      {"success.udi", kClean, "summary: damage 0, warnings 0, notes 0\n"},
      {"zvezdnoe.udi", kWarnings,
       "warning: first-free: info sector: first free sector 160/0, the catalogue gives 14/10 (logical track/sector)\n"
       "warning: free-count: info sector: 0 free sectors, the catalogue leaves 2326\n"
       "warning: track-zero: slot 0 \"BLOK.B\", track 0 side 0 sector 10: starts in the unused rest of track 0\n"
       "summary: damage 0, warnings 3, notes 0\n"},
      {"boot.$b", kWarnings,
       "warning: reader: image: Hobeta checksum of 'boot.$b' is 70D6h; stored F056h\n"
       "summary: damage 0, warnings 1, notes 0\n"},
      {"inchob.$c", kWarnings,
       "warning: reader: image: Hobeta checksum of 'inchob.$c' is 71D6h; stored 0h\n"
       "warning: reader: image: Hobeta image 'inchob.$c' has 15 bytes after its end; ignored\n"
       "summary: damage 0, warnings 2, notes 0\n"},
      {"boot2.$b", kClean, "summary: damage 0, warnings 0, notes 0\n"},
      {"killerbean2.$c", kClean, "summary: damage 0, warnings 0, notes 0\n"},
      {"m11.$C", kClean, "summary: damage 0, warnings 0, notes 0\n"},
      {"ms1.$c", kClean, "summary: damage 0, warnings 0, notes 0\n"},
  };
  if (!std::filesystem::exists(RealImage(cases[0].name))) GTEST_SKIP() << "no real images";
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.name);
    const kit::Run r = CheckReal(c.name);
    EXPECT_EQ(WithoutNotes(r.out), c.findings);
    EXPECT_EQ(r.status, c.status);
  }
}

// json gives the same findings about the image as a whole, and the tracks the
// image holds, also beyond its disk type.
TEST(RealVerdicts, JsonTellsTheReaderFindingsAndTheTracksStored) {
  if (!std::filesystem::exists(RealImage("inchob.$c"))) GTEST_SKIP() << "no real images";
  struct JsonCase {
    const char* name;
    int tracks;
    std::vector<std::string> what;  // of the findings about the image as a whole
  };
  const std::vector<JsonCase> cases = {
      {"inchob.$c", 160, {"reader", "reader"}},
      {"beta128-empty.udi", 172, {"disk-type"}},
      {"VORON1.FDI", 162, {"not-trdos"}},
  };
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = kit::ScratchDir();
    std::filesystem::copy_file(RealImage(c.name), dir + "/" + c.name);
    kit::RunOptions opt;
    opt.cwd = dir;
    const kit::Run r = kit::RunVemo({"json", std::string("-F") + c.name, "-D5"}, opt);
    ASSERT_EQ(r.status, 0) << r.err;
    const Json doc = Json::parse(r.out);
    EXPECT_EQ(doc["image"]["tracks_stored"], c.tracks);
    std::vector<std::string> what;
    for (const Json& f : doc["image"]["findings"]) what.push_back(f["what"]);
    EXPECT_EQ(what, c.what);
  }
}

// PC disks and a protected disk whose track 0 holds no TR-DOS catalogue: one
// finding, status 2, and one reader line per damaged track with a closing
// line, where each sector had a line of its own before.
TEST(RealVerdicts, DiskThatIsNotTrDosIsOneFindingAndALinePerTrack) {
  struct NotTrDos {
    const char* name;
    const char* reader;
    int damagedTracks;
  };
  const std::vector<NotTrDos> cases = {
      {"Transylvania.td0", "ReadTD0", 82},
      {"sector_test_360k.td0", "ReadTD0", 80},
      {"VORON1.FDI", "ReadFDI", 142},
  };
  if (!std::filesystem::exists(RealImage(cases[0].name))) GTEST_SKIP() << "no real images";
  for (const NotTrDos& c : cases) {
    SCOPED_TRACE(c.name);
    const kit::Run r = CheckReal(c.name);
    EXPECT_EQ(r.out,
              "damage: not-trdos: image: no TR-DOS id (00h), disk type 00h is none: not a TR-DOS disk\n"
              "summary: damage 1, warnings 0, notes 0\n");
    EXPECT_EQ(r.status, kDamage);
    int trackLines = 0, lines = 0;
    const std::string trackLine = std::string("(ERROR) ") + c.reader + ": Track ";
    for (std::size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1) {
      ++lines;
      if (r.err.compare(at, trackLine.size(), trackLine) == 0) ++trackLines;
    }
    EXPECT_EQ(trackLines, c.damagedTracks) << r.err;
    const std::string closing = std::string("(ERROR) ") + c.reader + ": " + std::to_string(c.damagedTracks) +
                                " tracks of '" + c.name + "' damaged: ";
    EXPECT_NE(r.err.find(closing), std::string::npos) << r.err;
    // The track lines, the closing line and the mount's word on the disk type.
    EXPECT_EQ(lines, c.damagedTracks + 2) << r.err;
  }
}

}  // namespace
