// End-to-end tests of `json`: the document parses, every field of every entry
// equals what the disk builder put there, names with blanks and high bytes
// come back byte for byte, patterns and -u select entries as for ls, and the
// output passes python's json.tool on raw and AnaDisk dumps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "containers.h"
#include "disk_builder.h"
#include "sector_images.h"
#include "run_vemo.h"

namespace {

using Json = nlohmann::json;

// RunJson compares the file name with kRaw to decide whether to pass -M0, so a raw dump must be
// written under exactly this name.
constexpr char kRaw[] = "disk.trd";
constexpr char kAna[] = "disk.ana";
// Written as the little-endian word behind the loader's program. The test expects "autostart":
// null for that entry, so this value reads as no autostart line.
constexpr uint16_t kNoAutostart = 0x8000;
// Not plain ASCII, so the test expects the entry to carry name_bytes as well as the text name.
const std::string kHighName = "\x90\xA5 x";  // block graphic, token, a blank

// Catalogue slots of TestDisk.
enum Slot { kProg, kHigh, kNums, kChars, kText, kOld, kLoader, kSlots };

// Adds the files in the order of Slot, so each entry's catalogue slot equals its enumerator. kOld
// is erased after it is written, so it keeps its slot and its sectors. The loader's 100 program
// bytes are followed by four trailer bytes (marker 0x80 0xAA, then the autostart word) and given 5
// sectors, far more than they need.
kit::Disk TestDisk() {
  // The descriptor and label come back as image["descriptor"] and image["label"].
  kit::Disk d = kit::NewDisk(0x16, "TESTDISK");
  // 300 bytes stored and a program length of 250. The JSON reports start 300, length 250, and a
  // basic object with total_length 300 and program_length 250.
  kit::AddBasic(d, "my prog", kit::Pattern(300, 1), 250, 20);
  kit::AddCode(d, kHighName, 16384, kit::Pattern(6912, 2));
  kit::AddArray(d, "nums", 0x8100, {2, 5}, kit::Pattern(50, 3));
  kit::AddArray(d, "chars", 0xC200, {3, 4}, kit::Pattern(12, 4));
  kit::Entry text;
  text.name = "help";
  text.type = 't';
  text.w9 = 0x7478;  // the letters x and t
  text.w11 = 100;
  kit::AddFile(d, text, kit::Pattern(100, 5));
  kit::AddCode(d, "old", 32768, kit::Pattern(300, 6));
  kit::EraseEntry(d, kOld);
  kit::Entry loader;
  loader.name = "loader";
  loader.type = 'B';
  loader.w9 = 100;
  loader.w11 = 100;
  loader.sectors = 5;
  kit::Bytes data = kit::Pattern(100, 7);
  data.insert(data.end(), {0x80, 0xAA, kNoAutostart & 0xFF, kNoAutostart >> 8});
  kit::AddFile(d, loader, data);
  return d;
}

// Each run gets a fresh scratch directory, and vemo runs inside it, so -F takes the bare file
// name. The caller's words come after -F and the optional -M0.
kit::Run RunJson(const kit::Bytes& dump, const std::string& name, std::vector<std::string> words = {}) {
  const std::string dir = kit::ScratchDir();
  kit::WriteFile(dir + "/" + name, dump);
  std::vector<std::string> args = {"json", "-F" + name};
  if (name == kRaw) args.push_back("-M0");
  args.insert(args.end(), words.begin(), words.end());
  kit::RunOptions opt;
  opt.cwd = dir;
  return kit::RunVemo(args, opt);
}

// The bytes of a text whose characters are all below U+0100.
std::string Latin1Bytes(const std::string& utf8) {
  // Undoes UTF-8 for code points below U+0100, which take one byte below 0x80 or two bytes. For
  // the pair C2 90, (0xC2 & 0x03) << 6 = 0x80 and 0x90 & 0x3F = 0x10, giving byte 0x90. Text with
  // higher code points would come out wrong.
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<uint8_t>(utf8[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else {
      bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<uint8_t>(utf8[++i]) & 0x3F));
    }
  }
  return bytes;
}

