// End-to-end tests of reading dump files: AnaDisk sector headers and their
// checks, interleave detection, raw dumps with an interleave, sequential and
// random track access, and damaged or missing input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "run_vemo.h"

namespace {

// Names of the dump files written into the scratch directory; vemo runs with that directory as its
// working directory, so these relative names reach it unchanged and appear as they stand in the
// expected messages.
constexpr char kAna[] = "disk.ana";
constexpr char kRaw[] = "disk.raw";
// Exit statuses checked below: kStatusError when an ERROR ends the command at -D4, kStatusFatal
// after any FATAL message.
constexpr int kStatusError = 4;
constexpr int kStatusFatal = 5;
// Offsets inside an AnaDisk sector header that EditOne overwrites; kHdrLength is the first of two
// length bytes, and the case of unexamined bytes writes kHdrLength + 1 as well.
constexpr int kHdrCylinder = 0;
constexpr int kHdrSide = 1;
constexpr int kHdrTrackId = 2;
constexpr int kHdrSideId = 3;
constexpr int kHdrSector = 4;
constexpr int kHdrSizeCode = 5;
constexpr int kHdrLength = 6;
// Offset of the media descriptor byte inside the info sector of track 0; the fixed-interleave test
// reads it to predict whether MountDisk complains.
constexpr int kOffDescriptor = 0xE3;

// Each test gets a fresh scratch directory and it is removed afterwards, so dumps written with Put
// never carry over between tests; within one test, Put simply overwrites the same name on every
// loop pass.
class AnaDiskCli : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = kit::ScratchDir(); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Put(const std::string& name, const kit::Bytes& bytes) {
    kit::WriteFile(dir_ + "/" + name, bytes);
  }
  // Runs vemo with dir_ as its working directory, so -Fdisk.ana and -Fdisk.raw resolve to the
  // files Put wrote.
  kit::Run Vemo(const std::vector<std::string>& args) {
    kit::RunOptions opt;
    opt.cwd = dir_;
    return kit::RunVemo(args, opt);
  }
  // od of the raw dump (written 1:1 unless said otherwise): the reference.
  std::string RawOd(const kit::Disk& d, const std::string& track, int interleave = 1) {
    // The raw dump is read with -M0, as every raw read here is, and with the same -i it was
    // written with, so its od output holds the sectors in logical order and serves as the expected
    // text for AnaDisk reads.
    Put(kRaw, kit::RawDump(d, interleave));
    kit::Run r = Vemo(
        {"od", std::string("-F") + kRaw, "-M0", "-i" + std::to_string(interleave), "-t" + track});
    // A failing reference run is reported here, rather than showing up only as a puzzling mismatch
    // in the caller.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  std::string dir_;
};

// Every data track filled with its own bytes, so that a misplaced sector shows.
kit::Disk FilledDisk(uint8_t descriptor = 0x16) {
  kit::Disk d = kit::NewDisk(descriptor);
  // Track 0 is left as NewDisk made it, so the catalogue and the descriptor stay valid. Every
  // later track is filled with a pattern seeded by its own number, e.g. track 3 with seed 3, so a
  // sector taken from the wrong track or position changes the od text.
  for (int t = 1; t < d.logicalTracks; ++t) {
    kit::Bytes fill = kit::Pattern(kit::kTrackBytes, static_cast<uint8_t>(t));
    std::copy(fill.begin(), fill.end(), kit::SectorPtr(d, t, 0));
  }
  return d;
}

// Formats a value as at least two uppercase hex digits, as the messages print it: 13 gives "0D",
// 0x11 gives "11".
std::string Hex2(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", v);
  return buf;
}

// Builds one "Invalid sector header" line as op prints it, the value read first and the expected
// one second: BadHeader("CheckHeader", "Fys. side", 5, "Calc. side", 1) gives "(ERROR)
// CheckHeader: Invalid sector header: Fys. side (05h)/Calc. side (01h)" plus a newline.
std::string BadHeader(const std::string& op, const std::string& readLabel, unsigned read,
                      const std::string& wantLabel, unsigned want) {
  return "(ERROR) " + op + ": Invalid sector header: " + readLabel + " (" + Hex2(read) + "h)/" +
         wantLabel + " (" + Hex2(want) + "h)\n";
}

// The MountDisk error for a descriptor outside 16h–19h. It does not stop the read, so callers
// expect it mixed in with the other messages.
std::string Msg37(const std::string& file, unsigned descriptor) {
  return "(ERROR) MountDisk: File '" + file +
         "' probably not a BetaDisk; media descriptor: " + Hex2(descriptor) + "h\n";
}

// The FATAL line for a dump that ends before the bytes a read needs; the dump is named by its base
// name only.
std::string EndOfFile(const std::string& base) {
  return "(FATAL) FillBuf: Unexpected end of file '" + base + "'\n";
}

// The lines of text that contain needle.
std::vector<std::string> LinesWith(const std::string& text, const std::string& needle) {
  // Lines are returned without their newline. An empty needle matches every line, which is how the
  // copy test splits stderr into lines.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(needle) != std::string::npos) lines.push_back(line);
  return lines;
}

// Changes one header byte of one sector of the dump.
kit::AnaOptions EditOne(int track, int position, std::vector<std::pair<int, uint8_t>> bytes,
                        int interleave = 1) {
  // The callback runs for every header the dump builder writes; only the one at the given track
  // and position, a place in the track rather than a sector number, is changed. The lambda
  // captures by value, so the options stay usable after this call returns.
  kit::AnaOptions opt;
  opt.interleave = interleave;
  opt.editHeader = [=](int t, int p, uint8_t* h) {
    if (t != track || p != position) return;
    for (const auto& [at, value] : bytes) h[at] = value;
  };
  return opt;
}

// ---- Interleave detection ------------------------------------------------

struct DetectCase {
  // Interleave the dump is written with; the reader is expected to find it on its own.
  int interleave;
  // Each value of the "Interleave adjusted" DEBUG message, in the order it is printed.
  std::vector<int> adjusted;  // message 23 values, in order
};

// 1:1 prints no adjustment. Most interleaves print exactly one, to their own value, but 6:1 prints
// two: first to 2 and then to 6.
const DetectCase kDetectCases[] = {
    {1, {}}, {2, {2}}, {3, {3}}, {4, {4}}, {5, {5}}, {6, {2, 6}}, {7, {7}}, {8, {8}},
};

// The reference is track 3 of the 1:1 raw dump. Every interleave must give it exactly, with an
// empty stderr and status 0. At -D0 the adjustments become visible, while no ERROR line may
// appear.
TEST_F(AnaDiskCli, InterleaveIsDetectedAndLaterTracksReadInThatOrder) {
  kit::Disk d = FilledDisk();
  const std::string want = RawOd(d, "3");
  for (const DetectCase& c : kDetectCases) {
    SCOPED_TRACE(testing::Message() << "interleave " << c.interleave << ":1");
    kit::AnaOptions opt;
    opt.interleave = c.interleave;
    Put(kAna, kit::AnaDump(d, opt));

    // -t3 reads past track 0, where the interleave is worked out, so a wrong order found there
    // would scramble the data of track 3.
    kit::Run quiet = Vemo({"od", std::string("-F") + kAna, "-t3"});
    EXPECT_EQ(quiet.out, want);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.status, 0);

    kit::Run debug = Vemo({"od", std::string("-F") + kAna, "-t3", "-D0"});
    std::vector<std::string> want23;
    for (int n : c.adjusted)
      want23.push_back("(DEBUG) GetILeave: Interleave adjusted; now set to " + std::to_string(n) +
                       ":1");
    EXPECT_EQ(LinesWith(debug.err, "Interleave adjusted"), want23);
    EXPECT_EQ(LinesWith(debug.err, "(ERROR)"), std::vector<std::string>{});
    EXPECT_EQ(debug.out, want);
    EXPECT_EQ(debug.status, 0);
  }
}

