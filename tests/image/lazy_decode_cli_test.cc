// ls and df read the catalogue track alone, file commands that track and their
// files' tracks: a Teledisk stream is decoded only as far as the last of them
// and the other kinds build them alone, so damage elsewhere is not reported
// there, while every command that reads it reports it as before. In the
// shell a disk decoded so far only is never handed to a command that reads more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers.h"
#include "disk_builder.h"
#include "scratch_cli.h"
#include "sector_images.h"

namespace {

using kit::Bytes;
using kit::StoredDisk;

constexpr char kRef[] = "disk.trd";

kit::Disk TwoFileDisk() {
  kit::Disk d = kit::NewDisk(0x16, "LAZY");
  kit::AddCode(d, "first", 32768, kit::Pattern(3000, 1));
  d.nextTrack = 20;
  kit::AddCode(d, "later", 40000, kit::Pattern(2000, 2));
  return d;
}

struct Kind {
  std::string file;
  Bytes (*write)(const StoredDisk&);
  std::string op;
};

Bytes PackedTd0(const StoredDisk& s) { return kit::Td0(s, true); }
Bytes PlainTd0(const StoredDisk& s) { return kit::Td0(s, false); }
Bytes ZlibUdi(const StoredDisk& s) { return kit::Udi(s, true); }
Bytes Edsk(const StoredDisk& s) { return kit::Dsk(s, true); }

const std::vector<Kind> kKinds = {{"d.td0", PackedTd0, "ReadTD0"}, {"plain.td0", PlainTd0, "ReadTD0"},
                                  {"d.udi", ZlibUdi, "ReadUDI"},   {"d.fdi", kit::Fdi, "ReadFDI"},
                                  {"d.edsk", Edsk, "ReadEDSK"}};

class LazyDecodeCli : public kit::ScratchCli {};

// A sector missing on cylinder 10 (logical track 20, where "later" lies) and
// one on cylinder 0 side 0 (the catalogue track, sector 16: unused).
TEST_F(LazyDecodeCli, CatalogueCommandsReportOnlyTheCatalogueTrack) {
  const kit::Disk d = TwoFileDisk();
  Put(kRef, kit::RawDump(d));
  StoredDisk s = kit::StoreDisk(d);
  auto& later = kit::FindTrack(s, 10, 0)->sectors;
  later.erase(later.begin() + 1);  // R = 2
  auto& catalogue = kit::FindTrack(s, 0, 0)->sectors;
  catalogue.erase(catalogue.begin() + 15);  // R = 16
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.file);
    Put(k.file, k.write(s));
    const std::string track0 =
        "(ERROR) " + k.op + ": Track 0 side 0 sector 16 of '" + k.file + "' is missing; read as zeros\n";
    const std::string track20 =
        "(ERROR) " + k.op + ": Track 10 side 0 sector 2 of '" + k.file + "' is missing; read as zeros\n";
    for (const std::string cmd : {"ls", "df"}) {
      const kit::Run r = Vemo({cmd, "-F" + k.file});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, track0) << cmd;
      EXPECT_EQ(r.out, Vemo({cmd, "-M0", std::string("-F") + kRef}).out) << cmd;
    }
    const kit::Run c = Vemo({"cat", "-F" + k.file, "first"});
    // cat of "first" reads cylinder 0 alone, so the damage of cylinder 10 is
    // no longer reported there (it was while file commands decoded the whole
    // image); cat of "later" reports both. Two damaged tracks get a closing
    // line (issue 17).
    const std::string both = track0 + track20 + "(ERROR) " + k.op + ": 2 tracks of '" + k.file +
                             "' damaged: 2 sectors missing, 0 failed their data CRC\n";
    EXPECT_EQ(c.err, track0);
    EXPECT_EQ(Vemo({"cat", "-F" + k.file, "later"}).err, both);
    const kit::Run di = Vemo({"di", "-F" + k.file});
    EXPECT_NE(di.out.find("Damaged or missing sectors.       2\n"), std::string::npos) << di.out;
  }
}