// The eight name bytes of a catalogue entry.
std::vector<int> NameBytes(std::string name) {
  // Catalogue names are eight bytes padded with blanks, while Expected.name omits the trailing
  // blanks. The bytes are widened to 0..255 so they compare with the JSON integer array.
  name.resize(8, ' ');
  std::vector<int> bytes;
  for (char c : name) bytes.push_back(static_cast<uint8_t>(c));
  return bytes;
}

// One row per slot. The fields follow the JSON keys, with track and sector standing for
// first_track and first_sector, and agrees for length_agrees.
struct Expected {
  int slot;
  std::string name;  // the bytes without trailing blanks
  bool rawBytes;     // name_bytes present
  std::string type, extension;
  int start, length, sectors, track, sector;
  bool erased, agrees;
};

TEST(JsonCli, EveryFieldEqualsWhatTheDiskHolds) {
  // -u lists the erased entry too, so every slot appears.
  const kit::Run r = RunJson(kit::RawDump(TestDisk()), kRaw, {"-u"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Json doc = Json::parse(r.out);

  const Json& image = doc["image"];
  EXPECT_EQ(image["file"], kRaw);
  EXPECT_EQ(image["kind"], "raw");
  EXPECT_EQ(image["cylinders"], 80);
  EXPECT_EQ(image["sides"], 2);
  EXPECT_EQ(image["tracks_stored"], 160);
  EXPECT_EQ(image["descriptor"], 0x16);
  EXPECT_EQ(image["label"], "TESTDISK");
  // label_bytes is left out for this plain label, just as name_bytes is left out for plain names.
  EXPECT_FALSE(image.contains("label_bytes"));
  // files counts all seven catalogue entries, the erased one included; erased counts it alone.
  EXPECT_EQ(image["files"], kSlots);
  EXPECT_EQ(image["erased"], 1);
  // 2 + 27 + 1 + 1 + 1 + 2 + 5 sectors from sector 16: first free 55.
  EXPECT_EQ(image["free_sectors"], 2560 - 55);
  // 55 sectors at 16 per track: 55 = 3 × 16 + 7, so track 3, sector 7. The disk has 160 × 16 =
  // 2560 sectors, which gives free_sectors above.
  EXPECT_EQ(image["first_free"], Json({{"track", 3}, {"sector", 7}}));
  EXPECT_EQ(image["trdos_id"], 0x10);
  EXPECT_EQ(image["findings"], Json::array());

  // Each start position follows from the previous file's sectors, starting at sector 16. For
  // example, prog has 2 sectors, giving 18 = track 1 sector 2 for the high name, and 18 + 27 = 45
  // = track 2 sector 13 for nums. Each array's length is 5 more than its data bytes: 55 for 50 and
  // 17 for 12. The erased entry's first name byte reads back as 0x01, so name_bytes is present for
  // it.
  const std::vector<Expected> expected = {
      {kProg, "my prog", false, "B", "B", 300, 250, 2, 1, 0, false, true},
      {kHigh, kHighName, true, "C", "C", 16384, 6912, 27, 1, 2, false, true},
      {kNums, "nums", false, "D", "D", 0x8100, 55, 1, 2, 13, false, true},
      {kChars, "chars", false, "D", "D", 0xC200, 17, 1, 2, 14, false, true},
      {kText, "help", false, "t", "txt", 0x7478, 100, 1, 2, 15, false, true},
      {kOld, "\x01ld", true, "C", "C", 32768, 300, 2, 3, 0, true, true},
      {kLoader, "loader", false, "B", "B", 100, 100, 5, 3, 2, false, false},
  };
  const Json& entries = doc["entries"];
  ASSERT_EQ(entries.size(), expected.size());
  for (const Expected& x : expected) {
    SCOPED_TRACE(x.slot);
    // Valid only because -u lists every slot in slot order, so array position equals slot.
    const Json& e = entries[static_cast<std::size_t>(x.slot)];
    EXPECT_EQ(e["slot"], x.slot);
    // "name" is UTF-8 text; converting it back must give the raw catalogue bytes.
    EXPECT_EQ(Latin1Bytes(e["name"]), x.name);
    EXPECT_EQ(e.contains("name_bytes"), x.rawBytes);
    if (x.rawBytes) {
      EXPECT_EQ(e["name_bytes"].get<std::vector<int>>(), NameBytes(x.name));
    }
    EXPECT_EQ(e["type"], x.type);
    EXPECT_EQ(e["extension"], x.extension);
    EXPECT_EQ(e["start"], x.start);
    EXPECT_EQ(e["length"], x.length);
    EXPECT_EQ(e["sectors"], x.sectors);
    EXPECT_EQ(e["first_track"], x.track);
    EXPECT_EQ(e["first_sector"], x.sector);
    EXPECT_EQ(e["erased"], x.erased);
    EXPECT_EQ(e["length_agrees"], x.agrees);
    EXPECT_EQ(e["complete"], true);
  }
  EXPECT_EQ(entries[kProg]["basic"], Json({{"program_length", 250}, {"total_length", 300}, {"autostart", 20}}));
  // The trailer word 0x8000 gives a null autostart rather than a line number.
  EXPECT_EQ(entries[kLoader]["basic"], Json({{"program_length", 100}, {"total_length", 100}, {"autostart", nullptr}}));
  EXPECT_EQ(entries[kNums]["array"], Json({{"kind", "numeric"}, {"letter", "a"}, {"dimensions", {2, 5}}}));
  EXPECT_EQ(entries[kChars]["array"], Json({{"kind", "character"}, {"letter", "b$"}, {"dimensions", {3, 4}}}));
  // Only the text file and the loader have findings; every other entry must have an empty array.
  for (int slot : {kProg, kHigh, kNums, kChars, kOld}) EXPECT_EQ(entries[slot]["findings"], Json::array());
  EXPECT_EQ(entries[kText]["findings"],
            Json::parse(R"([{"severity": "note", "what": "extension", "detail": "extension \"txt\"",
                             "line": "note: extension: slot 4 \"help.txt\": extension \"txt\""}])"));
  // The program plus its 4-byte trailer is 104 bytes, which fits in one sector. The other four
  // sectors are reported as code behind the program, and length_agrees is false.
  EXPECT_EQ(entries[kLoader]["findings"],
            Json::parse(R"([{"severity": "note", "what": "loader",
                             "detail": "the program needs 1 of its 5 sectors: code behind it",
                             "line": "note: loader: slot 6 \"loader.B\": the program needs 1 of its 5 sectors: code behind it"}])"));
}

