/*
 * Tests the path-based file calls and the error reporting of the host layer. The fixture tests
 * make files under their host paths, call the host functions with DOS paths, and compare the
 * result with what stat or a plain read shows, so both views of one file have to agree. The errno
 * table and the report line are checked as plain functions. The report that ends the program runs
 * in a child process, where the exit code and the error output are the evidence.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>

#include "platform/exit_hooks.h"
#include "platform/screen.h"
#include "tests/platform/test_dos_fixture.h"

namespace {

using dostest::DosTree;
namespace attr = host::dos_attr;
namespace err = host::dos_error;

using DosEntries = DosTree;

// Mode 0444 reads as read-only and a leading dot as hidden. The three regular files carry the
// archive bit, the directory has its own bit alone.
TEST_F(DosEntries, AttributesComeFromTheHost) {
  Write(C("plain.txt"));
  Write(C("locked.txt"));
  chmod(C("locked.txt").c_str(), 0444);
  Write(C(".profile"));
  Mkdir(C("sub"));
  struct Case {
    const char* dos;
    uint8_t attr;
  } cases[] = {
      {"C:\\PLAIN.TXT", attr::kArchive},
      {"C:\\LOCKED.TXT", attr::kArchive | attr::kReadOnly},
      {"C:\\.profile", attr::kArchive | attr::kHidden},
      {"C:\\SUB", attr::kDirectory},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a call that returns 0 without storing an attribute is
    // noticed.
    uint8_t a = 0xFF;
    EXPECT_EQ(host::GetFileAttr(c.dos, a), 0) << c.dos;
    EXPECT_EQ(a, c.attr) << c.dos;
  }
  uint8_t a = 0;
  EXPECT_EQ(host::GetFileAttr("C:\\NONE", a), err::kFileNotFound);
}

TEST_F(DosEntries, ReadOnlyIsTheWriteBit) {
  Write(C("f.txt"));
  // Set explicitly, because the mode a new file starts with depends on the umask.
  chmod(C("f.txt").c_str(), 0664);
  struct stat st {};
  ASSERT_EQ(host::SetFileAttr("C:\\F.TXT", attr::kReadOnly | attr::kArchive), 0);
  ASSERT_EQ(stat(C("f.txt").c_str(), &st), 0);
  // All the write bits go, not just the owner's: 0664 becomes 0444.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  ASSERT_EQ(host::SetFileAttr("C:\\F.TXT", 0), 0);
  ASSERT_EQ(stat(C("f.txt").c_str(), &st), 0);
  // Only the owner's write bit comes back. The group bit of the first 0664 is lost, as the mode in
  // between no longer shows it.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(host::SetFileAttr("C:\\NONE", 0), err::kFileNotFound);
}

TEST_F(DosEntries, StampsReadAndSet) {
  Write(C("f.txt"), "abc");
  // The fourth field is the day of the week, which the packed stamp does not hold. The seconds are
  // even because the stamp counts them in twos.
  uint32_t stamps[] = {
      host::PackDosTime({1999, 12, 31, 5, 23, 59, 58, 0}),
      host::PackDosTime({2026, 7, 1, 3, 12, 0, 2, 0}),
      host::PackDosTime({1980, 1, 1, 2, 0, 0, 0, 0}),
  };
  for (uint32_t stamp : stamps) {
    ASSERT_EQ(host::SetFileTime("c:\\f.txt", stamp), 0);
    uint32_t back = 0;
    ASSERT_EQ(host::GetFileTime("C:\\F.TXT", back), 0);
    EXPECT_EQ(back, stamp);
    struct stat st {};
    ASSERT_EQ(stat(C("f.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, host::EpochFromDosTime(stamp));
  }
  // A host time with odd seconds reads as the even second below.
  time_t odd = host::EpochFromDosTime(stamps[1]) + 1;
  // stamps[1] ends in second 2, so the file gets second 3, which must read back as 2.
  utimbuf times{odd, odd};
  ASSERT_EQ(utime(C("f.txt").c_str(), &times), 0);
  uint32_t back = 0;
  ASSERT_EQ(host::GetFileTime("C:\\F.TXT", back), 0);
  EXPECT_EQ(back, stamps[1]);
  int64_t size = 0;
  ASSERT_EQ(host::GetFileSize("C:\\F.TXT", size), 0);
  EXPECT_EQ(size, 3);
}

TEST_F(DosEntries, EraseRenameAndDirectories) {
  Write(C("a.txt"), "a");
  Write(C("b.txt"), "b");
  EXPECT_EQ(host::RenameFile("C:\\A.TXT", "C:\\B.TXT"), err::kAccessDenied);  // never replaces
  EXPECT_EQ(host::RenameFile("C:\\A.TXT", "D:\\A.TXT"), err::kNotSameDevice);
  EXPECT_EQ(host::RenameFile("C:\\NONE.TXT", "C:\\X.TXT"), err::kFileNotFound);
  // Works only if the three refused calls above left a.txt where it was.
  EXPECT_EQ(host::RenameFile("C:\\A.TXT", "C:\\C.TXT"), 0);
  EXPECT_EQ(Read(C("C.TXT")), "a");
  EXPECT_FALSE(host::FileExists("C:\\A.TXT"));

  EXPECT_EQ(host::MakeDir("C:\\NEW"), 0);
  EXPECT_EQ(host::MakeDir("C:\\new"), err::kAccessDenied);  // already there
  // A missing parent is a path error, unlike a name that is already taken.
  EXPECT_EQ(host::MakeDir("C:\\NONE\\SUB"), err::kPathNotFound);
  EXPECT_TRUE(host::FileExists("C:\\NEW"));
  EXPECT_EQ(host::EraseFile("C:\\NEW"), err::kAccessDenied);  // a directory is no file
  // The host name is a lower-case x, which EraseFile below has to find as X.
  Write(C("NEW/x"));
  EXPECT_EQ(host::RemoveDir("C:\\NEW"), err::kAccessDenied);  // not empty
  EXPECT_EQ(host::EraseFile("C:\\NEW\\X"), 0);
  EXPECT_EQ(host::RemoveDir("C:\\NEW"), 0);
  EXPECT_EQ(host::RemoveDir("C:\\NEW"), err::kPathNotFound);
  EXPECT_EQ(host::EraseFile("C:\\B.TXT"), 0);
  EXPECT_EQ(host::EraseFile("C:\\B.TXT"), err::kFileNotFound);
}

// Several errno values share one code, so a caller that sees 5 cannot tell EACCES from EEXIST or
// ENOTEMPTY.
TEST(DosErrors, ErrnoBecomesDosCode) {
  struct Case {
    int err;
    int code;
  } cases[] = {
      {0, 0},         {ENOENT, 2},   {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {EMFILE, 4},
      {ENFILE, 4},    {EACCES, 5},   {EPERM, 5},    {EROFS, 5},        {EEXIST, 5},
      {ENOTEMPTY, 5}, {EISDIR, 5},   {EBADF, 6},    {ENOMEM, 8},       {ENXIO, 15},
      {EXDEV, 17},    {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101},      {EIO, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(host::DosErrorFromErrno(c.err), c.code) << c.err;
  EXPECT_EQ(host::DosErrorText(2), "File not found");
  EXPECT_EQ(host::DosErrorText(101), "Disk write error");
}

TEST(DosErrors, ReportLine) {
  EXPECT_EQ(host::IoErrorLine(2, "C:\\LOG.CSV"), "Runtime error 2: File not found (C:\\LOG.CSV)");
  // With an empty name the parentheses are left out as well.
  EXPECT_EQ(host::IoErrorLine(5, ""), "Runtime error 5: File access denied");
  // A name cannot smuggle terminal controls into the report.
  EXPECT_EQ(host::IoErrorLine(3, "A\x1B[2J\n"), "Runtime error 3: Path not found (A?[2J?)");
}

TEST(DosErrorsDeathTest, ReportEndsTheProgramWithTheCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is matched against the child's stderr. The dot after D: stands for the backslash
  // of the path.
  EXPECT_EXIT(
      {
        host::ActiveScreen().Reset();
        host::ActiveScreen().Write("partial");
        host::IoErrorReport(101, "D:\\FULL.DAT");
      },
      ::testing::ExitedWithCode(101), "Runtime error 101: Disk write error \\(D:.FULL.DAT\\)");
}

// IoErrorReport runs the exit hooks on its way out. The hook inspects the screen and ends the
// child itself with 42 or 43, so a hook that never ran would show as the report's own code 2.
TEST(DosErrorsDeathTest, ReportIsWrittenOnTheScreenOnItsOwnLine) {
  // The report runs in a child, so the screen it leaves is checked there.
  EXPECT_EXIT(
      {
        host::Screen& s = host::ActiveScreen();
        s.Reset();
        s.Write("partial");
        host::AddExitHook([] {
          host::Screen& screen = host::ActiveScreen();
          std::string row;
          // Columns and rows count from 1. The 24 columns read here are exactly the length of the
          // text compared below.
          for (int x = 1; x <= 24; ++x) row.push_back(static_cast<char>(screen.Get(x, 2).ch));
          bool ok = row == "Runtime error 2: File no" && screen.Get(1, 1).ch == 'p';
          // _Exit ends the child at once, so no later exit handler can replace the verdict.
          std::_Exit(ok ? 42 : 43);
        });
        host::IoErrorReport(2, "X");
      },
      ::testing::ExitedWithCode(42), "");
}

}  // namespace
