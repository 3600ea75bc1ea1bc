// End-to-end tests of the words that make and change images (new, put, rm,
// ren, label, pack, boot): the built binary on disks made here, every byte of
// the result compared with what TR-DOS 5.03 leaves (FORMAT, SAVE, ERASE, NEW,
// MOVE), the refusals that must leave the image byte for byte as it was, and
// replays of disks another writer made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "containers.h"
#include "disk_builder.h"
#include "run_vemo.h"
#include "scratch_cli.h"

namespace {

using kit::Bytes;

// Bytes in one TR-DOS sector; every offset below counts in these, with 16 sectors to a track, so
// track T sector S starts at (T * 16 + S) * 256.
constexpr int kSector = 256;
// Offset 2048 of sector 8 on track 0. The counters the tests read sit from kInfo + 0xE1 on; sector
// 0 holds the catalogue.
constexpr int kInfo = 8 * kSector;
// Exit status of new when the target file already exists.
constexpr int kStatusFatal = 5;
// Exit status of every refusal in these tests that leaves the image as it was, and of a wait for
// the lock that gives up.
constexpr int kStatusIncomplete = 6;

// Little-endian 16-bit word: the low byte comes first, so 40000 (0x9C40) is stored as 40 9C.
int Word(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
// Catalogue entries are 16 bytes from image offset 0. Byte 8 is the type, 9-10 and 11-12 are the
// two words, 13 is the sector count, 14 the first sector and 15 the first track.
const uint8_t* EntryOf(const Bytes& disk, int slot) { return disk.data() + slot * 16; }
// Copies n bytes from offset at, so whole regions compare in one EXPECT_EQ.
Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Adds to ScratchCli's Vemo, Get, Put and dir_ the few command shapes these tests repeat.
class WriterCli : public kit::ScratchCli {
 protected:
  // A blank disk through new; fails the test when new does not succeed.
  void New(const std::string& name, const std::vector<std::string>& words = {}) {
    // Extra words such as tracks=40, sides=1 or label=... follow the image name, just as a user
    // would type them.
    std::vector<std::string> args = {"new", "-F" + name};
    args.insert(args.end(), words.begin(), words.end());
    const kit::Run r = Vemo(args);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // Returns the run without asserting, so refusal tests can compare status and err themselves.
  kit::Run PutOn(const std::string& image, const std::vector<std::string>& words) {
    std::vector<std::string> args = {"put", "-F" + image};
    args.insert(args.end(), words.begin(), words.end());
    return Vemo(args);
  }
  // -M0 output lists one name per line, so tests compare against strings like "a\n". Check reports
  // only the status, and 0 means check found nothing.
  std::string Ls(const std::string& image) { return Vemo({"ls", "-M0", "-F" + image}).out; }
  int Check(const std::string& image) { return Vemo({"check", "-M0", "-F" + image}).status; }
};

// ---- new ---------------------------------------------------------------------
TEST_F(WriterCli, NewFormatsTheFourDiskTypesAsTrdosDoes) {
  // words for new, the type byte expected at kInfo + 0xE3 and the free count expected at kInfo +
  // 0xE5. Worked: 80 x 2 x 16 = 2560 sectors less track 0's 16 gives 2544; 40 x 1 x 16 = 640 gives
  // 624.
  struct Case {
    std::vector<std::string> words;
    uint8_t type;
    int free;
  } cases[] = {
      {{}, 0x16, 2544}, {{"tracks=40"}, 0x17, 1264}, {{"sides=1"}, 0x18, 1264}, {{"tracks=40", "sides=1"}, 0x19, 624}};
  for (const Case& c : cases) {
    // The type byte in decimal names the image, for example 0x16 becomes d22.trd.
    const std::string name = "d" + std::to_string(c.type) + ".trd";
    New(name, c.words);
    const Bytes d = Get(name);
    // The image is the free sectors plus the 16 system sectors, so 2544 free means (2544 + 16) *
    // 256 = 655360 bytes.
    ASSERT_EQ(d.size(), static_cast<std::size_t>((c.free + 16) * kSector)) << name;
    EXPECT_EQ(d[kInfo + 0xE3], c.type);
    EXPECT_EQ(Word(d, kInfo + 0xE5), c.free);
    // Gathers every nonzero byte outside kInfo + 0xE1..0xFF, so a catalogue entry or stray data
    // written by new would fail the test.
    Bytes nonzero;
    for (std::size_t i = 0; i < d.size(); ++i)
      if (d[i] && (i < kInfo + 0xE1 || i > kInfo + 0xFF)) nonzero.push_back(d[i]);
    EXPECT_TRUE(nonzero.empty()) << name << ": only the info sector holds anything";
    EXPECT_EQ(Check(name), 0);
  }
  // The check values of a blank 80x2 disk labelled TESTDISK.
  New("t.trd", {"label=TESTDISK"});
  // All 31 bytes from kInfo + 0xE1 are fixed at once, so counters, type and label placement are
  // checked together.
  const Bytes expected = {0x00, 0x01, 0x16, 0x00, 0xF0, 0x09, 0x10, 0x00, 0x00, 0x20, 0x20,
                          0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x54, 0x45,
                          0x53, 0x54, 0x44, 0x49, 0x53, 0x4B, 0x00, 0x00, 0x00};
  EXPECT_EQ(Slice(Get("t.trd"), kInfo + 0xE1, expected.size()), expected);
}

TEST_F(WriterCli, NewMakesAnEmptyArchiveAndRefusesAnExistingFile) {
  // An empty archive is the 13 bytes checked below; nothing else is written.
  const kit::Run r = Vemo({"new", "-Fa.scl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "(INFO ) MakeNew: Empty SCL archive 'a.scl' made\n");
  EXPECT_EQ(Get("a.scl"), Bytes({'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', 0x00, 0x55, 0x02, 0x00, 0x00}));
  // An existing file of any content must survive a new aimed at it. The directory count of 2 then
  // shows that no temporary or partial file was left.
  Put("keep.trd", Text("precious"));
  const kit::Run again = Vemo({"new", "-Fkeep.trd"});
  EXPECT_EQ(again.status, kStatusFatal);
  EXPECT_EQ(again.err, "(FATAL) MakeNew: File 'keep.trd' exists; not overwritten\n");
  EXPECT_EQ(Get("keep.trd"), Text("precious"));
  EXPECT_EQ(kit::ListDir(dir_).size(), 2u);
}

TEST_F(WriterCli, NewMatchesTheBlankDisksOfAnotherWriter) {
  // Reference images made by another writer. The test is skipped, not failed, when they are
  // absent, and then compared whole, byte for byte.
  const std::string real = VEMO_SOURCE_DIR "/../shared/real/write/sjasmplus/";
  if (!kit::FileExists(real + "emptytrd.trd")) GTEST_SKIP() << "no reference disks";
  New("e.trd");
  EXPECT_EQ(Get("e.trd"), kit::ReadBytes(real + "emptytrd.trd"));
  New("l.trd", {"label=ABCDEFG"});
  EXPECT_EQ(Get("l.trd"), kit::ReadBytes(real + "emptytrd_label.trd"));
}

// ---- put: SAVE byte for byte -----------------------------------------------------
TEST_F(WriterCli, PutPlacesFilesAsTrdosSaveDoes) {
  // Sector counts: 600 + 4 trailer bytes and 700 + 4 take 3 each, 300 takes 2, and 18, 11, 256 and
  // 10 take 1 each. The files start at sectors 0, 3, 6, 8, 9, 10 and 11 of track 1, and 12 sectors
  // are used.
  New("d.trd");
  // The SAVE example: BASIC 3 sectors, BASIC 3, CODE 300, two arrays, CODE 256, CODE 10.
  Put("b1", kit::Pattern(600, 1));
  Put("b2", kit::Pattern(700, 2));
  Put("c300", kit::Pattern(300, 3));
  Put("a1", kit::Pattern(18, 4));
  Put("a2", kit::Pattern(11, 5));
  Put("c256", kit::Pattern(256, 6));
  Put("c10", kit::Pattern(10, 7));
  // One put carries all seven files. Each name= and start= applies to the file that follows it,
  // and a BASIC without start= gets no autostart line.
  const kit::Run r = this->PutOn("d.trd", {"name=prog1.B", "start=9000", "b1", "name=prog2.B", "b2", "name=code.C",
                                           "start=40000", "c300", "name=arr.D", "start=24676", "a1", "name=str.D", "a2",
                                           "name=exact.C", "start=40000", "c256", "name=ten.C", "start=40000", "c10"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const Bytes d = Get("d.trd");
  const int sectors[] = {0, 3, 6, 8, 9, 10, 11};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(EntryOf(d, i)[14], sectors[i]) << i;
    EXPECT_EQ(EntryOf(d, i)[15], 1) << i;
  }
  // The next free place is sector 12 (0x0C) of track 1, 7 files are counted, and 2544 - 12 = 2532
  // sectors are free.
  EXPECT_EQ(d[kInfo + 0xE1], 0x0C);
  EXPECT_EQ(d[kInfo + 0xE2], 1);
  EXPECT_EQ(d[kInfo + 0xE4], 7);
  EXPECT_EQ(Word(d, kInfo + 0xE5), 2532);
  // BASIC: both words the length, the trailer 80 AA and the line behind the program.
  EXPECT_EQ(Word(d, 9), 600);
  EXPECT_EQ(Word(d, 11), 600);
  EXPECT_EQ(Slice(d, 16 * kSector + 600, 4), Bytes({0x80, 0xAA, 0x28, 0x23}));
  EXPECT_EQ(Slice(d, 19 * kSector + 700, 4), Bytes({0x80, 0xAA, 0x00, 0x00})) << "no line: 00 00 as TR-DOS";
  EXPECT_EQ(Word(d, 2 * 16 + 9), 40000);
  EXPECT_EQ(Word(d, 2 * 16 + 11), 300);
  EXPECT_EQ(Word(d, 3 * 16 + 9), 24676);
  EXPECT_EQ(Slice(d, 22 * kSector, 300), kit::Pattern(300, 3));
  // The CODE data uses 300 of its 512 bytes, so the last 212 must be zeros rather than leftovers.
  EXPECT_EQ(Slice(d, 22 * kSector + 300, 212), Bytes(212, 0)) << "the rest of the last sector is zero";
  EXPECT_EQ(Check("d.trd"), 0);
}

// A BASIC sector count includes the 4 trailer bytes: 508 + 4 = 512 fits 2 sectors, while 509 + 4 =
// 513 needs 3.
TEST_F(WriterCli, BasicSectorCountHoldsTheTrailer) {
  New("d.trd");
  Put("p508", kit::Pattern(508, 1));
  Put("p509", kit::Pattern(509, 1));
  ASSERT_EQ(this->PutOn("d.trd", {"name=a.B", "p508", "name=b.B", "p509"}).status, 0);
  const Bytes d = Get("d.trd");
  EXPECT_EQ(EntryOf(d, 0)[13], 2);
  EXPECT_EQ(EntryOf(d, 1)[13], 3);
}

TEST_F(WriterCli, PutReadsHobetaTapeSclDisksAndCpHeaders) {
  // A source disk with every type, taken out in each form by VEMO itself.
  kit::Disk src = kit::NewDisk();
  // The same program used in interop_test's kProgram, with no variables here.
  const Bytes program = {0x00, 0x0A, 0x06, 0x00, 0xF5, '"', 'H', 'I', '"', 0x0D};
  kit::AddBasic(src, "prog", program, static_cast<uint16_t>(program.size()), 10);
  kit::AddCode(src, "code", 32768, kit::Pattern(1435, 3));
  kit::AddCode(src, "screen", 16384, kit::Pattern(6912, 4));
  Put("src.trd", kit::RawDump(src));
  std::filesystem::create_directory(dir_ + "/hob");
  ASSERT_EQ(Vemo({"hob", "-M0", "-Fsrc.trd", "hob"}).status, 0);
  ASSERT_EQ(Vemo({"tap", "-M0", "-Fsrc.trd", "all.tap"}).status, 0);
  ASSERT_EQ(Vemo({"scl", "-M0", "-Fsrc.trd", "all.scl"}).status, 0);
  const Bytes want = kit::RawDump(src);
  // Compares the three entries, each file's sectors located through the source entry, and the six
  // info bytes from kInfo + 0xE1, which take in the next free place, type, count and free word.
  const auto sameFiles = [&](const std::string& image) {
    const Bytes d = Get(image);
    for (int slot = 0; slot < 3; ++slot) {
      EXPECT_EQ(Slice(d, slot * 16, 16), Slice(want, slot * 16, 16)) << image << " slot " << slot;
      // First absolute sector of the slot, track * 16 + sector.
      const int first = EntryOf(want, slot)[15] * 16 + EntryOf(want, slot)[14];
      EXPECT_EQ(Slice(d, first * kSector, EntryOf(want, slot)[13] * kSector),
                Slice(want, first * kSector, EntryOf(want, slot)[13] * kSector))
          << image << " slot " << slot;
    }
    EXPECT_EQ(Slice(d, kInfo + 0xE1, 6), Slice(want, kInfo + 0xE1, 6)) << image;
  };
  struct Case {
    const char* image;
    std::vector<std::string> inputs;
  } cases[] = {{"hob.trd", {"hob/prog.$B", "hob/code.$C", "hob/screen.$C"}},
               {"tap.trd", {"all.tap"}},
               {"scl.trd", {"all.scl"}},
               {"disk.trd", {"src.trd"}}};
  for (const Case& c : cases) {
    New(c.image);
    const kit::Run r = PutOn(c.image, c.inputs);
    ASSERT_EQ(r.status, 0) << c.image << "\n" << r.err;
    sameFiles(c.image);
  }
  // The SCL of the copy is the archive itself.
  New("copy.scl");
  // Putting an archive into an empty archive gives back identical bytes, header and order
  // included.
  ASSERT_EQ(PutOn("copy.scl", {"all.scl"}).status, 0);
  EXPECT_EQ(Get("copy.scl"), Get("all.scl"));
  // cp's headers carry what they hold: whole-sector CODE lengths, no autostart line.
  for (int method = 1; method <= 3; ++method) {
    const std::string out = "c" + std::to_string(method);
    std::filesystem::create_directory(dir_ + "/" + out);
    ASSERT_EQ(Vemo({"cp", "-M0", "-Fsrc.trd", "-C" + std::to_string(method), "code", "prog", out}).status, 0);
    const std::string image = out + ".trd";
    New(image);
    std::vector<std::string> files;
    for (const std::string& f : kit::ListDir(dir_ + "/" + out)) files.push_back(out + "/" + f);
    const kit::Run r = PutOn(image, files);
    ASSERT_EQ(r.status, 0) << r.err;
    // Entry order follows the order of the put arguments, code before prog.
    EXPECT_EQ(Ls(image), "code\nprog\n") << method;
    const Bytes d = Get(image);
    EXPECT_EQ(d[8], 'C');
    EXPECT_EQ(Word(d, 9), 32768);
    EXPECT_EQ(Word(d, 11), 6 * kSector) << "cp writes CODE in whole sectors";
    EXPECT_EQ(Slice(d, 16 * kSector, 1435), kit::Pattern(1435, 3));
    EXPECT_EQ(d[16 + 8], 'B');
    Bytes withTrailer = program;
    withTrailer.insert(withTrailer.end(), {0x80, 0xAA, 0x00, 0x00});
    EXPECT_EQ(Slice(d, 22 * kSector, withTrailer.size()), withTrailer) << method;
  }
}

// ---- replays of disks another writer made ---------------------------------------------
// The reference's file data, by its entry: length = bytes 11-12 (9-10 and the
// trailer for BASIC).
Bytes DataOf(const Bytes& ref, int slot, bool trailer) {
  // Length is word 11-12, or for BASIC word 9-10 plus 4 when the trailer is asked for. A 600-byte
  // program with its trailer gives 604.
  const uint8_t* e = EntryOf(ref, slot);
  const int length = e[8] == 'B' ? Word(ref, slot * 16 + 9) + (trailer ? 4 : 0) : Word(ref, slot * 16 + 11);
  return Slice(ref, (e[15] * 16 + e[14]) * kSector, length);
}

TEST_F(WriterCli, ReplaysTheDisksOfAnotherWriter) {
  const std::string real = VEMO_SOURCE_DIR "/../shared/real/write/sjasmplus/";
  // Only steps the other writer completed are replayed. The fourth put repeats myfile1.C and must
  // be refused with status 6 without touching s1.trd.
  if (!kit::FileExists(real + "savetrd1.trd")) GTEST_SKIP() << "no reference disks";
  // savetrd1: steps 1-3 (step 4 adds a duplicate name, which TR-DOS refuses).
  const Bytes ref1 = kit::ReadBytes(real + "savetrd1.trd");
  Put("f1", DataOf(ref1, 0, false));
  Bytes b2 = DataOf(ref1, 1, false), b3 = DataOf(ref1, 2, false);
  Put("f2", b2);
  Put("f3", b3);
  Put("f4", kit::Pattern(256, 1));
  New("s1.trd");
  ASSERT_EQ(PutOn("s1.trd", {"name=myfile1.C", "start=0xC000", "f1", "name=_myfile2.B", "start=4660", "f2",
                             "name=myfile3.B", "start=4660", "f3"})
                .status,
            0);
  EXPECT_EQ(PutOn("s1.trd", {"name=myfile1.C", "start=0xC000", "f4"}).status, kStatusIncomplete);
  Bytes d = Get("s1.trd");
  // The first 48 bytes are the three entries, compared whole.
  EXPECT_EQ(Slice(d, 0, 48), Slice(ref1, 0, 48));
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(DataOf(d, slot, true), DataOf(ref1, slot, true)) << slot;
  EXPECT_EQ(d[kInfo + 0xE1], 5);
  EXPECT_EQ(d[kInfo + 0xE2], 5);
  EXPECT_EQ(d[kInfo + 0xE4], 3);
  EXPECT_EQ(Word(d, kInfo + 0xE5), 2475);
  // The 23 bytes kInfo + 0xE6..0xFC are compared with the reference, beyond the counters checked
  // just above.
  EXPECT_EQ(Slice(d, kInfo + 0xE6, 0xFD - 0xE6), Slice(ref1, kInfo + 0xE6, 0xFD - 0xE6));

  // savetrd2: replacing the last file reclaims its space, so the copy lands at the same place.
  const Bytes ref2 = kit::ReadBytes(real + "savetrd2.trd");
  // s15a, s15b and s15c use Pattern data, so only slots 1 and 2 are compared as data below. The
  // entries and info bytes are compared in full.
  Put("s15a", kit::Pattern(7930, 2));
  Put("bug", DataOf(ref2, 1, false));
  Put("s15b", kit::Pattern(16640, 3));
  Put("s15c", kit::Pattern(49152, 4));
  Put("s15d", DataOf(ref2, 2, false));
  New("s2.trd");
  const std::vector<std::vector<std::string>> steps = {{"name=s15", "start=0", "s15a"},
                                                       {"name=s15bug", "start=0", "bug"},
                                                       {"replace=yes", "name=s15", "start=0x8000", "s15b"},
                                                       {"replace=yes", "name=s15", "start=0x4000", "s15c"},
                                                       {"replace=yes", "name=s15", "start=0", "s15d"}};
  // Each replace=yes removes the last s15 before the new one is placed, so placement depends on
  // the replaced file's space being freed first.
  for (const auto& step : steps) ASSERT_EQ(PutOn("s2.trd", step).status, 0);
  d = Get("s2.trd");
  EXPECT_EQ(Slice(d, 0, 48), Slice(ref2, 0, 48));
  EXPECT_EQ(Slice(d, kInfo + 0xE1, 0xFD - 0xE1), Slice(ref2, kInfo + 0xE1, 0xFD - 0xE1));
  for (int slot = 1; slot < 3; ++slot) EXPECT_EQ(DataOf(d, slot, false), DataOf(ref2, slot, false)) << slot;
}

TEST_F(WriterCli, PutTakesPickedFilesAndRefusesHeaderlessTapeBlocks) {
  kit::Disk src = kit::NewDisk();
  kit::AddCode(src, "one", 100, kit::Pattern(10, 1));
  kit::AddCode(src, "two", 200, kit::Pattern(20, 2));
  kit::AddCode(src, "three", 300, kit::Pattern(30, 3));
  Put("src.scl", kit::Scl(src));
  New("d.trd");
  // pick= matches names inside the archive: t* takes two and three in archive order.
  kit::Run r = PutOn("d.trd", {"pick=t*", "src.scl"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Ls("d.trd"), "two\nthree\n");
  // An unmatched pick beside a matching one is not an error; only a put where no pick matches
  // anything is refused.
  r = PutOn("d.trd", {"pick=one.C", "pick=zz", "src.scl"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Ls("d.trd"), "two\nthree\none\n");
  const Bytes before = Get("d.trd");
  r = PutOn("d.trd", {"pick=zz", "src.scl"});
  EXPECT_EQ(r.status, kStatusIncomplete);
  EXPECT_EQ(r.err,
            "(ERROR) MakePut: 'src.scl' not taken: no file of it matches pick=\n"
            "(ERROR) MakePut: 'd.trd' left as it was\n");
  // A data block with no header before it.
  const Bytes tap = {0x04, 0x00, 0xFF, 0x01, 0x02, 0xFC};
  Put("bare.tap", tap);
  r = PutOn("d.trd", {"bare.tap"});
  EXPECT_EQ(r.status, kStatusIncomplete);
  EXPECT_EQ(r.err,
            "(ERROR) MakePut: 'bare.tap' not taken: tape block 1 has no header before its data\n"
            "(ERROR) MakePut: 'd.trd' left as it was\n");
  EXPECT_EQ(Get("d.trd"), before);
  // Settings that cannot be taken.
  r = PutOn("d.trd", {"start=70000", "src.scl"});
  EXPECT_EQ(r.status, kStatusIncomplete);
  EXPECT_EQ(r.err, "(ERROR) MakePut: 'start=70000' not understood: a start is a number 0..65535\n");
  r = Vemo({"new", "-Fx.trd", "tracks=50"});
  EXPECT_EQ(r.status, kStatusIncomplete);
  EXPECT_EQ(r.err, "(ERROR) MakeNew: 'tracks=50' not understood: tracks are 40 or 80\n");
  // A refused new leaves no file behind.
  EXPECT_FALSE(kit::FileExists(dir_ + "/x.trd"));
}

// Found by fuzzing: an empty host file (no data at all) as CODE and as BASIC.
TEST_F(WriterCli, EmptyFilesTakeNoSectorOrOneForTheTrailer) {
  // Both image kinds must accept the two empty files and pass check afterwards.
  Put("empty", Bytes());
  for (const char* image : {"d.trd", "a.scl"}) {
    New(image);
    const kit::Run r = PutOn(image, {"name=e", "empty", "name=f.B", "empty"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Vemo({"check", "-M0", std::string("-F") + image}).status, 0) << image;
  }
  const Bytes d = Get("d.trd");
  // CODE e has length 0 and 0 sectors but still records sector 0 of track 1. BASIC f then starts
  // at the same place with 1 sector, holding only its trailer.
  EXPECT_EQ(Slice(d, 0, 32), Bytes({'e', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 'C', 0, 0, 0, 0, 0, 0, 1,
                                    'f', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 'B', 0, 0, 0, 0, 1, 0, 1}));
  EXPECT_EQ(Slice(d, 16 * kSector, 4), Bytes({0x80, 0xAA, 0x00, 0x00}));
}

// ---- refusals leave the image alone ----------------------------------------------
TEST_F(WriterCli, RefusalsLeaveTheImageByteForByte) {
  // 40 x 1 gives 624 free; three 200-sector files leave 24.
  New("d.trd", {"tracks=40", "sides=1"});
  Put("big", kit::Pattern(200 * kSector, 1));
  Put("huge", kit::Pattern(256 * kSector, 2));
  Put("small", kit::Pattern(10, 3));
  ASSERT_EQ(PutOn("d.trd", {"name=a", "big", "name=b", "big", "name=c", "big"}).status, 0);
  const Bytes before = Get("d.trd");
  struct Case {
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {{"name=d", "small", "name=e", "big"},
       "(ERROR) MakePut: BetaDisk file 'e.C' needs 200 sectors; 'd.trd' has 23 free\n"
       "(ERROR) MakePut: 'd.trd' left as it was\n"},
      {{"name=a", "small"},
       "(ERROR) MakePut: BetaDisk file 'a.C' exists on 'd.trd'; not replaced (replace=yes replaces it)\n"
       "(ERROR) MakePut: 'd.trd' left as it was\n"},
      {{"name=h", "huge"},
       "(ERROR) MakePut: BetaDisk file 'h.C' needs 256 sectors; a TR-DOS file takes at most 255\n"
       "(ERROR) MakePut: 'd.trd' left as it was\n"},
      {{"name=f", "small", "missing"},
       "(ERROR) MakePut: 'missing' not taken: no such file\n"
       "(ERROR) MakePut: 'd.trd' left as it was\n"},
      {{"small"},
       "(ERROR) MakePut: 'small' not taken: not a file VEMO recognises; give name=NAME.T before it to put it as it "
       "is\n"
       "(ERROR) MakePut: 'd.trd' left as it was\n"},
  };
  for (const Case& c : cases) {
    const kit::Run r = PutOn("d.trd", c.words);
    EXPECT_EQ(r.status, kStatusIncomplete);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Get("d.trd"), before);
  }
  // No temporary or partial file beside the image after any of the refusals.
  EXPECT_EQ(kit::ListDir(dir_), (std::vector<std::string>{"big", "d.trd", "huge", "small"}));
}

// An archive holds more than the disk the mount reads it onto (80 tracks, two
// sides): the files left out would be lost silently, so put takes none of it,
// even where the image to change has room for them all.
TEST_F(WriterCli, PutRefusesAnArchiveTheMountCannotHoldWhole) {
  std::vector<kit::ArchivedFile> files;
  // header holds name, type C, start 0, length with low byte 0 and high byte the sector count
  // (length = sectors * 256), and the sector count itself.
  const auto add = [&files](const std::string& name, int sectors) {
    kit::ArchivedFile f;
    f.header.fill(' ');
    std::copy(name.begin(), name.end(), f.header.begin());
    f.header[8] = 'C';
    f.header[9] = f.header[10] = 0;
    f.header[11] = 0;
    f.header[12] = static_cast<uint8_t>(sectors == 255 ? 0xFF : sectors);
    f.header[13] = static_cast<uint8_t>(sectors);
    f.data = kit::Pattern(static_cast<std::size_t>(sectors) * kSector, static_cast<uint8_t>(files.size()));
    files.push_back(f);
  };
  // Ten files of 255 sectors make 2550, more than 2544. f0..f8 take 2295, leaving 249, so f9 fails
  // while the 1-sector small still fits.
  for (int i = 0; i < 10; ++i) add("f" + std::to_string(i), 255);  // the last one finds no room
  add("small", 1);                                                  // fits behind the others
  Put("big.scl", kit::Scl(files));
  New("a.scl");
  const Bytes before = Get("a.scl");
  const kit::Run r = PutOn("a.scl", {"big.scl"});
  EXPECT_EQ(r.status, kStatusIncomplete);
  EXPECT_NE(r.err.find("(ERROR) MakePut: 'big.scl' not taken: its file 'f9.C' does not fit on the 80-track "
                       "double-sided disk an archive is read onto\n"
                       "(ERROR) MakePut: 'a.scl' left as it was\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Get("a.scl"), before);
  // Picked files that all reached the mounted disk are taken.
  ASSERT_EQ(PutOn("a.scl", {"pick=f0", "pick=small", "big.scl"}).status, 0);
  EXPECT_EQ(Vemo({"ls", "-Fa.scl"}).out, "f0\nsmall\n");
  EXPECT_EQ(PutOn("a.scl", {"pick=f9", "big.scl"}).status, kStatusIncomplete);
}

// Every other refusal of the words that make or change an image: non-zero
// status, the images byte for byte as they were and nothing made beside them.
TEST_F(WriterCli, EveryRefusalLeavesTheImageAndEndsNonZero) {
  New("d.trd");
  New("a.scl");
  Put("x", kit::Pattern(10, 1));
  const Bytes program = {0x00, 0x0A, 0x02, 0x00, 0xF5, 0x0D};
  Put("p", program);
  // two.C and two.D share a name and differ only in type; prog.B gets a boot program so the later
  // boot cases meet an existing boot.
  ASSERT_EQ(PutOn("d.trd", {"name=one", "x", "name=two.C", "x", "name=two.D", "x", "name=prog.B", "p"}).status, 0);
  ASSERT_EQ(Vemo({"boot", "-Fd.trd", "prog"}).status, 0);
  ASSERT_EQ(PutOn("a.scl", {"name=one", "x"}).status, 0);
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"put", "-Fd.trd", "tracks=40", "x"}},
      {{"put", "-Fd.trd", "name=z"}},
      {{"put", "-Fd.trd", "replace=maybe", "name=z", "x"}},
      {{"put", "-Fd.trd"}},
      {{"rm", "-Fd.trd", "one", "none"}},
      {{"rm", "-Fd.trd"}},
      {{"rm", "-Fa.scl", "none"}},
      {{"ren", "-Fd.trd", "one", "prog.B"}},
      {{"ren", "-Fd.trd", "none", "z"}},
      {{"ren", "-Fd.trd", "two", "z"}},
      {{"ren", "-Fd.trd", "one", "toolongname"}},
      {{"ren", "-Fd.trd", "one"}},
      {{"label", "-Fd.trd", "ninechars"}},
      {{"label", "-Fa.scl", "lbl"}},
      {{"label", "-Fd.trd"}},
      {{"pack", "-Fd.trd", "extra"}},
      {{"boot", "-Fd.trd", "prog"}},
      {{"boot", "-Fd.trd", "none"}},
      {{"boot", "-Fa.scl"}},
      {{"boot", "-Fd.trd", "one", "two"}},
      {{"new", "-Fd.trd"}},
      {{"new", "-Fx.scl", "label=A"}},
      {{"new", "-Fy.trd", "tracks=41"}},
      {{"new", "-Fy.trd", "extra"}},
  };
  // State taken once before all cases. Every case must end nonzero, write to err, and leave both
  // images and the directory listing exactly as captured.
  const Bytes disk = Get("d.trd"), archive = Get("a.scl");
  const std::vector<std::string> names = kit::ListDir(dir_);
  for (const Case& c : cases) {
    const kit::Run r = Vemo(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_NE(r.status, 0) << shown;
    EXPECT_FALSE(r.err.empty()) << shown;
    EXPECT_EQ(Get("d.trd"), disk) << shown;
    EXPECT_EQ(Get("a.scl"), archive) << shown;
    EXPECT_EQ(kit::ListDir(dir_), names) << shown;
  }
}

TEST_F(WriterCli, CatalogueFullIsRefusedEvenWithErasedEntries) {
  New("d.trd");
  Put("one", Bytes{1});
  std::vector<std::string> words;
  // 128 files of 1 byte each fill every catalogue slot.
  for (int i = 0; i < 128; ++i) {
    words.push_back("name=f" + std::to_string(i));
    words.push_back("one");
  }
  ASSERT_EQ(PutOn("d.trd", words).status, 0);
  // rm of a file that is not last only marks its entry erased, so the slot stays taken and the
  // next put is refused.
  ASSERT_EQ(Vemo({"rm", "-Fd.trd", "f5"}).status, 0);
  const Bytes before = Get("d.trd");
  const kit::Run r = PutOn("d.trd", {"name=x", "one"});
  EXPECT_EQ(r.status, kStatusIncomplete);
  EXPECT_EQ(r.err,
            "(ERROR) MakePut: BetaDisk file 'x.C' needs a catalogue entry; all 128 of 'd.trd' are used\n"
            "(ERROR) MakePut: 'd.trd' left as it was\n");
  EXPECT_EQ(Get("d.trd"), before);
}

// ---- rm, ren, label, pack, boot -------------------------------------------------
TEST_F(WriterCli, RmErasesAsTrdosEraseDoes) {
  New("d.trd");
  Put("x1", kit::Pattern(256, 1));
  Put("x2", kit::Pattern(512, 2));
  ASSERT_EQ(PutOn("d.trd", {"name=a", "x1", "name=b", "x2", "name=c", "x2"}).status, 0);
  // The name b without a type matches b.C; c.C names the type explicitly.
  const kit::Run r = Vemo({"rm", "-Fd.trd", "b", "c.C"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "(INFO ) MakeRm: BetaDisk file 'b.C' erased from 'd.trd'\n"
            "(INFO ) MakeRm: BetaDisk file 'c.C' erased from 'd.trd'\n");
  const Bytes d = Get("d.trd");
  // b marked erased, c (then the last entry) gave its place and space back.
  EXPECT_EQ(d[16], 0x01);
  EXPECT_EQ(d[32], 0x00);
  // Two entries count, one is erased, the next free is sector 3 of track 1, and 2544 - 3 = 2541
  // are free, since a's 1 sector and b's 2 remain used.
  EXPECT_EQ(d[kInfo + 0xE4], 2);
  EXPECT_EQ(d[kInfo + 0xF4], 1);
  EXPECT_EQ(d[kInfo + 0xE1], 3);
  EXPECT_EQ(d[kInfo + 0xE2], 1);
  EXPECT_EQ(Word(d, kInfo + 0xE5), 2541);
  // Bytes 8-15 of c: type C, start 0, length 512 as 00 02, 2 sectors, sector 3, track 1.
  EXPECT_EQ(Slice(d, 32 + 8, 8), Bytes({'C', 0, 0, 0, 2, 2, 3, 1})) << "bytes 1-15 of the reclaimed entry stay";
  // A name that matches nothing changes nothing.
  const kit::Run none = Vemo({"rm", "-Fd.trd", "a", "zz*"});
  EXPECT_EQ(none.status, kStatusIncomplete);
  EXPECT_EQ(none.err,
            "(ERROR) MakeRm: No BetaDisk file on 'd.trd' matches 'zz*'\n"
            "(ERROR) MakeRm: 'd.trd' left as it was\n");
  EXPECT_EQ(Get("d.trd"), d);
}

TEST_F(WriterCli, RenChangesNameAndTypeOnly) {
  New("d.trd");
  Put("x", kit::Pattern(300, 1));
  ASSERT_EQ(PutOn("d.trd", {"name=old", "start=1234", "x", "name=other.C", "x"}).status, 0);
  const Bytes before = Get("d.trd");
  kit::Run r = Vemo({"ren", "-Fd.trd", "old", "new.D"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "(INFO ) MakeRen: BetaDisk file 'old.C' renamed to 'new.D' on 'd.trd'\n");
  Bytes after = Get("d.trd");
  // Only bytes 0-8 change: the name padded to 8 with spaces, and the type.
  EXPECT_EQ(Slice(after, 0, 9), Text("new     D"));
  EXPECT_EQ(Slice(after, 9, after.size() - 9), Slice(before, 9, before.size() - 9));
  // Without a type, the new name keeps D, so it does not clash with other.C.
  r = Vemo({"ren", "-Fd.trd", "new.D", "other"});
  EXPECT_EQ(r.status, 0) << "the type stays D, so other.D is free";
  const Bytes kept = Get("d.trd");
  r = Vemo({"ren", "-Fd.trd", "other.D", "other.C"});
  EXPECT_EQ(r.status, kStatusIncomplete);
  EXPECT_EQ(r.err,
            "(ERROR) MakeRen: BetaDisk file 'other.C' exists on 'd.trd'; 'other.D' not renamed\n"
            "(ERROR) MakeRen: 'd.trd' left as it was\n");
  EXPECT_EQ(Get("d.trd"), kept);
}

TEST_F(WriterCli, LabelSetsEightBytes) {
  New("d.trd", {"label=ABCDEFGH"});
  const kit::Run r = Vemo({"label", "-Fd.trd", "GAME"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "(INFO ) MakeLabel: Label of 'd.trd' set to 'GAME'\n");
  const Bytes d = Get("d.trd");
  // The label is padded with spaces to 8 bytes at kInfo + 0xF5, and the three bytes after it stay
  // zero.
  EXPECT_EQ(Slice(d, kInfo + 0xF5, 11), Bytes({'G', 'A', 'M', 'E', ' ', ' ', ' ', ' ', 0, 0, 0}));
  EXPECT_EQ(Vemo({"label", "-Fd.trd", "NINECHARS"}).status, kStatusIncomplete);
  New("a.scl");
  EXPECT_EQ(Vemo({"label", "-Fa.scl", "X"}).err,
            "(ERROR) MakeLabel: SCL archive 'a.scl' has no label; not changed\n"
            "(ERROR) MakeLabel: 'a.scl' left as it was\n");
}

TEST_F(WriterCli, PackMovesAsTrdosMoveDoes) {
  // The MOVE example: renamed(3) noline(3) deleted code(2) arr(1) str(1) exact(1).
  New("d.trd");
  Put("b3", kit::Pattern(700, 1));
  Put("c2", kit::Pattern(300, 2));
  Put("d1", kit::Pattern(18, 3));
  Put("e1", kit::Pattern(256, 4));
  ASSERT_EQ(PutOn("d.trd", {"name=renamed.B", "start=10", "b3", "name=noline.B", "b3", "name=code", "c2", "name=arr.D",
                            "d1", "name=str.D", "d1", "name=exact", "start=40000", "e1"})
                .status,
            0);
  ASSERT_EQ(Vemo({"rm", "-Fd.trd", "code"}).status, 0);
  const Bytes before = Get("d.trd");
  const kit::Run r = Vemo({"pack", "-Fd.trd"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "(INFO ) MakePack: 'd.trd' packed: 1 erased file(s) removed, 2535 sectors free\n");
  const Bytes d = Get("d.trd");
  EXPECT_EQ(Ls("d.trd"), "renamed\nnoline\narr\nstr\nexact\n");
  // After pack the files sit at 0, 3, 6, 7 and 8, taken from old slots 0, 1, 3, 4 and 5. Slot 2,
  // the erased one, is gone.
  const int places[] = {0, 3, 6, 7, 8};
  const int from[] = {0, 1, 3, 4, 5};
  for (int i = 0; i < 5; ++i) {
    // Bytes 0-13 of each entry move unchanged; only the first sector and track, bytes 14-15, are
    // rewritten.
    EXPECT_EQ(Slice(d, i * 16, 14), Slice(before, from[i] * 16, 14)) << i;
    EXPECT_EQ(EntryOf(d, i)[14], places[i]);
    EXPECT_EQ(EntryOf(d, i)[15], 1);
    const uint8_t* old = EntryOf(before, from[i]);
    EXPECT_EQ(Slice(d, (16 + places[i]) * kSector, old[13] * kSector),
              Slice(before, (old[15] * 16 + old[14]) * kSector, old[13] * kSector));
  }
  // No erased entries remain, the next free is sector 9, slot 5 is now the end marker, and 2544 -
  // 9 = 2535 match the message.
  EXPECT_EQ(d[kInfo + 0xE4], 5);
  EXPECT_EQ(d[kInfo + 0xF4], 0);
  EXPECT_EQ(d[kInfo + 0xE1], 9);
  EXPECT_EQ(d[kInfo + 0xE2], 1);
  EXPECT_EQ(d[5 * 16], 0);
  EXPECT_EQ(Check("d.trd"), 0);
}

TEST_F(WriterCli, BootRunsTheNamedProgram) {
  New("d.trd");
  Put("p", kit::Pattern(100, 1));
  ASSERT_EQ(PutOn("d.trd", {"name=game.B", "start=1", "p"}).status, 0);
  // Without a name, boot picks game, the only BASIC on the disk.
  kit::Run r = Vemo({"boot", "-Fd.trd"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "(INFO ) MakeBoot: Boot program 'boot.B' that runs 'game' added to 'd.trd'\n");
  const Bytes d = Get("d.trd");
  // boot.B gets both words 28, 1 sector, at sector 1 of track 1, right after game's single sector.
  EXPECT_EQ(Slice(d, 16, 16), Bytes({'b', 'o', 'o', 't', ' ', ' ', ' ', ' ', 'B', 28, 0, 28, 0, 1, 1, 1}));
  const Bytes program = {0x00, 0x0A, 0x18, 0x00, 0xF9, 0xC0, '1', '5', '6', '1', '9', 0x0E, 0x00, 0x00, 0x03, 0x3D,
                         0x00, ':',  0xEA, ':',  0xF7, '"',  'g', 'a', 'm', 'e', '"', 0x0D, 0x80, 0xAA, 0x0A, 0x00};
  EXPECT_EQ(Slice(d, 17 * kSector, program.size()), program);
  // A second boot needs replace=yes. The listing then shows one boot entry after game.
  EXPECT_EQ(Vemo({"boot", "-Fd.trd", "game"}).status, kStatusIncomplete) << "boot exists";
  EXPECT_EQ(Vemo({"boot", "-Fd.trd", "game", "replace=yes"}).status, 0);
  EXPECT_EQ(Ls("d.trd"), "game\nboot\n");
  EXPECT_EQ(Check("d.trd"), 0);
}

// ---- SCL archives change as archives ------------------------------------------------
TEST_F(WriterCli, SclArchivesChangeWhole) {
  New("a.scl");
  Put("c", kit::Pattern(256, 9));
  Put("x", kit::Pattern(10, 1));
  ASSERT_EQ(PutOn("a.scl", {"name=exact", "start=40000", "c", "name=two", "x"}).status, 0);
  // The result equals an archive built from exact's 14-byte header and data alone, so rm on an SCL
  // drops two's header and sectors rather than leaving an erased entry.
  ASSERT_EQ(Vemo({"rm", "-Fa.scl", "two"}).status, 0);
  kit::ArchivedFile f;
  const Bytes h = {0x65, 0x78, 0x61, 0x63, 0x74, 0x20, 0x20, 0x20, 0x43, 0x40, 0x9C, 0x00, 0x01, 0x01};
  std::copy(h.begin(), h.end(), f.header.begin());
  f.data = kit::Pattern(256, 9);
  EXPECT_EQ(Get("a.scl"), kit::Scl({f}));
  ASSERT_EQ(Vemo({"ren", "-Fa.scl", "exact", "other"}).status, 0);
  EXPECT_EQ(Vemo({"ls", "-Fa.scl"}).out, "other\n");
}

// ---- other images, damage, locks and failed writes ----------------------------------------
TEST_F(WriterCli, OtherImagesAndDamagedDisksAreRefused) {
  New("d.trd");
  Put("x", kit::Pattern(10, 1));
  // copy.trd is made while d.trd still holds no file.
  ASSERT_EQ(Vemo({"trd", "-Fd.trd", "-M0", "copy.trd"}).status, 0);
  ASSERT_EQ(PutOn("d.trd", {"name=a", "x"}).status, 0);
  // Writes a.$C into dir_, giving a Hobeta image to aim put at.
  ASSERT_EQ(Vemo({"hob", "-M0", "-Fd.trd", "."}).status, 0);
  kit::Run r = PutOn("a.$C", {"name=b", "x"});
  EXPECT_EQ(r.status, kStatusIncomplete);
  EXPECT_EQ(r.err,
            "(ERROR) MakePut: 'a.$C' is a Hobeta image; VEMO changes raw .trd disks and SCL archives (make a .trd of "
            "it with trd)\n");
  // An entry that runs off the disk is damage: changed only on request.
  Bytes d = Get("d.trd");
  // The first track of entry 0 becomes 200, past the end of an 80 x 2 disk, which check must
  // report as damage.
  d[15] = 200;
  Put("bad.trd", d);
  r = PutOn("bad.trd", {"name=b", "x"});
  EXPECT_EQ(r.status, kStatusIncomplete);
  EXPECT_NE(r.err.find("(ERROR) MakePut: 'bad.trd' is damaged (check finds 2 damage finding(s)); not changed "
                       "(force=yes changes it)\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Get("bad.trd"), d);
  // force=yes lets put change a damaged image.
  EXPECT_EQ(PutOn("bad.trd", {"force=yes", "name=b", "x"}).status, 0);
}

TEST_F(WriterCli, ASecondChangerWaitsForTheLock) {
  New("d.trd");
  Put("x", kit::Pattern(10, 1));
  const std::string path = dir_ + "/d.trd";
  // O_CLOEXEC keeps the descriptor, and so the flock, out of the vemo children started by fork
  // below.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);  // vemo must not inherit the lock
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const Bytes before = Get("d.trd");
  // The lock is held for the whole call, so put waits, gives up with status 6 and writes nothing.
  kit::Run r = PutOn("d.trd", {"name=a", "x"});
  EXPECT_EQ(r.status, kStatusIncomplete);
  EXPECT_EQ(r.err,
            "(INFO ) MakePut: 'd.trd' is being changed by another process; waiting\n"
            "(ERROR) MakePut: 'd.trd' is still being changed by another process; not changed\n");
  EXPECT_EQ(Get("d.trd"), before);
  // A signal that ends the waiting changer leaves the image and no temporary file.
  const std::string binary = kit::BinaryPath();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    // This child waits for the lock that is still held, so the SIGTERM below reaches it mid-wait.
    execl(binary.c_str(), binary.c_str(), "put", "-Fd.trd", "name=a", "x", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // vemo must die of the signal itself, and leave neither a changed image nor a temporary file
  // beside it.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(Get("d.trd"), before);
  EXPECT_EQ(kit::ListDir(dir_), (std::vector<std::string>{"d.trd", "x"}));
  // The lock is released 500 ms into the next put, which succeeds only if vemo's wait outlasts
  // that.
  std::thread release([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    close(fd);
  });
  r = PutOn("d.trd", {"name=a", "x"});
  release.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Ls("d.trd"), "a\n");
}

// Runs vemo in dir under a file-size limit, SIGXFSZ ignored or left at its
// default; returns the exit status (128 + signal when killed).
int RunUnderSizeLimit(const std::string& dir, const std::vector<std::string>& args, rlim_t limit, bool ignoreSignal) {
  const std::string binary = kit::BinaryPath();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    // The limit applies only to the child and survives execv, as does SIG_IGN for SIGXFSZ.
    const struct rlimit rl = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A killed child reports 128 + signal number, so status 6 cannot be confused with death by
  // SIGXFSZ.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(WriterCli, AFailedWriteLeavesTheImageAndNoTemporaryFile) {
  New("d.trd");
  New("a.scl");
  Put("x", kit::Pattern(5000, 1));
  for (const char* image : {"d.trd", "a.scl"}) {
    for (bool ignore : {true, false}) {
      const Bytes before = Get(image);
      // A 4096-byte limit stops any written file from growing past it, so writing the changed
      // image must fail. Either SIGXFSZ handling must still give status 6, the old image and no
      // leftover file.
      EXPECT_EQ(RunUnderSizeLimit(dir_, {"put", std::string("-F") + image, "name=a", "x"}, 4096, ignore),
                kStatusIncomplete)
          << image << (ignore ? " SIGXFSZ ignored" : " SIGXFSZ default");
      EXPECT_EQ(Get(image), before) << image;
      EXPECT_EQ(kit::ListDir(dir_), (std::vector<std::string>{"a.scl", "d.trd", "x"}));
    }
  }
  // A symbolic link to the image stays a link; the image it names changes.
  ASSERT_EQ(symlink("d.trd", (dir_ + "/link.trd").c_str()), 0);
  // The change goes through the link to d.trd, and the link itself stays a symbolic link.
  ASSERT_EQ(PutOn("link.trd", {"name=l", "x"}).status, 0);
  struct stat link;
  ASSERT_EQ(lstat((dir_ + "/link.trd").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(Ls("d.trd"), "l\n");
  ASSERT_EQ(Vemo({"rm", "-Flink.trd", "l"}).status, 0);
  // The permissions of the image are kept.
  chmod((dir_ + "/d.trd").c_str(), 0640);
  ASSERT_EQ(PutOn("d.trd", {"name=a", "x"}).status, 0);
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/d.trd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