// On a 2:1 dump the trace should name sector 9 at position 1, both as expected and as read.
TEST_F(AnaDiskCli, HeaderTraceNamesExpectedAndReadPositions) {
  kit::Disk d = FilledDisk();
  kit::AnaOptions opt;
  opt.interleave = 2;
  Put(kAna, kit::AnaDump(d, opt));
  kit::Run r = Vemo({"od", std::string("-F") + kAna, "-t3", "-D0"});
  // Track 3 is cylinder 1, side 1; position 1 of 2:1 holds sector 9.
  std::vector<std::string> lines = LinesWith(r.err, "Expected Tk1/Sd1/Sc9;");
  // The buffer offset follows the sector number, not the position: sector 9 lands at (9 - 1) * 256
  // = 0800h, even though it was found at position 1.
  EXPECT_EQ(lines, std::vector<std::string>{
                       "(DEBUG) CheckHeader: Expected Tk1/Sd1/Sc9; read Tk1/Sd1/Sc9 in buffer at "
                       "offset 0800h"});
  EXPECT_EQ(r.status, 0);
}

struct FixedCase {
  int written;  // interleave of the dump
  int fixed;    // value given to -i
};

// Each pair has a fixed order that differs from the written one, so at least one position
// disagrees.
constexpr FixedCase kFixedCases[] = {{2, 1}, {6, 1}, {2, 6}};