// Findings with a place carry it; those about the disk sit under image.
TEST(JsonCli, FindingsGoToTheirEntryAndTheImage) {
  kit::Disk d = TestDisk();
  // The expected finding says "TR-DOS id 00h, not 10h", so zeroing byte 0xE7 of the info sector is
  // what clears the id that the first test read as 0x10.
  kit::InfoSector(d)[0xE7] = 0;
  kit::AnaOptions opt;
  // Changes one sector header of track 1. The finding reports it as track 0 side 1 sector 1 and
  // files it under slot 0, because prog starts at logical track 1 sector 0.
  opt.editHeader = [](int track, int position, uint8_t* header) {
    if (track == 1 && position == 0) header[4] = 99;
  };
  const kit::Run r = RunJson(kit::AnaDump(d, opt), kAna);
  // These two warnings leave the exit status at 0.
  EXPECT_EQ(r.status, 0);
  const Json doc = Json::parse(r.out);
  EXPECT_EQ(doc["image"]["kind"], "AnaDisk");
  EXPECT_EQ(doc["image"]["findings"],
            // A wrong id where type and catalogue hold together is a warning (issue 17; it was damage).
            Json::parse(R"([{"severity": "warning", "what": "trdos-id", "detail": "TR-DOS id 00h, not 10h",
                             "line": "warning: trdos-id: info sector: TR-DOS id 00h, not 10h"}])"));
  EXPECT_EQ(doc["entries"][kProg]["findings"],
            Json::parse(R"([{"severity": "warning", "what": "bad-header",
                             "detail": "sector header disagrees with its place", "track": 0, "side": 1, "sector": 1,
                             "line": "warning: bad-header: slot 0 \"my prog.B\", track 0 side 1 sector 1: sector header disagrees with its place"}])"));
}

