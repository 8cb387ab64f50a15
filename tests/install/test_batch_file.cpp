/*
 * Checks the batch file side of the installer: which name and line a program's batch file gets,
 * where it is written, and what the user is asked to do afterwards. Most tests walk a table of
 * rows, fill the pass, ini and options parts of the shared installer record and call one function.
 * Because that record outlives a row, a test either resets it per row or sets each field the
 * function under test depends on. Files and directories live on the temporary drive C:, and
 * messages are read back from the headless screen.
 */
#include <gtest/gtest.h>

#include "install/batch_file.h"
#include "install/install_errors.h"
#include "install/setup_mode.h"
#include "install_test_support.h"

namespace {

using insttest::InstallTest;

class BatchFileTest : public InstallTest {};

TEST_F(BatchFileTest, BatchFileNames) {
  const struct {
    std::string batname;
    std::vector<std::string> programs, names;
  } cases[] = {
      {"", {"MON.EXE"}, {"MON.BAT"}},
      {"", {"MON.TAR.GZ"}, {"MON.BAT"}},  // up to the first "."
      {"", {"MON"}, {"BAT"}},
      {"START.BAT;TOOL.BAT", {"MON.EXE", "T.EXE"}, {"START.BAT", "TOOL.BAT"}},
      {"S .BAT", {"MON.EXE"}, {"S.BAT"}},
      {"*.BAT;T?.BAT", {"MON.EXE", "T.EXE"}, {"MON.BAT", "T.BAT"}},
      {"ONE.BAT", {"A.EXE", "B.EXE"}, {"ONE.BAT", "B.BAT"}},
  };
  for (const auto& c : cases) {
    // The place reached in BATNAME is part of the record; without the reset a row would begin
    // where the previous one stopped.
    inst::ResetInstaller();
    St().ini.BATNAME = c.batname;
    for (size_t i = 0; i < c.programs.size(); ++i)
      EXPECT_EQ(inst::BatchFileName(St(), c.programs[i]), c.names[i])
          << c.batname << " " << c.programs[i];
  }
}

// The port number and the language go before %1 only when PassParameters is set, and the port also
// needs a non-empty COMCHECK. The last row has both values and still leaves them out, because the
// flag is false.
TEST_F(BatchFileTest, BatchLines) {
  const struct {
    bool passParameters;
    std::string comcheck, language;
    int comPort;
    std::string line;
  } cases[] = {
      {true, "1;2", "E", 2, "@C:\\MON\\MON.EXE 2 E %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n"},
      {true, "", "E", 2, "@C:\\MON\\MON.EXE E %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n"},
      {false, "1;2", "D", 1, "@C:\\MON\\MON.EXE %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n"},
  };
  for (const auto& c : cases) {
    St().pass.TargetDir = "C:\\MON";
    St().pass.PassParameters = c.passParameters;
    St().pass.LanguageParam = c.language;
    St().ini.COMCHECK = c.comcheck;
    St().options.comPort = static_cast<int16_t>(c.comPort);
    EXPECT_EQ(inst::BatchLine(St(), "MON.EXE"), c.line);
  }
}

// The first row has nothing to pass on: German, language D, no COMCHECK, and no MON.BAT in C:\BIN.
// The later rows change these conditions, and each change turns the result to true.
TEST_F(BatchFileTest, PassParametersAndTheBatchInThePath) {
  Mkdir(C("BIN"));
  Write(C("UTIL/MON.BAT"), "@x\r\n");
  const struct {
    bool english;
    std::string language, comcheck, path;
    bool passes, inPath;
  } cases[] = {
      {false, "D", "", "C:\\BIN", false, false},
      {false, "d", "", "C:\\BIN;C:\\UTIL;", true, true},  // the batch file is in the PATH
      {true, "D", "", "C:\\BIN", true, false},
      {false, "E", "", "C:\\BIN", true, false},
      {false, "D", "1;2", "", true, false},
  };
  for (const auto& c : cases) {
    inst::ResetInstaller();
    St().options.english = c.english;
    St().pass.LanguageParam = c.language;
    St().ini.COMCHECK = c.comcheck;
    St().pass.PathValue = c.path;
    St().pass.BatchName = "MON.BAT";
    // The call also stores its answer in the pass and searches PathValue for BatchName, so the two
    // checks below look at its side effects.
    EXPECT_EQ(inst::PassParameters(St()), c.passes) << c.path;
    EXPECT_EQ(St().pass.PassParameters, c.passes);
    EXPECT_EQ(St().pass.BatchInPath, c.inPath) << c.path;
  }
}

// Both C:\UTIL and C:\LAST hold the file and the earlier entry wins; C:\NONE does not exist and is
// passed over. The directory found comes back in upper case with a closing backslash, while
// PathValue keeps its case and only loses the separators and blanks at its end.
TEST_F(BatchFileTest, FindBatchInPathTrimsThePathAndTakesTheFirstDirectory) {
  Write(C("UTIL/MON.BAT"));
  Write(C("LAST/MON.BAT"));
  inst::PassState& p = St().pass;
  p.PathValue = "C:\\NONE;c:\\util;C:\\LAST; ;\t";
  p.BatchName = "MON.BAT";
  inst::FindBatchInPath(p);
  EXPECT_TRUE(p.BatchInPath);
  EXPECT_EQ(p.BatchDir, "C:\\UTIL\\");
  EXPECT_EQ(p.PathValue, "C:\\NONE;c:\\util;C:\\LAST");
  // A search that finds nothing must clear the flag left by the successful one before it.
  p.BatchName = "OTHER.BAT";
  inst::FindBatchInPath(p);
  EXPECT_FALSE(p.BatchInPath);
}

TEST_F(BatchFileTest, WriteBatchFileIntoTheFirstPathDirectoryOrTheCurrentOne) {
  Mkdir(C("BIN"));
  Mkdir(C("MON"));
  // As in DOS, a drive has its own current directory, so both calls are needed: one sets the
  // directory of C:, the other makes C: the current drive. The empty PATH further down relies on
  // this.
  ASSERT_EQ(host::ChangeDir("C:\\MON"), 0);
  ASSERT_EQ(host::SetCurrentDrive('C'), 0);
  inst::PassState& p = St().pass;
  p.TargetDir = "C:\\MON";
  p.ProgramName = "*.EXE";
  p.BatchName = "MON.BAT";
  p.PathValue = "C:\\BIN;C:\\DOS";
  // PassParameters is still false after the fixture's reset, so the line has just %1 to %9 after
  // the program.
  inst::WriteBatchFile(St(), "MON.EXE");
  EXPECT_EQ(Read(C("BIN/MON.BAT")), "@C:\\MON\\MON.EXE %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
  EXPECT_TRUE(OnScreen("C:\\BIN\\MON.BAT ist erstellt. "));

  p.PathValue.clear();  // empty PATH: the installation directory
  p.BatchName = "TOOL.BAT";
  inst::WriteBatchFile(St(), "TOOL.EXE");
  EXPECT_EQ(Read(C("MON/TOOL.BAT")), "@C:\\MON\\TOOL.EXE %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
}

// Two causes give two messages: a directory that does not exist, and one that exists but refuses
// new files. Both end the installation with code 1.
TEST_F(BatchFileTest, BatchFileThatCannotBeCreatedEndsWithCodeOne) {
  Mkdir(C("RO"));
  // Readable and searchable but not writable, so the directory is found and only the creation
  // fails. The fixture's TearDown gives the rights back before the tree is deleted.
  std::filesystem::permissions(
      C("RO"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Permission bits do not stop a superuser, for whom the file would be created; the C:\RO rows
  // are skipped then.
  const bool writeProtected = access(C("RO").c_str(), W_OK) != 0;  // not for a superuser
  const struct {
    std::string path;
    bool english;
    std::string message;
  } cases[] = {
      {"C:\\MISSING", true, "File can not be created."},
      {"C:\\MISSING", false, "File kann nicht erzeugt werden."},
      {"C:\\RO", true, "File can not be created, probaly because of writeprotection."},
      {"C:\\RO", false, "File kann nicht erzeugt werden, vermutlich wegen Schreibschutz."},
  };
  for (const auto& c : cases) {
    if (c.path == "C:\\RO" && !writeProtected) continue;
    // Wipes the message of the row before, so that a match can only come from this row.
    host::ActiveScreen().ClrScr();
    St().pass.PathValue = c.path;
    St().pass.BatchName = "MON.BAT";
    St().options.english = c.english;
    try {
      inst::WriteBatchFile(St(), "MON.EXE");
      // Unlike FAIL, this does not leave the function, so the remaining rows still run.
      ADD_FAILURE() << "no stop for " << c.path;
    } catch (const inst::InstallStop& stop) {
      EXPECT_EQ(stop.code, 1);
    }
    EXPECT_TRUE(OnScreen(c.message)) << c.message;
  }
}

// A PATH that already names the target directory switches both flags off whatever the key; the
// match ignores case, a blank before the entry and a closing backslash. Otherwise "p" asks for the
// PATH, "b" for the batch file and "f" for neither. The other keys tried here, Enter (13) among
// them, take the default: both, or just the batch file if MON.BAT is already found through the
// PATH.
TEST_F(BatchFileTest, ChooseSetupMode) {
  Write(C("UTIL/MON.BAT"));
  const struct {
    std::string path;
    uint16_t key;
    bool adaptPath, makeBatch;
  } cases[] = {
      {"C:\\DOS;c:\\mon", 'b', false, false},  // startable already
      {"C:\\DOS; C:\\MON\\;C:\\UTIL", 'p', false, false},
      {"C:\\DOS;C:\\MONITOR", 'p', true, false},  // a longer name is another directory
      {"C:\\MONITOR;C:\\UTIL", 'x', false, true},
      {"C:\\DOS", 'p', true, false},
      {"C:\\DOS", 'b', false, true},
      {"C:\\DOS", 'f', false, false},
      {"C:\\DOS", 'x', true, true},            // no batch file in the PATH: both
      {"C:\\DOS;C:\\UTIL", 'X', false, true},  // the batch file is there: just the batch file
      {"C:\\DOS;C:\\UTIL", 13, false, true},
  };
  for (const auto& c : cases) {
    inst::ResetInstaller();
    St().pass.TargetDir = "C:\\MON";
    St().pass.BatchName = "MON.BAT";
    St().pass.PathValue = c.path;
    inst::ChooseSetupMode(St(), c.key);
    EXPECT_EQ(St().pass.AdaptPath, c.adaptPath) << c.path << " " << c.key;
    EXPECT_EQ(St().pass.MakeBatch, c.makeBatch) << c.path << " " << c.key;
  }
}

// A changed PATH gives the restart hint in both languages, and a batch file alone gives none. With
// neither, English shows its hint regardless of the PATH, while German stays silent if the target
// directory or the batch file is already reachable through it.
TEST_F(BatchFileTest, ClosingHints) {
  const std::string changePath = "You may have to change the PATH or to make a batchfile. ";
  const std::string restart = "You may have to restart Your computer to activate the new PATH. ";
  // Screen text is in the DOS code page, where \x81 is the small u umlaut.
  const std::string anpassen =
      "Sie m\x81ssen allenfalls noch den PATH anpassen oder ein Batchfile erstellen.";
  const std::string neuStarten =
      "Sie m\x81ssen allenfalls noch Ihren Computer neu starten um PATH zu aktivieren.";
  const struct {
    bool english, adaptPath, makeBatch, batchInPath;
    std::string path, hint;
  } cases[] = {
      {true, false, false, false, "C:\\MON;C:\\DOS", changePath},  // given even when in the PATH
      {true, true, false, false, "C:\\DOS", restart},
      {true, false, true, false, "C:\\DOS", ""},
      {false, false, false, false, "C:\\DOS;C:\\X\\Y", anpassen},
      {false, false, false, false, "C:\\MON;C:\\DOS", ""},  // in the PATH with ";"
      {false, false, false, false, "C:\\DOS;C:\\MON", ""},  // last entry of the PATH
      {false, false, false, false, "C:", ""},               // PATH shorter than the directory
      {false, false, false, true, "C:\\DOS;C:\\X\\Y", ""},
      {false, true, true, false, "C:\\DOS", neuStarten},
      {false, false, true, false, "C:\\DOS", ""},
  };
  for (const auto& c : cases) {
    inst::ResetInstaller();
    St().options.english = c.english;
    inst::PassState& p = St().pass;
    p.AdaptPath = c.adaptPath;
    p.MakeBatch = c.makeBatch;
    p.BatchInPath = c.batchInPath;
    p.PathValue = c.path;
    p.TargetDir = "C:\\MON";
    const auto hints = inst::ClosingHintTexts(St());
    // Only the first hint is compared; an empty list counts as an empty text.
    EXPECT_EQ(hints.empty() ? std::string() : hints.front(), c.hint) << c.path;
  }
}

TEST_F(BatchFileTest, NotesStayOnTheScreenUnderTheWindow) {
  St().pass.TargetDir = "C:\\MON";
  St().pass.AdaptPath = true;
  St().options.english = true;
  inst::ClosingHints(St());
  // Window 1 was opened with SaveUnder, so closing it puts back what lay beneath. A hint written
  // only into the window would vanish here.
  tk::CloseWindow(1);
  tk::DeleteWindow(1);
  EXPECT_TRUE(OnScreen("You may have to restart Your computer to activate the new PATH. "));
}

}  // namespace