// With -i the order is not detected. Each position where the written and fixed orders disagree is
// reported twice: by GetILeave on track 0 and by CheckHeader on track 1.
TEST_F(AnaDiskCli, FixedInterleaveReportsEveryMismatchAndKeepsItsOrder) {
  kit::Disk d = FilledDisk();
  for (const FixedCase& c : kFixedCases) {
    SCOPED_TRACE(testing::Message() << "written " << c.written << ":1, fixed " << c.fixed << ":1");
    kit::AnaOptions opt;
    opt.interleave = c.written;
    Put(kAna, kit::AnaDump(d, opt));
    const std::string fixed = "-i" + std::to_string(c.fixed);
    kit::Run r = Vemo({"od", std::string("-F") + kAna, fixed, "-t1"});

    // Both vectors give the 1-based sector number expected at each position of a track; positions
    // where they agree produce no message.
    auto found = kit::InterleaveOrder(c.written);
    auto used = kit::InterleaveOrder(c.fixed);
    std::string track0, track1;
    for (int p = 0; p < kit::kSectorsPerTrack; ++p) {
      if (found[p] == used[p]) continue;
      track0 += BadHeader("GetILeave", "Fys. sector", found[p], "Calc. sector", used[p]);
      track1 += BadHeader("CheckHeader", "Fys. sector", found[p], "Calc. sector", used[p]);
    }
    // The data went by the fixed order: logical sector s of track 0 holds the
    // sector found at the position where the fixed order expects s + 1.
    int infoPos =
        static_cast<int>(std::find(used.begin(), used.end(), kit::kInfoSector + 1) - used.begin());
    uint8_t desc = kit::SectorPtr(d, 0, found[infoPos] - 1)[kOffDescriptor];
    std::string mount = (desc < 0x16 || desc > 0x19) ? Msg37(kAna, desc) : "";
    // The expected order puts the mount message after every track 0 message and before every track
    // 1 message, since the disk is mounted between reading those two tracks.
    EXPECT_EQ(r.err, track0 + mount + track1);
    // A raw dump written the same way and read with the same fixed order
    // gives the same sectors.
    Put(kRaw, kit::RawDump(d, c.written));
    kit::Run raw = Vemo({"od", std::string("-F") + kRaw, "-M0", fixed, "-t1"});
    EXPECT_EQ(r.out, raw.out);
    EXPECT_NE(r.out, RawOd(d, "1"));
    EXPECT_EQ(r.status, 0);
  }
}

// When -i matches how the dump was written, neither an adjustment nor an error is printed, and
// track 4 reads exactly as in the raw reference.
TEST_F(AnaDiskCli, FixedInterleaveThatMatchesGivesNoMessage) {
  kit::Disk d = FilledDisk();
  kit::AnaOptions opt;
  opt.interleave = 5;
  Put(kAna, kit::AnaDump(d, opt));
  kit::Run r = Vemo({"od", std::string("-F") + kAna, "-i5", "-t4", "-D0"});
  EXPECT_EQ(LinesWith(r.err, "Interleave adjusted"), std::vector<std::string>{});
  EXPECT_EQ(LinesWith(r.err, "(ERROR)"), std::vector<std::string>{});
  EXPECT_EQ(r.out, RawOd(d, "4"));
}

// ---- Header checks ---------------------------------------------------------

struct HeaderCase {
  const char* what;
  std::vector<std::pair<int, uint8_t>> bytes;
  // Expected text after "Invalid sector header: ", in the order CheckHeader prints it.
  std::vector<std::string> messages;  // CheckHeader messages, in order
};