TEST(JsonCli, PatternsAndErasedFilesSelectAsForLs) {
  const kit::Bytes dump = kit::RawDump(TestDisk());
  struct Case {
    std::vector<std::string> words;
    std::vector<int> slots;
    int status = 0;
  };
  // Without -u the erased kOld is left out. "&*" matches it because its first name byte 1 is shown
  // as '&'. "*s" matches nums and chars.
  const std::vector<Case> cases = {
      {{}, {kProg, kHigh, kNums, kChars, kText, kLoader}},
      {{"-u"}, {kProg, kHigh, kNums, kChars, kText, kOld, kLoader}},
      {{"my*"}, {kProg}},
      {{"-u", "&*", "*s"}, {kNums, kChars, kOld}},
      // A name that matches nothing is no clean result: status 6 (issue 17; it was 0).
      {{"nothing"}, {}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.empty() ? "" : c.words.back());
    const kit::Run r = RunJson(dump, kRaw, c.words);
    EXPECT_EQ(r.status, c.status);
    std::vector<int> slots;
    // Even the status-6 run must print a document that parses, with an empty entries array.
    const Json doc = Json::parse(r.out);
    for (const Json& e : doc["entries"]) slots.push_back(e["slot"]);
    EXPECT_EQ(slots, c.slots);
  }
}

TEST(JsonCli, OutputPassesPythonJsonTool) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
  const std::string dir = kit::ScratchDir();
  kit::WriteFile(dir + "/" + kRaw, kit::RawDump(TestDisk()));
  kit::WriteFile(dir + "/" + kAna, kit::AnaDump(TestDisk()));
  kit::RunOptions opt;
  opt.cwd = dir;
  // The command runs through /bin/sh so that the pipes work; RunVemo is only the launcher here.
  opt.binary = "/bin/sh";
  const std::string vemo = kit::BinaryPath();
  // The second command runs only if json.tool accepted the first document. grep -c counts the
  // "slot" keys, so 7 means every entry of the AnaDisk dump, the erased one included.
  const kit::Run r = kit::RunVemo({"-c", vemo + " json -u -M0 -Fdisk.trd | python3 -m json.tool >/dev/null && " + vemo +
                                             " json -u -Fdisk.ana | python3 -m json.tool | grep -c '\"slot\"'"},
                                  opt);
  EXPECT_EQ(r.out, "7\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Every image kind gives a document that json.tool takes, naming its kind.
TEST(JsonCli, EveryImageKindPassesJsonTool) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
  const kit::Disk d = TestDisk();
  struct Kind {
    std::string file, kind;
    kit::Bytes bytes;
    std::string options;
  };
  const std::vector<Kind> kinds = {
      {kRaw, "raw", kit::RawDump(d), "-M0"},
      {kAna, "AnaDisk", kit::AnaDump(d), ""},
      {"disk.scl", "SCL", kit::Scl(d), ""},
      {"prog.$B", "Hobeta", kit::Hobeta(kit::LiveFiles(d)[kProg]), ""},
      {"disk.td0", "TD0", kit::Td0(kit::StoreDisk(d), true), ""},
      {"disk.udi", "UDI", kit::Udi(kit::StoreDisk(d)), ""},
      {"disk.fdi", "FDI", kit::Fdi(kit::StoreDisk(d)), ""},
      {"disk.dsk", "DSK", kit::Dsk(kit::StoreDisk(d), false), ""},
      {"extended.dsk", "EDSK", kit::Dsk(kit::StoreDisk(d), true), ""},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.kind);
    const std::string dir = kit::ScratchDir();
    kit::WriteFile(dir + "/" + k.file, k.bytes);
    kit::RunOptions opt;
    opt.cwd = dir;
    opt.binary = "/bin/sh";
    // The file name is single-quoted so that the shell leaves the '$' in prog.$B as it stands.
    const kit::Run r = kit::RunVemo(
        {"-c", kit::BinaryPath() + " json " + k.options + " -F'" + k.file + "' | python3 -m json.tool | grep '\"kind\"' | head -n 1"},
        opt);
    // json.tool indents 4 blanks per level, so 8 blanks is a key inside image. An array's "kind"
    // sits deeper, so head -n 1 must meet the image's kind.
    EXPECT_EQ(r.out, "        \"kind\": \"" + k.kind + "\",\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
