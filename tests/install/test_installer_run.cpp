/*
 * Runs the whole installer on sandbox directories that stand for DOS drives and checks the files,
 * the screen and the exit code. A run reads INSTALL.INI and the distribution from A:, takes its
 * dialog answers from queued keys, one dialog for each section, and installs to C: or D:. In these
 * tests code 1 goes with notes on items left out, which are collected in refusedItems and also
 * shown on the screen; a missing target drive ends in an exception instead. Two tests call the
 * path checks directly.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "install/install_errors.h"
#include "install/installer.h"
#include "install/target_items.h"
#include "install_test_support.h"
#include "platform/clock.h"
#include "platform/dos_time.h"
#include "platform/keys.h"
#include "platform/replacing_temps.h"
#include "tests/support/scripted_input.h"

namespace {

using insttest::InstallTest;

// Whole runs of the installer on the sandbox drives, the dialog answered by scripted keys.
class InstallerRunTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    // A run has to start without window 1 and with window 0 selected; the first test checks that
    // it also ends on window 0.
    tk::CloseWindow(1);
    tk::DeleteWindow(1);
    tk::SelectWindow(0);
    host::ActiveScreen().Reset();
    host::UseFakeClock(host::DateTime{});
    // C:\DOS is the one directory in this PATH, and it is where the batch files of the runs are
    // made.
    setenv("DOSPATH", "C:\\DOS", 1);
    for (int port = 1; port <= 4; ++port)
      setenv(("COM" + std::to_string(port)).c_str(), "/nonexistent", 1);
    Mkdir(C("DOS"));
    Write(C("AUTOEXEC.BAT"), "@ECHO OFF\r\nPATH C:\\DOS\r\n");
  }
  void TearDown() override {
    unsetenv("DOSPATH");
    for (int port = 1; port <= 4; ++port) unsetenv(("COM" + std::to_string(port)).c_str());
    host::UseRealClock();
    InstallTest::TearDown();
  }
  // The keys answer the dialogs in turn; an ESC at the end ends a dialog that would wait on.
  int Run(std::vector<std::string> words, std::initializer_list<uint16_t> keys = {}) {
    std::vector<uint16_t> all(keys);
    all.push_back(keys::kEsc);
    hosttest::ClearScript();
    for (uint16_t key : all) hosttest::ScriptKeys({key});
    // The first word names the distribution directory; the words of the test follow it.
    words.insert(words.begin(), "A:\\");
    return inst::RunInstaller(St(), words);
  }
  // Stamps differ in nothing but the year, so a comparison of two files turns on the year alone.
  static uint32_t Stamp(int year) {
    host::DateTime t{};
    t.year = year;
    return host::PackDosTime(t);
  }
};

TEST_F(InstallerRunTest, TwoSectionsWithBatchFileAndPathLine) {
  Write(A("INSTALL.INI"),
        "TITEL=Monitor;Monitor\r\nPROGDIR=\\MON\r\nPROGNAME=MON.EXE\r\nCOPYFILES=BIN\\T.CFG;DATA\\*"
        ".DAT\r\n"
        "SPRPARAM=D;E\r\nRESTART\r\nTITEL=Sim\r\nPROGDIR=\\SIM\r\nPROGNAME=SIM.EXE\r\n");
  Write(A("MON.EXE"), "mon");
  Write(A("SIM.EXE"), "sim");
  Write(A("BIN/T.CFG"), "cfg");
  Write(A("DATA/ONE.DAT"), "1");
  ASSERT_EQ(host::SetFileTime("A:\\MON.EXE", Stamp(2001)), 0);

  // One key for each section: "b" installs MON with a batch file, "p" installs SIM and adapts the
  // PATH.
  EXPECT_EQ(Run({"E"}, {'b', 'p'}), 0);

  EXPECT_EQ(Read(C("MON/MON.EXE")), "mon");
  EXPECT_EQ(Read(C("MON/BIN/T.CFG")), "cfg");  // a short relative directory is made
  EXPECT_EQ(Read(C("MON/DATA/ONE.DAT")), "1");
  uint32_t stamp = 0;
  ASSERT_EQ(host::GetFileTime("C:\\MON\\MON.EXE", stamp), 0);
  EXPECT_EQ(stamp, Stamp(2001));
  // The E is the English item of SPRPARAM, and %1 to %9 hand on what the user types behind the
  // batch name.
  EXPECT_EQ(Read(C("DOS/MON.BAT")), "@C:\\MON\\MON.EXE E %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
  EXPECT_EQ(Read(C("SIM/SIM.EXE")), "sim");
  EXPECT_FALSE(Exists(C("DOS/SIM.BAT")));
  EXPECT_EQ(Read(C("AUTOEXEC.BAT")), "@ECHO OFF\r\nPATH C:\\DOS;C:\\SIM\r\n");
  // The text from before the change is kept under this name, so the old PATH line is not lost.
  EXPECT_EQ(Read(C("AUTOEXEC.INS")), "@ECHO OFF\r\nPATH C:\\DOS\r\n");
  EXPECT_TRUE(OnScreen("C:\\DOS\\MON.BAT is made. "));
  EXPECT_TRUE(OnScreen("You may have to restart Your computer to activate the new PATH. "));
  EXPECT_TRUE(OnScreen("Your old AUTOEXEC.BAT now is told C:\\AUTOEXEC.INS"));
  EXPECT_EQ(tk::CurrentWindow(), 0);
  EXPECT_EQ(host::CurrentDir(), "A:\\");
}

// The fault a user met: pass 2 took pass 1's batch names and overwrote its PR.BAT.
TEST_F(InstallerRunTest, BatchNamesOfOnePassDoNotCarryOverToTheNext) {
  Write(A("INSTALL.INI"),
        "PROGDIR=\\MON\r\nPROGNAME=PR.EXE,HL.EXE\r\nBATNAME=PR.BAT,HL.BAT\r\nRESTART\r\n"
        "PROGDIR=\\SIM\r\nPROGNAME=SIM.EXE\r\n");
  Write(A("PR.EXE"), "pr");
  Write(A("HL.EXE"), "hl");
  Write(A("SIM.EXE"), "sim");

  EXPECT_EQ(Run({"E"}, {'b', 'b'}), 0);

  // Batch names and programs pair up by their place in the lists. The file has no SPRPARAM line,
  // so the E comes from the start value D;E.
  EXPECT_EQ(Read(C("DOS/PR.BAT")), "@C:\\MON\\PR.EXE E %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
  EXPECT_EQ(Read(C("DOS/HL.BAT")), "@C:\\MON\\HL.EXE E %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
  // Without a BATNAME in its section, the batch file is named after the program: SIM.EXE gives
  // SIM.BAT.
  EXPECT_EQ(Read(C("DOS/SIM.BAT")), "@C:\\SIM\\SIM.EXE E %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n");
  EXPECT_TRUE(St().ini.BATNAME.empty());
}

TEST(InstallTargetItems, OnlyItemsBelowTheirDirectoryStayInside) {
  // The depth below the start explains the results: A\B\..\..\C goes 1, 2, 1, 0, 1 and stays
  // inside, DOC\..\..\A.TXT goes 1, 0, -1 and leaves. Ending at depth 0, as DOC\.. does, is still
  // inside. A separator in front or a drive letter puts an item outside at once, even C:X.TXT,
  // which names no root.
  struct Case {
    const char* item;
    bool inside;
  } cases[] = {
      {"MON.EXE", true},         {"BIN\\X.DAT", true},      {"DOC\\..\\A.TXT", true},
      {".\\A.TXT", true},        {"A\\B\\..\\..\\C", true}, {"\\ROOT4.TXT", false},
      {"/ROOT4.TXT", false},     {"..\\A.TXT", false},      {"DOC\\..\\..\\A.TXT", false},
      {"C:X.TXT", false},        {"D:\\X.TXT", false},      {"A/../../X", false},
      {"DOC\\..", true},         {"DOC\\..\\..", false},    {"..", false},
      {"DOC\\.\\..\\..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(inst::StaysInside(c.item), c.inside) << c.item;
}

TEST(InstallTargetItems, DirectoriesInsideLoseTheirDotSteps) {
  struct Case {
    const char* dir;
    const char* folded;
  } cases[] = {
      {"", ""},
      {"BIN\\", "BIN\\"},
      {"DOC\\..\\", ""},
      {".\\DATA\\", "DATA\\"},
      {"A\\B\\..\\.\\C\\", "A\\C\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(inst::FoldedDir(c.dir), c.folded) << c.dir;
}

// The faults a user met: \ROOT4.TXT landed in the drive's root, ..\ items got a
// misleading write-protection message.
TEST_F(InstallerRunTest, ItemsOutsideTheInstallationAreLeftOutAndEndWithCodeOne) {
  Write(A("INSTALL.INI"),
        "PROGDIR=\\MON\r\nPROGNAME=MON.EXE,..\\UP.EXE\r\nBATNAME=\\M.BAT\r\n"
        "COPYFILES=\\ROOT4.TXT;..\\UP.TXT;C:X.TXT;BIN\\X.DAT;DOC\\..\\A.TXT\r\n");
  for (const char* name :
       {"MON.EXE", "UP.EXE", "ROOT4.TXT", "UP.TXT", "X.TXT", "BIN/X.DAT", "A.TXT"})
    Write(A(name), name);
  Mkdir(A("DOC"));

  EXPECT_EQ(Run({"E"}, {'b'}), 1);

  EXPECT_EQ(Read(C("MON/MON.EXE")), "MON.EXE");
  EXPECT_EQ(Read(C("MON/BIN/X.DAT")), "BIN/X.DAT");
  EXPECT_EQ(Read(C("MON/A.TXT")), "A.TXT");
  for (const char* name :
       {"UP.EXE", "ROOT4.TXT", "UP.TXT", "X.TXT", "M.BAT", "DOS/M.BAT", "MON/DOC"})
    EXPECT_FALSE(Exists(C(name))) << name;
  for (const char* item : {"\\M.BAT", "..\\UP.EXE", "\\ROOT4.TXT", "..\\UP.TXT", "C:X.TXT"})
    EXPECT_TRUE(OnScreen(std::string(item) + " lies outside the installation directory.")) << item;
  EXPECT_FALSE(OnScreen("writeprotection"));
  // One note each for BATNAME and PROGNAME and three for COPYFILES.
  EXPECT_EQ(St().run.refusedItems.size(), 5u);
}

TEST_F(InstallerRunTest, GermanNoteOfAnItemOutside) {
  Write(A("INSTALL.INI"), "PROGDIR=\\MON\r\nPROGNAME=MON.EXE\r\nCOPYFILES=\\ROOT4.TXT\r\n");
  Write(A("MON.EXE"), "m");
  Write(A("ROOT4.TXT"), "r");
  // Without the word E the run is in German. One item left out is enough for code 1, although the
  // program itself is installed.
  EXPECT_EQ(Run({}, {'f'}), 1);
  EXPECT_TRUE(OnScreen("\\ROOT4.TXT liegt ausserhalb des Installationsdirectorys."));
  EXPECT_FALSE(Exists(C("ROOT4.TXT")));
  EXPECT_EQ(Read(C("MON/MON.EXE")), "m");
}

// The fault a user met: a BATNAME with ESC and BEL in it made that file in C:\DOS.
TEST_F(InstallerRunTest, NamesNoDosFileCanHaveAreLeftOutWithANote) {
  const struct {
    std::string batName;
    std::string copyFiles;
    std::vector<std::string> words;
    std::vector<std::string> notes;
  } cases[] = {
      {"M\x1b\x07.BAT", "", {"E"}, {"M??.BAT is not a name a DOS file can have."}},
      {"M|X.BAT",
       "D\x1b"
       "A\\ONE.DAT;D<B\\ONE.DAT;\"Q\"\\ONE.DAT",
       {},
       {"M|X.BAT ist kein Name, den ein DOS-File haben kann.",
        "D?A\\ONE.DAT ist kein Name, den ein DOS-File haben kann.",
        "D<B\\ONE.DAT ist kein Name, den ein DOS-File haben kann.",
        "\"Q\"\\ONE.DAT ist kein Name, den ein DOS-File haben kann."}},
  };
  Write(A("MON.EXE"), "m");
  // The literal is split behind \x1b, or the A would be read as one more hex digit.
  for (const char* dir : {"D\x1b"
                          "A",
                          "D<B", "\"Q\""})
    Write(A(std::string(dir) + "/ONE.DAT"), "1");
  for (const auto& c : cases) {
    // The cases share one sandbox. A note or a file left by the first would otherwise be found
    // again in the second.
    inst::ResetInstaller();
    tk::ResetInput();
    host::ActiveScreen().Reset();
    std::filesystem::remove_all(C("MON"));
    Write(A("INSTALL.INI"), "PROGDIR=\\MON\r\nPROGNAME=MON.EXE\r\nBATNAME=" + c.batName +
                                "\r\nCOPYFILES=" + c.copyFiles + "\r\n");
    EXPECT_EQ(Run(c.words, {'b'}), 1) << c.batName;
    EXPECT_EQ(St().run.refusedItems, c.notes);
    for (const std::string& note : c.notes) EXPECT_TRUE(OnScreen(note)) << note;
    // A refused BATNAME is not replaced by a name made from the program: no MON.BAT appears.
    EXPECT_EQ(Entries(C("DOS")), std::vector<std::string>{});
    EXPECT_EQ(Entries(C("MON")), std::vector<std::string>{"MON.EXE"});
    // The notes show "?" for a control byte. Had the BEL byte itself reached the screen, the bell
    // would have been counted.
    EXPECT_EQ(host::ActiveScreen().bellCount, 0u);
  }
}

// Gives the number of a process that has ended: the child leaves at once and waitpid removes its
// entry. _exit keeps the child from running the exit handlers and flushing the buffers it
// inherited from the test program.
pid_t GonePid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// The faults a user met: C:\MONITOR\DATA linked to a folder outside got the data files, and
// the temporary of a copy killed with SIGKILL stayed for good.
TEST_F(InstallerRunTest, LinkedFolderIsRefusedAndATemporaryLeftByAKilledCopyGoes) {
  Write(A("INSTALL.INI"),
        "PROGDIR=\\MON\r\nPROGNAME=MON.EXE\r\nCOPYFILES=DATA\\*.DAT;DOC\\A.TXT\r\n");
  Write(A("MON.EXE"), "m");
  Write(A("DATA/ONE.DAT"), "1");
  Write(A("DOC/A.TXT"), "a");
  const std::string outside = base_ + "/outside";
  Mkdir(outside);
  Mkdir(C("MON"));
  ASSERT_EQ(symlink(outside.c_str(), C("MON/DATA").c_str()), 0);
  // The name is built with the number of a process that has ended, which marks the file as left
  // over and not as a copy still in progress.
  const std::string left = host::ReplacingTempName("MON.EXE", GonePid(), 0);
  Write(C("MON/" + left), std::string(1000, 'x'));

  EXPECT_EQ(Run({"E"}, {'f'}), 1);

  // By its text DATA\*.DAT stays inside; the link on the disk is what leads out. Nothing may be
  // written through it.
  EXPECT_EQ(Entries(outside), std::vector<std::string>{});
  EXPECT_TRUE(OnScreen("DATA\\*.DAT lies outside the installation directory."));
  EXPECT_EQ(Read(C("MON/MON.EXE")), "m");
  EXPECT_EQ(Read(C("MON/DOC/A.TXT")), "a");
  // DATA is the link itself, which stays in place. The temporary has gone from the list.
  EXPECT_EQ(Entries(C("MON")), (std::vector<std::string>{"DATA", "DOC", "MON.EXE"}));
}

TEST_F(InstallerRunTest, InstallationDirectoryWithAControlByteIsNotMade) {
  Write(A("INSTALL.INI"), "PROGDIR=\\MO\x1bN\r\nPROGNAME=MON.EXE\r\n");
  Write(A("MON.EXE"), "m");
  EXPECT_EQ(Run({"E"}, {'f'}), 1);
  EXPECT_EQ(St().run.refusedItems,
            std::vector<std::string>{"C:\\MO?N is not a name a DOS file can have."});
  // Both entries come from SetUp, so the run has added nothing to the drive.
  EXPECT_EQ(Entries(C()), (std::vector<std::string>{"AUTOEXEC.BAT", "DOS"}));
}

// The faults a user met: a COPYFILES value of more than 255 characters lost its last items
// and a long PROGDIR was cut, both without a word.
TEST_F(InstallerRunTest, ListsAndDirectoriesTooLongForTheirTextNameWhatIsLeftOut) {
  std::string list;
  // Each name has 8 characters and each but the first a semicolon, 269 in all. 28 names take 28 *
  // 8 + 27 = 251; the next would end at 260, beyond the limit of 255, so F028.DAT and F029.DAT are
  // left out whole.
  for (int i = 0; i < 30; ++i) {
    const std::string name = "F0" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".DAT";
    Write(A(name), name);
    list += (i > 0 ? ";" : "") + name;
  }
  std::string dir;
  for (int i = 0; i < 8; ++i) dir += "\\ABCDEFGH";
  dir += "\\LASTPART";  // "C:" and 81 characters: the last 7 do not fit into 76
  Write(A("MON.EXE"), "m");
  Write(A("INSTALL.INI"), "PROGDIR=" + dir + "\r\nPROGNAME=MON.EXE\r\nCOPYFILES=" + list + "\r\n");

  EXPECT_EQ(Run({"E"}, {'f'}), 1);

  const std::vector<std::string> notes = {
      "F028.DAT;F029.DAT left out: COPYFILES is longer than 255 characters.",
      "ASTPART left out: the installation directory is longer than 76 characters."};
  EXPECT_EQ(St().run.refusedItems, notes);
  for (const std::string& note : notes) EXPECT_TRUE(OnScreen(note)) << note;
  // Takes off the backslash in front and the 7 characters that were cut: 81 - 8 = 73 characters
  // remain, ending in \L.
  std::string installed = C(dir.substr(1, dir.size() - 8));
  std::replace(installed.begin(), installed.end(), '\\', '/');
  EXPECT_EQ(Read(installed + "/MON.EXE"), "m");
  EXPECT_EQ(Read(installed + "/F027.DAT"), "F027.DAT");
  EXPECT_FALSE(Exists(installed + "/F028.DAT"));
}

TEST_F(InstallerRunTest, LongProposalReplacedInTheDialogLosesNothing) {
  Write(A("MON.EXE"), "m");
  Write(A("INSTALL.INI"), "PROGDIR=\\" + std::string(80, 'D') + "\r\nPROGNAME=MON.EXE\r\n");
  const uint16_t tab = keys::kTab;
  // Seven tabs lead from the first button to the directory field. Enter opens its editor, \X
  // replaces the proposal, Enter takes it, and Tab leaves the field so that "f" is a button key
  // again. The shortened proposal is not used, so there is no note and the code is 0.
  EXPECT_EQ(Run({"E"}, {tab, tab, tab, tab, tab, tab, tab, keys::kEnter, '\\', 'X', keys::kEnter,
                        tab, 'f'}),
            0);
  EXPECT_EQ(St().run.refusedItems, std::vector<std::string>{});
  EXPECT_EQ(Read(C("X/MON.EXE")), "m");
}

TEST_F(InstallerRunTest, GermanNotesOfWhatIsLeftOut) {
  // Ends at 7 + 43 * 6 = 265 characters. Of these, 7 + 41 * 6 = 253 fit into 255, so two X.DAT are
  // named in the note.
  std::string list = "MON.EXE";
  while (list.size() < 260) list += ";X.DAT";
  // With "C:" in front it has 83 characters, 7 more than the limit of 76.
  std::string dir = "\\" + std::string(80, 'D');
  Write(A("MON.EXE"), "m");
  Write(A("INSTALL.INI"), "PROGDIR=" + dir + "\r\nPROGNAME=" + list + "\r\n");
  EXPECT_EQ(Run({}, {'f'}), 1);
  EXPECT_EQ(St().run.refusedItems,
            (std::vector<std::string>{
                "X.DAT;X.DAT weggelassen: PROGNAME ist l\x84nger als 255 Zeichen.",
                "DDDDDDD weggelassen: das Installationsdirectory ist l\x84nger als 76 Zeichen."}));
}

TEST_F(InstallerRunTest, UsageTextInBothLanguagesWithTheTitle) {
  Write(A("INSTALL.INI"), "TITEL=Ladeger\x84t;Charger\r\n");
  const struct {
    std::vector<std::string> words;
    std::string line;
  } cases[] = {
      {{"/?"}, "Installiert Ladeger\x84t"},
      {{"E", "HELP"}, "Installs Charger"},
  };
  for (const auto& c : cases) {
    inst::ResetInstaller();
    host::ActiveScreen().Reset();
    EXPECT_EQ(Run(c.words), 0);
    EXPECT_TRUE(OnScreen(c.line)) << c.line;
    // This is the title of the dialog window; the help text has to come without it.
    EXPECT_FALSE(OnScreen("Installation Version 3.09"));
  }
  EXPECT_FALSE(Exists(C("MON")));
}

TEST_F(InstallerRunTest, ReplaceAndUpdateDecideWithoutTheUser) {
  Write(A("INSTALL.INI"), "PROGDIR=\\MON\r\nPROGNAME=MON.EXE\r\n");
  Write(A("MON.EXE"), "new");
  ASSERT_EQ(host::SetFileTime("A:\\MON.EXE", Stamp(2005)), 0);
  // The copy on A: is from 2005. REPLACE overwrites even a copy from 2010, UPDATE just the one
  // from 2000, and both need an installed copy to begin with.
  const struct {
    std::string word;
    bool installed;
    int installedYear;
    std::string after;
  } cases[] = {
      {"REPLACE", false, 0, ""},  // nothing installed: nothing to replace
      {"REPLACE", true, 2010, "new"},
      {"UPDATE", true, 2010, "old"},  // the installed copy is newer
      {"UPDATE", true, 2000, "new"},
  };
  for (const auto& c : cases) {
    inst::ResetInstaller();
    std::filesystem::remove_all(C("MON"));
    if (c.installed) {
      Write(C("MON/MON.EXE"), "old");
      ASSERT_EQ(host::SetFileTime("C:\\MON\\MON.EXE", Stamp(c.installedYear)), 0);
    }
    EXPECT_EQ(Run({c.word}), 0);
    EXPECT_EQ(Exists(C("MON/MON.EXE")) ? Read(C("MON/MON.EXE")) : "", c.after)
        << c.word << " " << c.installedYear;
  }
}

TEST_F(InstallerRunTest, OlderCopyFoundByTheTreeSearchIsProposed) {
  Write(A("INSTALL.INI"), "PROGDIR=\\MON\r\nPROGNAME=*.EXE\r\n");
  Write(A("MON.EXE"), "new");
  Write(C("TOOLS/OLD/MON.EXE"), "old");
  // The pattern *.EXE stands for the MON.EXE found on A:. C:\TOOLS\OLD already holds that program,
  // so it is proposed in place of PROGDIR, and "f" accepts it.
  EXPECT_EQ(Run({}, {'f'}), 0);
  EXPECT_EQ(Read(C("TOOLS/OLD/MON.EXE")), "new");
  EXPECT_FALSE(Exists(C("MON")));
  EXPECT_EQ(Read(C("AUTOEXEC.BAT")), "@ECHO OFF\r\nPATH C:\\DOS\r\n");
}

TEST_F(InstallerRunTest, EscapeInstallsNothing) {
  Write(A("INSTALL.INI"), "PROGDIR=\\MON\r\nPROGNAME=MON.EXE\r\n");
  Write(A("MON.EXE"), "new");
  // Leaving by ESC is not an error, so the code is 0.
  EXPECT_EQ(Run({}, {keys::kEsc}), 0);
  EXPECT_FALSE(Exists(C("MON")));
}

TEST_F(InstallerRunTest, DeinstallOnlyWaitsForALine) {
  Write(A("INSTALL.INI"), "PROGDIR=\\MON\r\nPROGNAME=MON.EXE\r\n");
  Write(A("MON.EXE"), "new");
  // Here the "f" is the first letter of the line and not the files only key. The ESC left in the
  // queue is the one Run adds.
  EXPECT_EQ(Run({"UNINSTALL"}, {'f', 'o', 'k', keys::kEnter}), 0);
  EXPECT_FALSE(Exists(C("MON")));
  tk::PollKeys();  // the line was read up to its Enter, and no further
  EXPECT_EQ(tk::TheInput().KeyQueue, std::deque<uint16_t>{keys::kEsc});
}

TEST_F(InstallerRunTest, ProposedDirectoryWithADriveKeepsThatDrive) {
  Write(A("INSTALL.INI"), "PROGDIR=D:\\APPS\\MON\r\nPROGNAME=MON.EXE\r\n");
  Write(A("MON.EXE"), "new");
  EXPECT_EQ(Run({}, {'f'}), 0);
  EXPECT_EQ(Read(D("APPS/MON/MON.EXE")), "new");
}

TEST_F(InstallerRunTest, RelativeDistributionArgumentNamesTheSameDirectoryInEveryPass) {
  Write(A("SETUP/INSTALL.INI"),
        "PROGDIR=\\ONE\r\nPROGNAME=MON.EXE\r\nRESTART\r\nPROGDIR=\\TWO\r\nPROGNAME=SIM.EXE\r\n");
  Write(A("SETUP/MON.EXE"), "mon");
  Write(A("SETUP/SIM.EXE"), "sim");
  ASSERT_EQ(host::SetCurrentDrive('A'), 0);
  hosttest::ClearScript();
  hosttest::ScriptKeys({'f', 'f', keys::kEsc});
  EXPECT_EQ(inst::RunInstaller(St(), {"SETUP\\"}), 0);
  EXPECT_EQ(Read(C("ONE/MON.EXE")), "mon");
  EXPECT_EQ(Read(C("TWO/SIM.EXE")), "sim");
}

TEST_F(InstallerRunTest, MissingTargetDriveIsAnIoError) {
  Write(A("INSTALL.INI"), "PROGDIR=Q:\\MON\r\nPROGNAME=MON.EXE\r\n");
  Write(A("MON.EXE"), "new");
  // Caught by hand and not with EXPECT_THROW, since the code inside the exception is checked as
  // well.
  try {
    Run({}, {'f'});
    FAIL() << "no error";
  } catch (const inst::IoFailure& failure) {
    EXPECT_EQ(failure.code, host::dos_error::kInvalidDrive);
  }
}

}  // namespace