// Track 2 is cylinder 1, side 0; position 3 of a 1:1 track holds sector 4.
const HeaderCase kHeaderCases[] = {
    {"recorded track differs", {{kHdrTrackId, 5}}, {"Fys. track (01h)/Log. track (05h)"}},
    {"both track bytes wrong alike",
     {{kHdrCylinder, 7}, {kHdrTrackId, 7}},
     {"Fys. track (07h)/Calc. track (01h)"}},
    {"both track bytes wrong apart",
     {{kHdrCylinder, 7}, {kHdrTrackId, 9}},
     {"Fys. track (07h)/Log. track (09h)", "Fys. track (07h)/Calc. track (01h)"}},
    {"side wrong", {{kHdrSide, 1}}, {"Fys. side (01h)/Calc. side (00h)"}},
    {"sector wrong", {{kHdrSector, 13}}, {"Fys. sector (0Dh)/Calc. sector (04h)"}},
    {"every field wrong",
     {{kHdrCylinder, 7}, {kHdrSide, 1}, {kHdrTrackId, 9}, {kHdrSector, 13}},
     {"Fys. track (07h)/Log. track (09h)", "Fys. track (07h)/Calc. track (01h)",
      "Fys. side (01h)/Calc. side (00h)", "Fys. sector (0Dh)/Calc. sector (04h)"}},
    {"sector 0", {{kHdrSector, 0}}, {"Fys. sector (00h)/Calc. sector (04h)"}},
    {"bytes that are not examined",
     {{kHdrSideId, 0xEE}, {kHdrSizeCode, 0x07}, {kHdrLength, 0x12}, {kHdrLength + 1, 0x34}},
     {}},
};

