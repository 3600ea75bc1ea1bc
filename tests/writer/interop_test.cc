// What put makes, against independent tools: scl2trd's disk of an archive,
// tzxlist and listbasic on the tape of a disk put made, zmakebas on BASIC
// text, and cat's text put back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers.h"
#include "disk_builder.h"
#include "scratch_cli.h"
#include "sector_images.h"
#include "tool_run.h"
#include "views/tokenise.h"

namespace {

using kit::Bytes;

constexpr int kSector = 256;
constexpr std::size_t kLabel = 8 * kSector + 0xF5;
constexpr std::size_t kLabelLen = 8;
constexpr std::size_t kSector9 = 9 * kSector;  // where scl2trd leaves its mark

// 10 PRINT "HI" and the variable a = 5.
const Bytes kProgram = {0x00, 0x0A, 0x06, 0x00, 0xF5, '"', 'H', 'I', '"', 0x0D};
const Bytes kVariables = {'a' - 0x20, 0x00, 0x00, 0x05, 0x00, 0x00};

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// BASIC, a loader with code behind its program, CODE, both arrays and a
// three-letter extension.
kit::Disk SampleDisk() {
  kit::Disk d = kit::NewDisk();
  kit::AddBasic(d, "prog", Cat(kProgram, kVariables), static_cast<uint16_t>(kProgram.size()), 10);
  kit::Entry loader;
  loader.name = "loader";
  loader.type = 'B';
  loader.w9 = loader.w11 = static_cast<uint16_t>(kProgram.size());
  loader.sectors = 3;
  Bytes data = Cat(kProgram, {0x80, 0xAA, 0x0A, 0x00});
  const Bytes code = kit::Pattern(3 * kSector - data.size(), 7);
  kit::AddFile(d, loader, Cat(data, code));
  kit::AddCode(d, "code", 32768, kit::Pattern(1435, 3));
  kit::AddArray(d, "nums", 40000, {3}, kit::Pattern(15, 5));
  kit::AddArray(d, "chars", 40000, {2, 3}, Bytes({'A', 'B', 'C', 'D', 'E', 'F'}));
  kit::Entry help;
  help.name = "help";
  help.type = 't';
  help.w9 = 'x' | 't' << 8;
  help.w11 = 300;
  kit::AddFile(d, help, kit::Pattern(300, 9));
  return d;
}

class WriterInterop : public kit::ScratchCli {};

TEST_F(WriterInterop, NewAndPutOfAnArchiveGiveScl2trdsDisk) {
  toolkit::RequireTools({"scl2trd"});
  Put("a.scl", kit::Scl(SampleDisk()));
  ASSERT_EQ(toolkit::Tool(dir_, "scl2trd a.scl ref.trd").status, 0);
  ASSERT_EQ(Vemo({"new", "-Fmine.trd"}).status, 0);
  const kit::Run r = Vemo({"put", "-Fmine.trd", "a.scl"});
  ASSERT_EQ(r.status, 0) << r.err;
  Bytes mine = Get("mine.trd"), ref = Get("ref.trd");
  ASSERT_EQ(mine.size(), ref.size());
  // The label and scl2trd's mark in sector 9 are the writer's own choice.
  for (Bytes* b : {&mine, &ref}) {
    std::fill(b->begin() + kLabel, b->begin() + kLabel + kLabelLen, 0);
    std::fill(b->begin() + kSector9, b->begin() + kSector9 + kSector, 0);
  }
  EXPECT_EQ(mine, ref);
}

TEST_F(WriterInterop, EveryFormRoundTripsThroughPut) {
  const kit::Disk src = SampleDisk();
  Put("src.trd", kit::RawDump(src));
  std::filesystem::create_directory(dir_ + "/hob");
  ASSERT_EQ(Vemo({"hob", "-M0", "-Fsrc.trd", "hob"}).status, 0);
  ASSERT_EQ(Vemo({"scl", "-M0", "-Fsrc.trd", "all.scl"}).status, 0);
  const std::vector<std::string> hob = {"hob/prog.$B", "hob/loader.$B", "hob/code.$C",
                                        "hob/nums.$D", "hob/chars.$D",  "hob/help.$t"};
  // The same disk as every other kind of image VEMO reads.
  const kit::StoredDisk stored = kit::StoreDisk(src, 2);
  Put("src.ana", kit::AnaDump(src, {2, {}}));
  Put("src.td0", kit::Td0(stored, true));
  Put("src.udi", kit::Udi(stored, true));
  Put("src.fdi", kit::Fdi(stored));
  Put("src.dsk", kit::Dsk(stored, true));
  std::vector<std::vector<std::string>> forms = {hob, {"all.scl"}, {"src.trd"}};
  for (const char* image : {"src.ana", "src.td0", "src.udi", "src.fdi", "src.dsk"}) forms.push_back({image});
  for (const std::vector<std::string>& inputs : forms) {
    std::filesystem::remove(dir_ + "/d.trd");
    ASSERT_EQ(Vemo({"new", "-Fd.trd"}).status, 0);
    std::vector<std::string> args = {"put", "-Fd.trd"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const kit::Run r = Vemo(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The same catalogue, the same sectors, the same counters: all but the label.
    Bytes d = Get("d.trd"), want = kit::RawDump(src);
    std::fill(want.begin() + kLabel, want.begin() + kLabel + kLabelLen, ' ');
    EXPECT_EQ(d, want) << inputs[0];
  }
}

TEST_F(WriterInterop, TapeOfADiskPutMadeReadsInTzxlistAndListbasic) {
  toolkit::RequireTools({"tzxlist", "listbasic"});
  Put("prog", Cat(kProgram, kVariables));
  Put("code", kit::Pattern(1000, 1));
  ASSERT_EQ(Vemo({"new", "-Fd.trd"}).status, 0);
  ASSERT_EQ(Vemo({"put", "-Fd.trd", "name=prog.B", "start=10", "prog", "name=code", "start=32768", "code"}).status, 0);
  ASSERT_EQ(Vemo({"tap", "-M0", "-Fd.trd", "all.tap"}).status, 0);
  const toolkit::ToolRun list = toolkit::Tool(dir_, "tzxlist all.tap");
  EXPECT_EQ(list.status, 0) << list.out;
  EXPECT_NE(list.out.find("Program: \"prog "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Bytes: \"code "), std::string::npos) << list.out;
  const toolkit::ToolRun basic = toolkit::Tool(dir_, "listbasic all.tap");
  EXPECT_EQ(basic.status, 0) << basic.out;
  EXPECT_NE(basic.out.find("10 PRINT \"HI\""), std::string::npos) << basic.out;
}

// BASIC text is tokenised by VEMO; these run once the tokeniser reads text.
bool TokeniserReadsText() {
  const std::string text = "10 REM x\n";
  views::BasicText out;
  std::string error;
  return views::TokeniseBasic(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out, error);
}

TEST_F(WriterInterop, CatThenPutGivesTheSameProgramAndZmakebasBytes) {
  if (!TokeniserReadsText()) GTEST_SKIP() << "the BASIC tokeniser does not read text yet";
  toolkit::RequireTools({"zmakebas"});
  const kit::Disk src = SampleDisk();
  Put("src.trd", kit::RawDump(src));
  const kit::Run cat = Vemo({"cat", "-M0", "-Fsrc.trd", "prog"});
  ASSERT_EQ(cat.status, 0) << cat.err;
  kit::WriteText(dir_ + "/prog.bas", cat.out);
  ASSERT_EQ(Vemo({"new", "-Fd.trd"}).status, 0);
  const kit::Run r = Vemo({"put", "-Fd.trd", "prog.bas"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes d = Get("d.trd"), want = kit::RawDump(src);
  EXPECT_EQ(Bytes(d.begin(), d.begin() + 16), Bytes(want.begin(), want.begin() + 16));
  EXPECT_EQ(Bytes(d.begin() + 16 * kSector, d.begin() + 17 * kSector),
            Bytes(want.begin() + 16 * kSector, want.begin() + 17 * kSector));
  // zmakebas's tape of the same text (no autostart line, as the text has
  // none) holds the same program.
  kit::WriteText(dir_ + "/p.bas", "10 PRINT \"HI\"\n");
  ASSERT_EQ(toolkit::Tool(dir_, "zmakebas -n p -o p.tap p.bas").status, 0);
  ASSERT_EQ(Vemo({"new", "-Fz.trd"}).status, 0);
  ASSERT_EQ(Vemo({"new", "-Ft.trd"}).status, 0);
  ASSERT_EQ(Vemo({"put", "-Fz.trd", "p.tap"}).status, 0);
  ASSERT_EQ(Vemo({"put", "-Ft.trd", "p.bas"}).status, 0);
  const Bytes z = Get("z.trd"), t = Get("t.trd");
  EXPECT_EQ(Bytes(t.begin() + 8, t.begin() + 16), Bytes(z.begin() + 8, z.begin() + 16));
  EXPECT_EQ(Bytes(t.begin() + 16 * kSector, t.begin() + 17 * kSector),
            Bytes(z.begin() + 16 * kSector, z.begin() + 17 * kSector));
}

// A loader's code behind its program is listed by cat as dump lines and
// comes back through put byte for byte, in the same sectors.
TEST_F(WriterInterop, CatThenPutKeepsTheCodeBehindALoader) {
  if (!TokeniserReadsText()) GTEST_SKIP() << "the BASIC tokeniser does not read text yet";
  const kit::Disk src = SampleDisk();
  Put("src.trd", kit::RawDump(src));
  const kit::Run cat = Vemo({"cat", "-M0", "-Fsrc.trd", "loader"});
  ASSERT_EQ(cat.status, 0) << cat.err;
  kit::WriteText(dir_ + "/loader.bas", cat.out);
  ASSERT_EQ(Vemo({"new", "-Fd.trd"}).status, 0);
  const kit::Run r = Vemo({"put", "-Fd.trd", "loader.bas"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes d = Get("d.trd"), want = kit::RawDump(src);
  constexpr std::size_t kEntry = 16, kLoaderSlot = 1, kLoaderSectors = 3;
  // The entry (name, type, both words, sector count) as the source holds it.
  EXPECT_EQ(Bytes(d.begin(), d.begin() + 14),
            Bytes(want.begin() + kLoaderSlot * kEntry, want.begin() + kLoaderSlot * kEntry + 14));
  const std::size_t from = static_cast<std::size_t>(want[kLoaderSlot * kEntry + 15]) * 16 * kSector +
                           want[kLoaderSlot * kEntry + 14] * kSector;
  EXPECT_EQ(Bytes(d.begin() + 16 * kSector, d.begin() + (16 + kLoaderSectors) * kSector),
            Bytes(want.begin() + from, want.begin() + from + kLoaderSectors * kSector));
}

}  // namespace
