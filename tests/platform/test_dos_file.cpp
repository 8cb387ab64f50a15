/*
 * Exercises host::DosFile on real files in the temporary tree, mostly by writing through the
 * handle and reading back through the fixture's plain streams, or the reverse. The first tests
 * cover opening, line reading, error codes, stamps and moves. Then comes CreateReplacing, where
 * new content takes over the name only at Commit, and WriteWhole, which takes an unfinished line
 * back when the disk fills. Lack of space is produced by /dev/full, by the byte budget of DiskRoom
 * and by a small tmpfs mount.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "tests/platform/test_dos_fixture.h"
#include "tests/support/disk_room.h"

namespace {

using dostest::DosTree;
namespace err = host::dos_error;

using DosFileTest = DosTree;

// ReadLine returns false at the end of the file and on an error alike, so a caller has to check
// Eof and LastError afterwards to tell them apart.
std::vector<std::string> Lines(host::DosFile& f, size_t maxLen = 255) {
  std::vector<std::string> lines;
  std::string line;
  while (f.ReadLine(line, maxLen)) lines.push_back(line);
  return lines;
}

// A CR directly followed by LF counts as one line end, so a CR CR LF b gives a, an empty line and
// b. A last line without an end still counts, but a line end that closes the file adds no empty
// line after it.
TEST_F(DosFileTest, ReadLineAcceptsEveryLineEnd) {
  using V = std::vector<std::string>;
  // The Ctrl-Z text is split into two literals because the a of "after" would otherwise be taken
  // as another digit of the hex escape.
  struct Case {
    std::string content;
    V lines;
    // Longest line handed out. At the default of 255 the line of 300 characters loses its last 45,
    // and the z after it is still read as the next line.
    size_t maxLen = 255;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two line ends
      {"a\r\r\nb", {"a", "", "b"}},
      {"no end", {"no end"}},
      {"", {}},
      {"\n", {""}},
      {"text\x1A"
       "after",
       {"text"}},  // Ctrl-Z ends a text file
      {"one\r\n\x1A", {"one"}},
      {"abcdef\r\nxy\r\n", {"abc", "xy"}, 3},  // the rest of a long line is skipped
      {std::string(300, 'x') + "\nz", {std::string(255, 'x'), "z"}},
      {"\x84\x94\x81\n", {"\x84\x94\x81"}},
  };
  for (const Case& c : cases) {
    Write(C("t.txt"), c.content);
    host::DosFile f;
    ASSERT_EQ(f.OpenRead("C:\\T.TXT"), 0);
    EXPECT_EQ(Lines(f, c.maxLen), c.lines) << testing::PrintToString(c.content);
    // Must hold after Ctrl-Z too, although the bytes of "after" are still unread in the file.
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.LastError(), 0);
  }
}

TEST_F(DosFileTest, CreateAppendAndRead) {
  host::DosFile f;
  ASSERT_EQ(f.Create("C:\\Log.Csv"), 0);
  // The name comes back as it was passed, not in upper case.
  EXPECT_EQ(f.Name(), "C:\\Log.Csv");
  EXPECT_EQ(f.Write("ZEIT;A\r\n"), 0);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(Read(C("Log.Csv")), "ZEIT;A\r\n");

  ASSERT_EQ(f.OpenAppend("c:\\LOG.CSV"), 0);  // the existing file, whatever the case
  EXPECT_EQ(f.Write("1;2\r\n"), 0);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(Read(C("Log.Csv")), "ZEIT;A\r\n1;2\r\n");

  ASSERT_EQ(f.OpenAppend("C:\\NEW.CSV"), 0);  // created when missing
  EXPECT_EQ(f.Close(), 0);
  EXPECT_TRUE(std::filesystem::exists(C("NEW.CSV")));

  ASSERT_EQ(f.Create("C:\\LOG.CSV"), 0);  // emptied
  EXPECT_EQ(f.Close(), 0);
  // Create found Log.Csv under another spelling and emptied it, so the old host name still leads
  // to the file.
  EXPECT_EQ(Read(C("Log.Csv")), "");

  // The length is given because the first byte is NUL, which would otherwise end the string at
  // once.
  Write(C("bin.dat"), std::string("\0\1\2\3", 4));
  ASSERT_EQ(f.OpenRead("C:\\BIN.DAT"), 0);
  char buf[8];
  size_t got = 0;
  // A short read is no error: 4 bytes into a buffer of 8 return 0. The end of the file shows only
  // in the next call, as a count of 0.
  EXPECT_EQ(f.Read(buf, sizeof buf, got), 0);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(f.Read(buf, sizeof buf, got), 0);
  EXPECT_EQ(got, 0u);
}

TEST_F(DosFileTest, OpenFailures) {
  Mkdir(C("sub"));
  // A tag file or log linked to a device: read, it would never end; written, it takes all.
  std::filesystem::create_symlink("/dev/zero", C("zero.txt"));
  host::DosFile f;
  struct Case {
    const char* dos;
    int create, read, append;
  } cases[] = {
      {"C:\\NONE.TXT", 0, err::kFileNotFound, 0},
      {"C:\\NODIR\\X.TXT", err::kPathNotFound, err::kPathNotFound, err::kPathNotFound},
      {"C:\\SUB", err::kAccessDenied, err::kAccessDenied, err::kAccessDenied},
      {"E:\\X.TXT", err::kInvalidDrive, err::kInvalidDrive, err::kInvalidDrive},
      {"C:\\ZERO.TXT", 0, err::kAccessDenied, 0},
  };
  // Create and OpenAppend both make NONE.TXT, so it is removed after each of them. Otherwise
  // OpenRead would find the file that Create had just left.
  for (const Case& c : cases) {
    EXPECT_EQ(f.Create(c.dos), c.create) << c.dos;
    f.Close();
    std::filesystem::remove(C("NONE.TXT"));
    EXPECT_EQ(f.OpenRead(c.dos), c.read) << c.dos;
    // Each case expects the read to be refused, so the handle must be closed here every time.
    EXPECT_FALSE(f.IsOpen() && c.read != 0);
    EXPECT_EQ(f.OpenAppend(c.dos), c.append) << c.dos;
    f.Close();
    std::filesystem::remove(C("NONE.TXT"));
  }
}

TEST_F(DosFileTest, ReadOnlyFileCannotBeCreated) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  Write(C("ro.txt"), "keep");
  chmod(C("ro.txt").c_str(), 0444);
  host::DosFile f;
  EXPECT_EQ(f.Create("C:\\RO.TXT"), err::kAccessDenied);
  // The refusal has to come before the file is emptied, or the old content would be gone.
  EXPECT_EQ(Read(C("ro.txt")), "keep");
}

TEST_F(DosFileTest, WrongUseGivesDosCodes) {
  host::DosFile f;
  std::string line;
  EXPECT_EQ(f.Write("x"), err::kFileNotOpen);
  EXPECT_FALSE(f.ReadLine(line));
  Write(C("r.txt"), "x\n");
  ASSERT_EQ(f.OpenRead("C:\\R.TXT"), 0);
  EXPECT_EQ(f.Write("y"), err::kFileNotOpenForOutput);
  // Create is called on a handle still open for reading. It switches over without a Close in
  // between.
  ASSERT_EQ(f.Create("C:\\W.TXT"), 0);
  EXPECT_FALSE(f.ReadLine(line));
  // ReadLine can only say false, so the reason has to be fetched from LastError.
  EXPECT_EQ(f.LastError(), err::kFileNotOpenForInput);
}

TEST_F(DosFileTest, FullDiskIsDiskWriteError) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Puts drive F: on /dev, so that F:\FULL opens /dev/full, where writes fail for lack of space.
  // The reset has to follow the change of the variable, as in SetUp.
  setenv("DOSDRIVE_F", "/dev", 1);
  host::ResetDosFiles();
  host::DosFile small;
  ASSERT_EQ(small.Create("F:\\FULL"), 0);
  EXPECT_EQ(small.Write("one line\r\n"), 0);  // still in the buffer
  EXPECT_EQ(small.Flush(), err::kDiskWriteError);
  // Close reports the failure again, so a caller that checks nothing but Close still learns that
  // data was lost.
  EXPECT_EQ(small.Close(), err::kDiskWriteError);

  host::DosFile large;
  ASSERT_EQ(large.Create("F:\\FULL"), 0);
  // 65536 bytes are more than the buffer keeps back, so the write itself meets the full disk and
  // reports it.
  EXPECT_EQ(large.Write(std::string(1 << 16, 'x')), err::kDiskWriteError);
  EXPECT_EQ(large.LastError(), err::kDiskWriteError);
  EXPECT_EQ(large.Close(), err::kDiskWriteError);
}

TEST_F(DosFileTest, StampSetOnTheOpenFileSurvivesClose) {
  uint32_t stamp = host::PackDosTime({2001, 2, 3, 6, 4, 5, 6, 0});
  host::DosFile f;
  ASSERT_EQ(f.Create("C:\\COPY.EXE"), 0);
  ASSERT_EQ(f.Write(std::string(1000, 'z')), 0);
  // Data written out after this call would move the file time to the present. The stamp must
  // therefore hold through Close, with all 1000 bytes in the file.
  ASSERT_EQ(f.SetTime(stamp), 0);
  uint32_t open = 0;
  ASSERT_EQ(f.GetTime(open), 0);
  EXPECT_EQ(open, stamp);
  ASSERT_EQ(f.Close(), 0);
  uint32_t back = 0;
  ASSERT_EQ(host::GetFileTime("C:\\COPY.EXE", back), 0);
  EXPECT_EQ(back, stamp);
  EXPECT_EQ(Read(C("COPY.EXE")).size(), 1000u);
}

TEST_F(DosFileTest, MovedFileKeepsItsHandle) {
  host::DosFile a;
  ASSERT_EQ(a.Create("C:\\M.TXT"), 0);
  host::DosFile b = std::move(a);
  EXPECT_FALSE(a.IsOpen());
  EXPECT_EQ(b.Write("moved"), 0);
  host::DosFile c;
  // The text written through b reaches the file when c is closed, so pending bytes move along with
  // the handle and its name.
  c = std::move(b);
  EXPECT_EQ(c.Name(), "C:\\M.TXT");
  EXPECT_EQ(c.Close(), 0);
  EXPECT_EQ(Read(C("M.TXT")), "moved");
}

TEST_F(DosFileTest, FifoDoesNotHangTheOpen) {
  ASSERT_EQ(mkfifo(C("pipe").c_str(), 0644), 0);
  host::DosFile f;
  EXPECT_EQ(f.OpenRead("C:\\PIPE"), 0);  // would block without a writer otherwise
  EXPECT_EQ(f.Close(), 0);
}

// Without a reader the system refuses to open it for writing; that is no missing drive.
TEST_F(DosFileTest, FifoWithoutAReaderIsAccessDenied) {
  ASSERT_EQ(mkfifo(C("pipe").c_str(), 0644), 0);
  host::DosFile f;
  // A write open that does not wait fails with ENXIO on a FIFO nobody reads. The general errno
  // table turns ENXIO into 15, so the open has to treat this case apart.
  EXPECT_EQ(f.CreateForAppend("C:\\PIPE"), err::kAccessDenied);
  EXPECT_EQ(f.OpenAppend("C:\\PIPE"), err::kAccessDenied);
}

}  // namespace

namespace {

TEST_F(DosFileTest, ReplacingFileTakesTheNameOnlyAtCommit) {
  Write(C("OLD.TXT"), "old");
  host::DosFile f;
  ASSERT_EQ(f.CreateReplacing("C:\\old.txt"), 0);  // the existing entry, whatever the case
  ASSERT_EQ(f.Write("new"), 0);
  ASSERT_EQ(f.Flush(), 0);
  // Even flushed data must not show under the name yet.
  EXPECT_EQ(Read(C("OLD.TXT")), "old");
  EXPECT_EQ(f.Commit(), 0);
  EXPECT_EQ(Read(C("OLD.TXT")), "new");
  // A single entry means that no helper file is left behind. It also keeps its spelling OLD.TXT,
  // though the call said old.txt.
  EXPECT_EQ(Entries(C()), std::vector<std::string>{"OLD.TXT"});

  ASSERT_EQ(f.CreateReplacing("C:\\OLD.TXT"), 0);
  ASSERT_EQ(f.Write("lost"), 0);
  EXPECT_EQ(f.Close(), 0);  // no Commit: the new file goes, the old one stays
  EXPECT_EQ(Read(C("OLD.TXT")), "new");
  {
    // Leaves the scope with neither Commit nor Close, so the destructor has to discard the new
    // file. NEW.TXT must not appear below.
    host::DosFile dropped;
    ASSERT_EQ(dropped.CreateReplacing("C:\\NEW.TXT"), 0);
  }
  EXPECT_EQ(Entries(C()), std::vector<std::string>{"OLD.TXT"});
}

TEST_F(DosFileTest, ReplacingNeverWritesThroughALink) {
  Write(D("TARGET.TXT"), "linked");
  ASSERT_EQ(symlink(D("TARGET.TXT").c_str(), C("LINK.TXT").c_str()), 0);
  Mkdir(C("SUB"));
  host::DosFile f;
  ASSERT_EQ(f.CreateReplacing("C:\\LINK.TXT"), 0);
  ASSERT_EQ(f.Write("own"), 0);
  ASSERT_EQ(f.Commit(), 0);
  // Commit puts a new regular file in place of the link itself. The file on D: that the link
  // pointed to keeps its content.
  EXPECT_FALSE(std::filesystem::is_symlink(C("LINK.TXT")));
  EXPECT_EQ(Read(C("LINK.TXT")), "own");
  EXPECT_EQ(Read(D("TARGET.TXT")), "linked");
  // A directory of that name and a missing parent are refused here already, before the caller has
  // written anything.
  EXPECT_EQ(f.CreateReplacing("C:\\SUB"), host::dos_error::kAccessDenied);
  EXPECT_EQ(f.CreateReplacing("C:\\NODIR\\X.TXT"), host::dos_error::kPathNotFound);
}

}  // namespace

namespace {

using testsupport::DiskRoom;

TEST_F(DosFileTest, WholeLinesOnAFullDiskAreCutBackAndTheNextStartsAFreshLine) {
  DiskRoom room;
  host::DosFile f;
  ASSERT_EQ(f.Create("C:\\LOG.CSV"), 0);
  // The cut goes back to the last line end, not to the start of the failed write. With room for 2
  // bytes the sixth step would leave E1 E2 E3 without an end, so the E1 E2 that an earlier call
  // had reported as written goes too.
  struct Step {
    const char* text;
    size_t room;  // bytes the disk takes before this write
    int result;
    const char* file;  // afterwards
  } steps[] = {
      {"A;1\r\n", SIZE_MAX, 0, "A;1\r\n"},
      {"B;22\r\n", 3, err::kDiskWriteError, "A;1\r\n"},  // cut mid-row: taken back
      {"C;3\r\n", 0, err::kDiskWriteError, "A;1\r\n"},
      {"D;4\r\n", SIZE_MAX, 0, "A;1\r\nD;4\r\n"},                // space again: a fresh row
      {"E1 E2 ", SIZE_MAX, 0, "A;1\r\nD;4\r\nE1 E2 "},           // the start of a line
      {"E3\r\nF1 ", 2, err::kDiskWriteError, "A;1\r\nD;4\r\n"},  // goes with the cut
      {"G1\r\n", SIZE_MAX, 0, "A;1\r\nD;4\r\nG1\r\n"},
  };
  for (const Step& s : steps) {
    room.bytes = s.room;
    EXPECT_EQ(f.WriteWhole(s.text), s.result) << s.text;
    // Read while f is open and without a Flush, so WriteWhole must have handed its bytes to the
    // system by the time it returns.
    EXPECT_EQ(Read(C("LOG.CSV")), s.file) << s.text;
  }
  // Three steps failed, but the last one worked, and a success clears the error.
  EXPECT_EQ(f.LastError(), 0);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(Read(C("LOG.CSV")), "A;1\r\nD;4\r\nG1\r\n");
}

TEST_F(DosFileTest, WholeLinesGoAfterWhatAnAppendedFileHolds) {
  Write(C("ON.CSV"), "old\r\n");
  DiskRoom room;
  host::DosFile f;
  ASSERT_EQ(f.OpenAppend("C:\\ON.CSV"), 0);
  room.bytes = 2;
  // Two bytes, ne, get out and are cut off again. The cut has to count the 5 bytes the file held
  // before it was opened.
  EXPECT_EQ(f.WriteWhole("new\r\n"), err::kDiskWriteError);
  room.bytes = SIZE_MAX;
  EXPECT_EQ(f.WriteWhole("next\r\n"), 0);
  EXPECT_EQ(Read(C("ON.CSV")), "old\r\nnext\r\n");
}

// logrotate's copytruncate empties the file under the open handle: the writes go on at its
// start, and a cut after a failed write never reaches past the end, which would leave NULs.
TEST_F(DosFileTest, ALogEmptiedUnderItGoesOnAtItsStart) {
  DiskRoom room;
  host::DosFile f;
  ASSERT_EQ(f.CreateForAppend("C:\\LOG.CSV"), 0);
  ASSERT_EQ(f.WriteWhole("A;1\r\nB;2\r\n"), 0);
  ASSERT_EQ(truncate(C("LOG.CSV").c_str(), 0), 0);
  // The handle has written 10 bytes, but the file is now empty. Setting the length back to 10
  // after the failure would fill it with NULs, so the cut has to go by the real size.
  room.bytes = 2;
  EXPECT_EQ(f.WriteWhole("C;3\r\n"), err::kDiskWriteError);
  EXPECT_EQ(Read(C("LOG.CSV")), "");
  room.bytes = SIZE_MAX;
  EXPECT_EQ(f.WriteWhole("D;4\r\n"), 0);
  ASSERT_EQ(truncate(C("LOG.CSV").c_str(), 0), 0);
  EXPECT_EQ(f.WriteWhole("E;5\r\n"), 0);
  int64_t size = -1;
  EXPECT_EQ(f.GetSize(size), 0);
  // Just the 5 bytes of the last row: no gap is left where D;4 stood before the file was emptied
  // again.
  EXPECT_EQ(size, 5);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(Read(C("LOG.CSV")), "E;5\r\n");
  // A device has no size that tells whether it is empty.
  ASSERT_EQ(symlink("/dev/null", C("NULL.CSV").c_str()), 0);
  ASSERT_EQ(f.OpenAppend("C:\\NULL.CSV"), 0);
  EXPECT_EQ(f.GetSize(size), 0);
  // size still held 5 from the call above, so the -1 was stored by GetSize, which reports success
  // all the same.
  EXPECT_EQ(size, -1);
}

}  // namespace

namespace {

// The same on a real small disk, where the system itself runs out of room mid-row.
TEST_F(DosFileTest, WholeLinesOnASmallDiskThatFillsAndEmpties) {
  const std::string small = C("SMALL");
  Mkdir(small);
  // Mounting needs privileges that a normal test run often lacks, hence a skip and not a failure.
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs mount here";
  // Declared before f and therefore destroyed after it, so the log is closed before the mount
  // goes. It also runs when an ASSERT leaves the test early, ahead of the deletion of the tree in
  // TearDown.
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};
  host::DosFile f;
  ASSERT_EQ(f.Create("C:\\SMALL\\LOG.CSV"), 0);
  ASSERT_EQ(f.WriteWhole("ZEIT;U_BATT\r\n"), 0);
  {
    std::ofstream fill(small + "/FILL", std::ios::binary);
    const std::string block(4096, 'x');
    // 64 blocks of 4 KiB are four times the size of the disk, so the stream fails before the count
    // runs out. The flush after each block makes that failure show at once.
    for (int i = 0; i < 64 && fill; ++i) fill << block << std::flush;
  }
  int failed = 0;
  // The log already owns a page, so the first rows can still fit. A row takes 17 bytes and 400 of
  // them 6800, more than a page of 4096, so some must fail.
  for (int i = 0; i < 400; ++i)
    failed += f.WriteWhole("12:00:00;" + std::to_string(100000 + i) + "\r\n") != 0;
  EXPECT_GT(failed, 0);
  std::filesystem::remove(small + "/FILL");
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(f.WriteWhole("12:00:01;" + std::to_string(200000 + i) + "\r\n"), 0);
  ASSERT_EQ(f.Close(), 0);
  const std::string text = Read(small + "/LOG.CSV");
  ASSERT_TRUE(text.ends_with("12:00:01;200004\r\n"));
  size_t lines = 0;
  // Cuts the file at each CR LF. A piece has to be the heading or 15 characters with the semicolon
  // at index 8, as in 12:00:00;100000, so a torn row would be noticed.
  for (size_t at = 0; at < text.size(); ++lines) {
    const size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(at, end - at);
    EXPECT_TRUE(line == "ZEIT;U_BATT" || (line.size() == 15 && line[8] == ';')) << line;
    at = end + 2;
  }
  // The heading, the rows reported as written and the 5 late ones: a failed call left nothing
  // behind, and a successful one lost nothing.
  EXPECT_EQ(lines, 1u + 400u - failed + 5u);
}

}  // namespace