// Only the header at track 2, position 3 is edited, so the data bytes are unchanged: output must
// equal the reference and status must be 0. Below -D4 every header error is printed, and none of
// them stops the read.
TEST_F(AnaDiskCli, EveryFailingHeaderCheckIsReportedAndTheDataStays) {
  kit::Disk d = FilledDisk();
  const std::string want = RawOd(d, "2");
  for (const HeaderCase& c : kHeaderCases) {
    SCOPED_TRACE(c.what);
    Put(kAna, kit::AnaDump(d, EditOne(2, 3, c.bytes)));
    kit::Run r = Vemo({"od", std::string("-F") + kAna, "-t2"});
    std::string err;
    for (const std::string& m : c.messages)
      err += "(ERROR) CheckHeader: Invalid sector header: " + m + "\n";
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(AnaDiskCli, HeaderTraceShowsWhatWasRead) {
  kit::Disk d = FilledDisk();
  // kHeaderCases[5] is the case with every field wrong. The trace prints what was read in decimal
  // (Tk7/Sd1/Sc13), and the offset 0300h is (4 - 1) * 256 for expected sector 4.
  Put(kAna, kit::AnaDump(d, EditOne(2, 3, kHeaderCases[5].bytes)));
  kit::Run r = Vemo({"od", std::string("-F") + kAna, "-t2", "-D0"});
  EXPECT_EQ(LinesWith(r.err, "Expected Tk1/Sd0/Sc4;"),
            std::vector<std::string>{"(DEBUG) CheckHeader: Expected Tk1/Sd0/Sc4; read "
                                     "Tk7/Sd1/Sc13 in buffer at offset 0300h"});
}

// At -D4 the first header error ends the command before any output. Only the Fys./Log. track line
// is printed, since it is checked first.
TEST_F(AnaDiskCli, BadHeaderIsFatalAtDebugLevel4) {
  kit::Disk d = FilledDisk();
  Put(kAna, kit::AnaDump(d, EditOne(2, 3, kHeaderCases[5].bytes)));
  kit::Run r = Vemo({"od", std::string("-F") + kAna, "-t2", "-D4"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, BadHeader("CheckHeader", "Fys. track", 7, "Log. track", 9));
  EXPECT_EQ(r.status, kStatusError);
}

// At -D5 even these errors print nothing, and the whole track is dumped as usual.
TEST_F(AnaDiskCli, BadHeadersAreSilentAtDebugLevel5) {
  kit::Disk d = FilledDisk();
  Put(kAna, kit::AnaDump(d, EditOne(2, 3, kHeaderCases[5].bytes)));
  kit::Run r = Vemo({"od", std::string("-F") + kAna, "-t2", "-D5"});
  EXPECT_EQ(r.out, RawOd(d, "2"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

struct Track0Case {
  const char* what;
  int position;
  std::vector<std::pair<int, uint8_t>> bytes;
  std::string err;
};

// On a 1:1 track 0, positions 0, 5 and 15 expect sectors 1, 6 and 16 (10h). Sector numbers 0 and
// 17 fit no position of any interleave. The wrong side, in contrast, is reported by CheckHeader
// rather than GetILeave.
const Track0Case kTrack0Cases[] = {
    {"sector 0 at the first position",
     0,
     {{kHdrSector, 0}},
     BadHeader("GetILeave", "Fys. sector", 0x00, "Calc. sector", 0x01)},
    {"sector 17 in the middle",
     5,
     {{kHdrSector, 17}},
     BadHeader("GetILeave", "Fys. sector", 0x11, "Calc. sector", 0x06)},
    {"sector 0 at the last position",
     15,
     {{kHdrSector, 0}},
     BadHeader("GetILeave", "Fys. sector", 0x00, "Calc. sector", 0x10)},
    {"wrong side on the catalogue track",
     2,
     {{kHdrSide, 1}},
     BadHeader("CheckHeader", "Fys. side", 0x01, "Calc. side", 0x00)},
};

// The added file puts data on track 1 and into the catalogue. For every damaged track 0 header,
// the track 0 dump stays intact, and at -D0 track 2 shows no interleave adjustment and reads as in
// the 1:1 reference.
TEST_F(AnaDiskCli, UnmatchableSectorNumbersOnTrack0KeepTheSequence) {
  kit::Disk d = FilledDisk();
  kit::AddCode(d, "code", 32768, kit::Pattern(700, 3));
  const std::string want0 = RawOd(d, "0");
  const std::string want2 = RawOd(d, "2");
  for (const Track0Case& c : kTrack0Cases) {
    SCOPED_TRACE(c.what);
    Put(kAna, kit::AnaDump(d, EditOne(0, c.position, c.bytes)));
    kit::Run r = Vemo({"od", std::string("-F") + kAna, "-t0"});
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, want0);
    EXPECT_EQ(r.status, 0);

    kit::Run debug = Vemo({"od", std::string("-F") + kAna, "-t2", "-D0"});
    EXPECT_EQ(LinesWith(debug.err, "Interleave adjusted"), std::vector<std::string>{});
    EXPECT_EQ(debug.out, want2);
  }
}

TEST_F(AnaDiskCli, SectorMismatchOffTrack0NeverChangesTheInterleave) {
  // Position 1 of track 1 claims sector 9, as a 2:1 track would.
  kit::Disk d = FilledDisk();
  // Only track 0 can change the interleave: this lone mismatch on track 1 is reported by
  // CheckHeader against the expected sector 2, and track 2 is still read 1:1.
  Put(kAna, kit::AnaDump(d, EditOne(1, 1, {{kHdrSector, 9}})));
  kit::Run r = Vemo({"od", std::string("-F") + kAna, "-t2", "-D0"});
  EXPECT_EQ(LinesWith(r.err, "Interleave adjusted"), std::vector<std::string>{});
  EXPECT_EQ(
      LinesWith(r.err, "(ERROR)"),
      std::vector<std::string>{
          "(ERROR) CheckHeader: Invalid sector header: Fys. sector (09h)/Calc. sector (02h)"});
  EXPECT_EQ(r.out, RawOd(d, "2"));
}

// ---- Raw dumps -------------------------------------------------------------

TEST_F(AnaDiskCli, RawDumpsAreReadInTheGivenInterleave) {
  // A raw dump carries no sector headers, so it reads correctly only because each loop pass gives
  // -i the same value the dump was written with, for every interleave from 1 to 8.
  kit::Disk d = FilledDisk();
  const std::string want = RawOd(d, "1");
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(testing::Message() << "interleave " << n << ":1");
    EXPECT_EQ(RawOd(d, "1", n), want);
  }
}

TEST_F(AnaDiskCli, RawDumpGetsNoInterleaveDetection) {
  // A raw dump written 2:1 but read 1:1 comes out shuffled: the second block
  // (sector 9) lands in logical sector 1, and the info sector gets sector 5.
  kit::Disk d = FilledDisk();
  Put(kRaw, kit::RawDump(d, 2));
  // Under -M0 no detection takes place. The shuffled info sector shows up as a 00h descriptor, and
  // status is still 0.
  kit::Run r = Vemo({"od", std::string("-F") + kRaw, "-M0", "-t1", "-D0"});
  EXPECT_EQ(LinesWith(r.err, "Interleave adjusted"), std::vector<std::string>{});
  EXPECT_EQ(LinesWith(r.err, "(ERROR)"),
            std::vector<std::string>{"(ERROR) MountDisk: File 'disk.raw' probably not a BetaDisk; "
                                     "media descriptor: 00h"});
  EXPECT_NE(r.out, RawOd(d, "1"));
  EXPECT_EQ(r.status, 0);
}

// ---- Sequential and random access -----------------------------------------

TEST_F(AnaDiskCli, SequentialAccessChecksEveryTrackOnTheWay) {
  kit::Disk d = FilledDisk();
  // Track 3 is cylinder 1, side 1.
  Put(kAna, kit::AnaDump(d, EditOne(3, 7, {{kHdrSide, 5}})));
  // The header at track 3, position 7 claims side 5. The ERROR appears only in runs that actually
  // read track 3.
  const std::string bad = BadHeader("CheckHeader", "Fys. side", 5, "Calc. side", 1);
  // -S- makes vemo read every track from the start up to the one asked for, so -t5 passes track 3
  // and -t2 stops before it. -S goes straight to the track, so -t5 never touches track 3 while -t3
  // does.
  struct {
    const char* track;
    const char* seek;
    std::string err;
  } cases[] = {
      {"-t5", "-S-", bad},
      {"-t5", "-S", ""},
      {"-t3", "-S", bad},
      {"-t2", "-S-", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.track << " " << c.seek);
    kit::Run r = Vemo({"od", std::string("-F") + kAna, c.track, c.seek});
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, RawOd(d, std::string(c.track).substr(2)));
    EXPECT_EQ(r.status, 0);
  }
}

// The dump is cut to tracks 0–3, and track 2 has a wrong side. Sequential access reads up to the
// end first, so it reports track 2's header and then the end of file. With -S it seeks at once and
// reports only the end of file. Both runs end fatally with no output.
TEST_F(AnaDiskCli, PastTheEndSequentialReadsUpToTheEndFirst) {
  kit::Disk d = FilledDisk();
  kit::Bytes dump = kit::AnaDump(d, EditOne(2, 0, {{kHdrSide, 1}}));
  dump.resize(4 * kit::kAnaTrackBytes);
  Put(kAna, dump);
  const std::string bad = BadHeader("CheckHeader", "Fys. side", 1, "Calc. side", 0);
  kit::Run seq = Vemo({"od", std::string("-F") + kAna, "-t6"});
  EXPECT_EQ(seq.out, "");
  EXPECT_EQ(seq.err, bad + EndOfFile(kAna));
  EXPECT_EQ(seq.status, kStatusFatal);

  kit::Run rnd = Vemo({"od", std::string("-F") + kAna, "-t6", "-S"});
  EXPECT_EQ(rnd.out, "");
  EXPECT_EQ(rnd.err, EndOfFile(kAna));
  EXPECT_EQ(rnd.status, kStatusFatal);
}

TEST_F(AnaDiskCli, CopyCannotGoBackUnderSequentialAccess) {
  // The catalogue names a file on track 5 before one on track 3.
  kit::Disk d = kit::NewDisk(0x16);
  // nextTrack sets where AddCode places the next file's data, so "late" gets the earlier catalogue
  // entry but lies beyond "early".
  d.nextTrack = 5;
  kit::AddCode(d, "late", 32768, kit::Pattern(256, 1));
  d.nextTrack = 3;
  kit::AddCode(d, "early", 32768, kit::Pattern(256, 2));
  Put(kAna, kit::AnaDump(d));
  std::filesystem::create_directory(dir_ + "/seq");
  std::filesystem::create_directory(dir_ + "/rnd");

  // Without -S, copying "late" moves the position past track 3, so "early" can no longer be
  // reached. It is skipped with an ERROR and a WARN, and the status stays 0.
  kit::Run seq = Vemo({"cp", std::string("-F") + kAna, "-C0", "*", "seq"});
  std::vector<std::string> lines = LinesWith(seq.err, "");
  ASSERT_EQ(lines.size(), 3u) << seq.err;
  // rfind with position 0 tests a prefix, because the host name of the copy is left out of the
  // check.
  EXPECT_EQ(lines[0].rfind("(INFO ) MakeCopy: BetaDisk file 'late' copied to '", 0), 0u);
  EXPECT_EQ(lines[1], "(ERROR) SeekTrk: Sequential access failed on track 3 of file 'disk.ana'");
  EXPECT_EQ(lines[2], "(WARN ) MakeCopy: BetaDisk file 'early' skipped");
  EXPECT_EQ(seq.status, 0);
  auto files = std::filesystem::directory_iterator(dir_ + "/seq");
  EXPECT_EQ(std::distance(begin(files), end(files)), 1);

  // With -S both files are copied in catalogue order, and no access failure is reported.
  kit::Run rnd = Vemo({"cp", std::string("-F") + kAna, "-C0", "-S", "*", "rnd"});
  EXPECT_EQ(LinesWith(rnd.err, "copied to").size(), 2u) << rnd.err;
  auto both = std::filesystem::directory_iterator(dir_ + "/rnd");
  EXPECT_EQ(std::distance(begin(both), end(both)), 2);
  EXPECT_EQ(LinesWith(rnd.err, "access failed"), std::vector<std::string>{});
  EXPECT_EQ(rnd.status, 0);
}

// ---- Damaged and missing input ----------------------------------------------

struct CutCase {
  const char* what;
  std::size_t size;  // bytes kept of the AnaDisk dump
  const char* track;
};

// One AnaDisk record, a sector header followed by its data block; cut sizes below are built from
// it.
constexpr std::size_t kRec = kit::kAnaHeaderSize + kit::kSectorSize;
// Each cut falls at a different kind of place: nothing at all, within the first track, inside a
// header or a data block of track 0 or track 3, or exactly at the start of track 4.
constexpr CutCase kCutCases[] = {
    {"empty file", 0, "-t0"},
    {"one byte", 1, "-t0"},
    {"shorter than one track", 1000, "-t0"},
    {"one byte short of a track", kit::kAnaTrackBytes - 1, "-t0"},
    {"inside a header of track 0", 5 * kRec + 3, "-t0"},
    {"inside a data block of track 0", 5 * kRec + kit::kAnaHeaderSize + 100, "-t0"},
    {"inside a header of track 3", 3 * kit::kAnaTrackBytes + 9 * kRec + 7, "-t3"},
    {"inside a data block of track 3", 3 * kit::kAnaTrackBytes + 15 * kRec + 200, "-t3"},
    {"right after track 3", 4 * kit::kAnaTrackBytes, "-t4"},
};

// For both access modes, every cut gives the end-of-file line alone: no partial dump on stdout and
// nothing else on stderr.
TEST_F(AnaDiskCli, DumpCutShortEndsWithUnexpectedEndOfFile) {
  kit::Disk d = FilledDisk();
  const kit::Bytes full = kit::AnaDump(d);
  for (const CutCase& c : kCutCases) {
    SCOPED_TRACE(c.what);
    Put(kAna, kit::Bytes(full.begin(), full.begin() + static_cast<long>(c.size)));
    for (const char* seek : {"-S-", "-S"}) {
      SCOPED_TRACE(seek);
      kit::Run r = Vemo({"od", std::string("-F") + kAna, c.track, seek});
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, EndOfFile(kAna));
      EXPECT_EQ(r.status, kStatusFatal);
    }
  }
}

TEST_F(AnaDiskCli, EveryDiskCommandStopsOnATooShortDump) {
  constexpr std::size_t kKept = 3000;  // inside the twelfth sector of track 0
  kit::Bytes dump = kit::AnaDump(FilledDisk());
  dump.resize(kKept);
  Put(kAna, dump);
  // Each of these commands has to read track 0 to mount the disk, so each one stops with the same
  // FATAL line and prints nothing on stdout.
  for (const char* cmd : {"ls", "df", "di", "od"}) {
    SCOPED_TRACE(cmd);
    kit::Run r = Vemo({cmd, std::string("-F") + kAna});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, EndOfFile(kAna));
    EXPECT_EQ(r.status, kStatusFatal);
  }
  std::filesystem::create_directory(dir_ + "/out");
  kit::Run cp = Vemo({"cp", std::string("-F") + kAna, "*", "out"});
  EXPECT_EQ(cp.err, EndOfFile(kAna));
  EXPECT_EQ(cp.status, kStatusFatal);
}

TEST_F(AnaDiskCli, MessagesNameTheDumpByItsBaseName) {
  std::filesystem::create_directory(dir_ + "/sub");
  kit::Bytes dump = kit::AnaDump(FilledDisk());
  // The dump ends inside the first data block.
  dump.resize(kit::kAnaHeaderSize + 100);
  kit::WriteFile(dir_ + "/sub/short.ana", dump);
  // Forward slash, backslash and doubled or "./" path spellings must all reduce to the base name
  // "short.ana" in the message.
  for (const char* path : {"-Fsub/short.ana", "-Fsub\\short.ana", "-F./sub//short.ana"}) {
    SCOPED_TRACE(path);
    kit::Run r = Vemo({"di", path});
    EXPECT_EQ(r.err, EndOfFile("short.ana"));
    EXPECT_EQ(r.status, kStatusFatal);
  }
}

// A dump that cannot be opened is named exactly as given. With no -F, or an empty one, the name is
// empty.
TEST_F(AnaDiskCli, MissingDumpIsNamedByItsFullPath) {
  struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"di", "-Fnothere.ana"}, "(FATAL) MountDisk: Unable to mount file 'nothere.ana'\n"},
      {{"od", "-Fsub/nothere.ana"}, "(FATAL) MountDisk: Unable to mount file 'sub/nothere.ana'\n"},
      {{"df"}, "(FATAL) MountDisk: Unable to mount file ''\n"},
      {{"ls", "-F"}, "(FATAL) MountDisk: Unable to mount file ''\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    kit::Run r = Vemo(c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, kStatusFatal);
  }
}

