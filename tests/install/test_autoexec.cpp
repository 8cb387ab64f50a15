/*
 * Checks how the installer adds its directory to the PATH line of a start-up file, first on bare
 * lines and then on a real AUTOEXEC.BAT in the temporary drive C:. The line test goes through
 * Adapt, which carries one done flag across the lines; the file tests go through AdaptFor, which
 * sets the target directory and has the file rewritten. Those tests also follow the backup
 * AUTOEXEC.INS, which must hold the text from before the first change of a run.
 */
#include <gtest/gtest.h>

#include "install/autoexec.h"
#include "install/install_errors.h"
#include "install_test_support.h"

namespace {

using insttest::InstallTest;

// Runs the lines of a start-up file through AdaptPathLine as AdaptAutoexec does.
std::vector<std::string> Adapt(const std::vector<std::string>& lines,
                               const std::string& dir = "C:\\MON") {
  // Shared by the whole list: once "PATH A" has been extended, the flag keeps "PATH B" as it is.
  bool done = false;
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(inst::AdaptPathLine(line, dir, done));
  return out;
}

TEST(InstallPathLine, FirstPathLineGetsTheDirectory) {
  // More than 255 characters, so a line cut to what a one-byte length can count would show up.
  const std::string longTail(300, 'X');
  const struct {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"PATH C:\\DOS"}, {"PATH C:\\DOS;C:\\MON"}},
      {{"SET PATH=C:\\DOS;"}, {"SET PATH=C:\\DOS;C:\\MON"}},
      {{"set path=c:\\dos"}, {"set path=c:\\dos;C:\\MON"}},   // case kept
      {{"PATH C:\\DOS;C:\\MON"}, {"PATH C:\\DOS;C:\\MON;"}},  // already there: only ";"
      {{"path c:\\mon;c:\\dos"}, {"path c:\\mon;c:\\dos;"}},
      {{"PATH C:\\MONITOR"}, {"PATH C:\\MONITOR;C:\\MON"}},  // a longer name is not the directory
      {{"PATH A", "PATH B"}, {"PATH A;C:\\MON", "PATH B"}},  // only the first
      {{"PATHS=1"}, {"PATHS=1;C:\\MON"}},                    // begins with PATH
      {{"@ECHO OFF", "REM PATH X", " PATH Y"}, {"@ECHO OFF", "REM PATH X", " PATH Y"}},
      {{"PATH"}, {"PATH;C:\\MON"}},
      {{"PATH " + longTail}, {"PATH " + longTail + ";C:\\MON"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Adapt(c.in), c.out) << c.in.front();
}

class AutoexecTest : public InstallTest {
 protected:
  void AdaptFor(const std::string& dir) {
    St().pass.TargetDir = dir;
    inst::AdaptAutoexec(St());
  }
};

TEST_F(AutoexecTest, RewritesWithBackupAndKeepsLongLinesWhole) {
  const std::string longLine = "SET LONG=" + std::string(400, 'L');
  // The line ends are mixed on purpose: CR LF, a bare LF and none at all. The rewritten file has
  // CR LF after each line, while the backup keeps the original bytes.
  Write(C("AUTOEXEC.BAT"), "@ECHO OFF\r\n" + longLine + "\r\nPATH C:\\DOS\nPROMPT $P$G");
  const std::string before = Read(C("AUTOEXEC.BAT"));
  AdaptFor("C:\\MON");
  EXPECT_EQ(Read(C("AUTOEXEC.BAT")),
            "@ECHO OFF\r\n" + longLine + "\r\nPATH C:\\DOS;C:\\MON\r\nPROMPT $P$G\r\n");
  EXPECT_EQ(Read(C("AUTOEXEC.INS")), before);
  EXPECT_TRUE(St().run.AutoexecRewritten);
}

TEST_F(AutoexecTest, SecondChangeOfARunKeepsTheFirstBackup) {
  Write(C("AUTOEXEC.BAT"), "PATH C:\\DOS\r\n");
  AdaptFor("C:\\MON");
  // Same installer record, so no new backup is made; a second one would already contain C:\MON.
  AdaptFor("C:\\TOOLS");
  EXPECT_EQ(Read(C("AUTOEXEC.BAT")), "PATH C:\\DOS;C:\\MON;C:\\TOOLS\r\n");
  EXPECT_EQ(Read(C("AUTOEXEC.INS")), "PATH C:\\DOS\r\n");
  EXPECT_FALSE(Exists(C("AUTOEXEC.$IN")));
}

TEST_F(AutoexecTest, NextRunReplacesTheOldBackup) {
  Write(C("AUTOEXEC.BAT"), "PATH C:\\DOS;C:\\MON\r\n");
  Write(C("AUTOEXEC.INS"), "from an earlier run\r\n");
  // The fixture has just reset the installer record, so this counts as the first change of a new
  // run and the old backup gives way.
  AdaptFor("C:\\MON");
  EXPECT_EQ(Read(C("AUTOEXEC.INS")), "PATH C:\\DOS;C:\\MON\r\n");
  EXPECT_EQ(Read(C("AUTOEXEC.BAT")), "PATH C:\\DOS;C:\\MON;\r\n");
}

TEST_F(AutoexecTest, MissingStartupFileIsAnIoError) {
  try {
    AdaptFor("C:\\MON");
    FAIL() << "no error";
  } catch (const inst::IoFailure& failure) {
    EXPECT_EQ(failure.code, host::dos_error::kFileNotFound);
  }
  EXPECT_FALSE(St().run.AutoexecRewritten);
}

}  // namespace