// File commands build the catalogue track and the tracks of the files they
// read: damage on a track behind the selected file is not reported, while
// check, which reads everything (and json, which holds its findings), and a
// command reading that file report it.
// Their output is the same as from the raw dump.
TEST_F(LazyDecodeCli, FileCommandsBuildOnlyTheTracksTheyRead) {
  const kit::Disk d = TwoFileDisk();
  Put(kRef, kit::RawDump(d));
  StoredDisk s = kit::StoreDisk(d);
  auto& later = kit::FindTrack(s, 10, 0)->sectors;
  later.erase(later.begin() + 1);  // R = 2, inside "later"
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.file);
    Put(k.file, k.write(s));
    const std::string track20 =
        "(ERROR) " + k.op + ": Track 10 side 0 sector 2 of '" + k.file + "' is missing; read as zeros\n";
    for (const std::string cmd : {"cat", "tap", "png"}) {
      std::vector<std::string> args = {cmd, "-F" + k.file, "first"};
      if (cmd != "cat") args.push_back(cmd == "tap" ? k.file + ".tap" : ".");
      const kit::Run r = Vemo(args);
      EXPECT_EQ(r.err.find("Track 10"), std::string::npos) << cmd << "\n" << r.err;
    }
    const kit::Run c = Vemo({"cat", "-F" + k.file, "first"});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(c.out, Vemo({"cat", "-M0", std::string("-F") + kRef, "first"}).out);
    const kit::Run l = Vemo({"cat", "-F" + k.file, "later"});
    EXPECT_EQ(l.err.substr(0, track20.size()), track20);
    for (const std::string cmd : {"check", "json"})
      EXPECT_NE(Vemo({cmd, "-F" + k.file}).err.find(track20), std::string::npos) << cmd;
    // In the shell a disk built for "first" is built again for "later".
    const kit::Run sh = Vemo({"sh", "-F" + k.file}, "cat first\ncat later\n");
    EXPECT_NE(sh.err.find(track20), std::string::npos) << sh.err;
  }
  // An archive's disk gets the data of the selected files alone.
  Put("d.scl", kit::Scl(d));
  EXPECT_EQ(Vemo({"cat", "-Fd.scl", "later"}).out, Vemo({"cat", "-M0", std::string("-F") + kRef, "later"}).out);
  const kit::Run sh = Vemo({"sh", "-Fd.scl"}, "cat first\ncat later\n");
  EXPECT_EQ(sh.out, "$ " + Vemo({"cat", "-M0", std::string("-F") + kRef, "first"}).out + "$ " +
                        Vemo({"cat", "-M0", std::string("-F") + kRef, "later"}).out + "$ ");
}

// A Teledisk stream that skips a wanted track is decoded up to the track
// behind it: the skipped track reads as missing, as when the whole stream is
// decoded (trd), not as lying outside the image.
TEST_F(LazyDecodeCli, StreamSkippingAWantedTrackReadsItAsMissing) {
  const kit::Disk d = TwoFileDisk();
  StoredDisk s = kit::StoreDisk(d);
  // Cylinder 10, both sides, where "later" lies: the stream goes on with cylinder 11.
  s.tracks.erase(s.tracks.begin() + 20, s.tracks.begin() + 22);
  for (const bool packed : {true, false}) {
    SCOPED_TRACE(packed);
    const std::string image = packed ? "packed.td0" : "plain.td0";
    Put(image, kit::Td0(s, packed));
    Vemo({"trd", "-F" + image, image + ".trd"});
    ASSERT_FALSE(Get(image + ".trd").empty());
    const kit::Run lazy = Vemo({"cat", "-F" + image, "later"});
    EXPECT_EQ(lazy.out, Vemo({"cat", "-M0", "-F" + image + ".trd", "later"}).out);
    EXPECT_NE(lazy.err.find("Track 10 side 0"), std::string::npos) << lazy.err;
  }
}

// ls decodes the first track only; trd on the next line of the same session,
// with the file unchanged, needs the whole disk and gets it.
TEST_F(LazyDecodeCli, ShellDecodesTheRestWhenALaterLineNeedsIt) {
  const kit::Disk d = TwoFileDisk();
  Put(kRef, kit::RawDump(d));
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.file);
    Put(k.file, k.write(kit::StoreDisk(d)));
    const std::string out = k.file + ".trd";
    const kit::Run r = Vemo({"sh", "-F" + k.file}, "ls\ntrd " + out + "\nls\ndi\n");
    EXPECT_EQ(r.err, "(INFO ) MakeTrd: 160 tracks of '" + k.file + "' written to '" + out +
                         "'\n(INFO ) ExecShell: Exiting shell; 0 (fatal) error(s) encountered\n");
    EXPECT_TRUE(Get(out) == Get(kRef));
    EXPECT_NE(r.out.find("Cylinders as stored........      80\n"), std::string::npos) << r.out;
  }
  // An archive's disk is built without its files' data for ls alone.
  Put("d.scl", kit::Scl(d));
  ASSERT_EQ(Vemo({"trd", "-Fd.scl", "alone.trd"}).status, 0);
  const kit::Run r = Vemo({"sh", "-Fd.scl"}, "ls\ntrd shell.trd\n");
  EXPECT_EQ(r.err, "(INFO ) MakeTrd: 160 tracks of 'd.scl' written to 'shell.trd'\n"
                   "(INFO ) ExecShell: Exiting shell; 0 (fatal) error(s) encountered\n");
  EXPECT_TRUE(Get("shell.trd") == Get("alone.trd"));
}

// A stream whose first track is not cylinder 0 side 0 is decoded whole.
TEST_F(LazyDecodeCli, StreamOutOfOrderIsDecodedWhole) {
  const kit::Disk d = TwoFileDisk();
  Put(kRef, kit::RawDump(d));
  StoredDisk s = kit::StoreDisk(d);
  std::swap(s.tracks[0], s.tracks[1]);
  Put("turned.td0", kit::Td0(s, true));
  const kit::Run r = Vemo({"ls", "-Fturned.td0"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Vemo({"ls", "-M0", std::string("-F") + kRef}).out);
}

}  // namespace