TEST_F(AnaDiskCli, DirectoryGivenAsTheDumpIsRefused) {
  std::filesystem::create_directory(dir_ + "/adir");
  for (const char* cmd : {"di", "od"}) {
    SCOPED_TRACE(cmd);
    kit::Run r = Vemo({cmd, "-Fadir"});
    EXPECT_EQ(r.out, "");
    // Opening a directory fails on some systems, reading it on others.
    EXPECT_TRUE(r.err == "(FATAL) MountDisk: Unable to mount file 'adir'\n" ||
                r.err == "(FATAL) FillBuf: Unknown error reading file 'adir'\n")
        << r.err;
    EXPECT_EQ(r.status, kStatusFatal);
  }
}

// A 00h descriptor prints the MountDisk ERROR only once. Track 159, the last of a 160-track disk,
// is still dumped exactly as in the raw reference.
TEST_F(AnaDiskCli, UnknownDescriptorIsReportedAndTheDiskStillRead) {
  kit::Disk d = FilledDisk(0x00);
  Put(kAna, kit::AnaDump(d));
  kit::Run r = Vemo({"od", std::string("-F") + kAna, "-t159"});
  EXPECT_EQ(r.err, Msg37(kAna, 0x00));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, RawOd(d, "159"));
}

// Garbage of many sizes, read every way: the tool must end by itself with one
// of its own statuses, never by a signal, a sanitizer report or by hanging.
TEST_F(AnaDiskCli, GarbageNeverCrashes) {
  // The sizes sit on and just around 8, 264, 4096 and 4224 bytes, and on multiples of 4224, so
  // each cut lands on both sides of those boundaries.
  constexpr std::size_t kSizes[] = {0,    1,    7,    8,    263,  264,           4095,
                                    4096, 4223, 4224, 4225, 9000, 3 * 4224 + 17, 40 * 4224};
  struct Command {
    std::vector<std::string> options;
    std::vector<std::string> words;  // after the options
  };
  const Command commands[] = {
      {{"di"}, {}},
      {{"df"}, {}},
      {{"ls", "-l", "-u"}, {}},
      {{"od", "-t3"}, {}},
      {{"od", "-t39", "-S"}, {}},
      {{"od", "-c", "-t1"}, {}},
      {{"cp", "-u", "-S", "-C4"}, {"*", "out"}},
  };
  std::filesystem::create_directory(dir_ + "/out");
  for (std::size_t size : kSizes) {
    // The pattern is seeded with the size, so every size also brings different bytes.
    Put(kAna, kit::Pattern(size, static_cast<uint8_t>(size)));
    // Every garbage file is read both as a raw dump (-M0) and as an AnaDisk dump (-M1), at a level
    // where ERRORs pass (-D2) and at one where they end the command (-D4).
    for (const char* media : {"-M0", "-M1"})
      for (const char* level : {"-D2", "-D4"})
        for (const Command& cmd : commands) {
          std::vector<std::string> args = cmd.options;
          args.insert(args.end(), {std::string("-F") + kAna, media, level});
          args.insert(args.end(), cmd.words.begin(), cmd.words.end());
          kit::RunOptions opt;
          opt.cwd = dir_;
          // Bounds each run, so a hang ends in a failed status check instead of stalling the test
          // run.
          opt.timeoutSeconds = 10;
          kit::Run r = kit::RunVemo(args, opt);
          // A disk command ends normally, by an ERROR at -D4 or by a FATAL.
          EXPECT_TRUE(r.status == 0 || r.status == kStatusError || r.status == kStatusFatal)
              << "status " << r.status << ", size " << size << " " << media << " " << level << " "
              << cmd.options[0] << "\n"
              << r.err.substr(0, 2000);
        }
  }
}

}  // namespace
