/*
 * Drives the installer's dialog by scripted keys and compares what it draws, which zones it offers
 * and which key it returns. The fixture maps the DOS drives C: and D: to a temporary tree, fills
 * the global installer state with a distribution and a target, and opens window 1 for the dialog.
 * A test then either just draws, or queues keys, runs the dialog until a key ends it, and reads
 * the screen and the same state. State, input script and environment are shared, so loops over
 * cases set back what an earlier case may have changed.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "install/install_dialog.h"
#include "install/installer_state.h"
#include "platform/dos_files.h"
#include "platform/keys.h"
#include "tests/support/golden_screen.h"
#include "tests/support/scripted_input.h"
#include "tests/toolkit/window_test_support.h"
#include "toolkit/file_dialog.h"
#include "toolkit/hot_zones.h"
#include "toolkit/input_events.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/window_manager.h"

namespace {

namespace fs = std::filesystem;
using inst::InstallerState;

constexpr uint16_t kEsc = keys::kEsc;
constexpr uint16_t kTab = keys::kTab;
constexpr uint16_t kEnter = keys::kEnter;
// Confirms the directory chosen in the file dialog, whereas ESC leaves that dialog with the old
// directory kept.
constexpr uint16_t kFileDialogOk = 10;

// Fills up with blanks, so that a comparison also proves the rest of the row to be empty. A text
// longer than the width is cut, since resize works both ways.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The dialog in window 1 over the whole screen, on a temporary C: and D:, with no serial
// ports unless a test adds some.
class InstallDialogTest : public tktest::ToolkitTest {
 protected:
  std::string base;
  fs::path savedCwd;

  void SetUp() override {
    ToolkitTest::SetUp();
    savedCwd = fs::current_path();
    alarm(60);  // a script that never ends the dialog must not hang the run
    tk::ResetMarkup();
    tk::ResetFileDialog();
    // mkdtemp writes the final name over the six X, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/instdialogXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base = fs::canonical(tmpl).string();
    fs::create_directories(base + "/c");
    fs::create_directories(base + "/d/DIST");
    // Drives are taken from these variables. Those of the caller's environment go first, so that
    // exactly the two set below remain.
    for (char c = 'A'; c <= 'Z'; ++c) unsetenv((std::string("DOSDRIVE_") + c).c_str());
    setenv("DOSDRIVE_C", (base + "/c").c_str(), 1);
    setenv("DOSDRIVE_D", (base + "/d").c_str(), 1);
    SetPorts(0);
    host::ResetDosFiles();
    host::ChangeDir("C:\\");

    // The reset has to come before the assignments below, which lay the values of the tests over
    // the start values.
    inst::ResetInstaller();
    InstallerState& st = inst::TheInstaller();
    tk::InitZones(st.run.ZoneList);
    st.run.SourceDir = "D:\\DIST";
    // German title first, English title second.
    st.ini.TITEL = "Messprogramm;Monitor program";
    st.pass.ProgramName = "MON.EXE";
    st.pass.TargetDrive = 'C';
    st.pass.TargetDir = "C:\\MON";
    st.pass.PassParameters = true;
    tk::DefineWindow(1, {.X1 = 1,
                         .Y1 = 1,
                         .X2 = 80,
                         .Y2 = 25,
                         .Colour = 0x17,
                         .Frame = tk::kSingleFrame,
                         .FrameAttr = 0x17,
                         .Title = "Installation Version 3.09",
                         .TitleAttr = 0x17,
                         .TitleAlign = tk::kAlignCentre,
                         .FooterAttr = 0x17,
                         .Flags = tk::ClearOnOpen | tk::SaveUnder | tk::Framed});
    tk::OpenWindow(1);
  }

  void TearDown() override {
    // A pending alarm would end the whole process during a later test that sets no alarm of its
    // own.
    alarm(0);
    tk::ResetFileDialog();
    tk::ResetMarkup();
    inst::ResetInstaller();
    // These variables name files of the tree removed below, so they must not stay set for later
    // tests.
    for (int n = 1; n <= 4; ++n) unsetenv(("COM" + std::to_string(n)).c_str());
    unsetenv("DOSDRIVE_C");
    unsetenv("DOSDRIVE_D");
    fs::current_path(savedCwd);  // the dialogs moved into the tree that goes now
    host::ResetDosFiles();
    // With an error code remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(base, ec);
    ToolkitTest::TearDown();
  }

  static InstallerState& St() { return inst::TheInstaller(); }

  // The first `count` of COM1..COM4 have a device, the others none.
  void SetPorts(int count) {
    for (int n = 1; n <= 4; ++n) {
      // A port is there if the file its variable names exists. Fewer ports than before work too:
      // SetPorts(1) after SetPorts(4) leaves tty2 to tty4 on the disk, but COM2 to COM4 then name
      // tty2.none to tty4.none, which do not exist.
      const std::string dev = base + "/tty" + std::to_string(n);
      if (n <= count) std::ofstream(dev) << "";
      setenv(("COM" + std::to_string(n)).c_str(),
             n <= count ? dev.c_str() : (dev + ".none").c_str(), 1);
    }
  }

  // Takes a host path below the tree with forward slashes: c/MON/MON.EXE is C:\MON\MON.EXE.
  // Missing directories are made, and a file already there is overwritten.
  void HostFile(const std::string& rel, const std::string& content = "x") {
    fs::create_directories(fs::path(base + "/" + rel).parent_path());
    std::ofstream(base + "/" + rel) << content;
  }

  // Cells of window 1's text area (it starts at screen column 2, row 2).
  static std::string WinText(int column, int row, int length) {
    // Both end columns count: column 2 with length 13 reads the screen columns 3 to 15.
    return RowText(row + 1, column + 1, column + length);
  }
  static uint8_t WinAttr(int column, int row) { return Scr().Get(column + 1, row + 1).attr; }

  // The dialog as RunInstallDialog shows it before the first key.
  static void DrawAsShown() {
    // The draw builds the zone list anew, so DrawZones has to follow it. The attribute set in
    // between puts the buttons on black instead of the window colour.
    inst::DrawInstallDialog(St());
    Scr().SetAttr(0x07);
    tk::DrawZones(St().run.ZoneList);
  }

  static uint16_t Run(const std::vector<uint16_t>& script) {
    for (uint16_t k : script) hosttest::ScriptKeys({k});
    const uint16_t key = inst::RunInstallDialog(St());
    // Keys left over mean that the dialog ended earlier than the script expects, so they fail the
    // test even when the returned key is right.
    EXPECT_TRUE(hosttest::ScriptEmpty());
    return key;
  }
};

// ---- what the dialog shows ---------------------------------------------------------------

TEST_F(InstallDialogTest, RowsOfBothLanguages) {
  struct Text {
    int column, row;
    std::string text;
  };
  struct Case {
    bool english;
    std::vector<Text> texts;
  };
  // The directory field is 76 columns wide; the padding checks that its whole width is blank
  // behind the text.
  const std::string dir = Padded("C:\\MON", 76);
  const Case cases[] = {
      {false,
       {{2, 2, "Messprogramm "},
        {2, 4, "Sprache:  >Deutsch<   English  "},
        {2, 6, "Installations-Directory : "},
        {2, 7, "neues Directory lokalisieren   "},
        {2, 9, dir},
        {2, 12, "Installieren mit Batchfile     "},
        {2, 14, "Installieren und PATH anpassen "},
        {2, 16, "Nur Files kopieren             "},
        {2, 18, "Abbrechen with ESC             "}}},
      {true,
       {{2, 2, "Monitor program "},
        {2, 4, "Language:  Deutsch   >English< "},
        {2, 6, "Installation Directory : "},
        {2, 7, "localise a new directory  "},
        {2, 9, dir},
        {2, 12, "Install with Batchfile    "},
        {2, 14, "Install and adapt PATH    "},
        {2, 16, "Copy the files only       "},
        {2, 18, "Abbort with ESC           "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english ? "English" : "German");
    St().options.english = c.english;
    DrawAsShown();
    for (const Text& t : c.texts)
      EXPECT_EQ(WinText(t.column, t.row, static_cast<int>(t.text.size())), t.text)
          << "row " << t.row;
    // Rows that hold nothing here. The warning row 10 and the COM rows 20 and 21 belong to them,
    // because C:\MON holds no program and COMCHECK offers no port.
    for (int row : {1, 3, 5, 8, 10, 11, 13, 20, 21})
      EXPECT_EQ(WinText(1, row, 78), std::string(78, ' ')) << "row " << row;
  }
}

// Place, key and label expected of one zone. The tildes in a label enclose its hot letters and
// take up no cell on the screen.
struct ZoneRow {
  int x, y;
  uint16_t key;
  std::string english, german;
};

// The zone list in the order the dialog adds it: place, key and label of every zone.
TEST_F(InstallDialogTest, ZonesInTheirOrderWithKeysAndLabels) {
  SetPorts(2);
  St().ini.COMCHECK = "1;2";
  St().options.comPort = 2;
  const std::string dir = Padded("C:\\MON", 76);
  std::vector<ZoneRow> rows = {
      {2, 12, 'b', "Install with ~B~atchfile   ", "Installieren mit ~B~atchfile    "},
      {2, 14, 'p', "Install and adapt ~P~ATH   ", "Installieren und ~P~ATH anpassen"},
      {2, 16, 'f', "Copy the ~f~iles only      ", "Nur ~F~iles kopieren            "},
      {2, 18, kEsc, "Abbort with ~ESC~          ", "Abbrechen with ~ESC~            "},
      {12, 4, 'd', " ~D~eutsch ", ">~D~eutsch<"},
      {23, 4, 'e', ">~E~nglish<", " ~E~nglish "},
      {2, 7, 'l', "~l~ocalise a new directory ", "neues Directory ~l~okalisieren  "},
      {2, 9, 'i', dir, dir},
      {2, 21, '1', " COM~1~ ", " COM~1~ "},
      {9, 21, '2', ">COM~2~<", ">COM~2~<"},
  };
  // Behind the ten visible zones come 26 without a label, one for each capital letter. They let a
  // letter that no button takes end the dialog too, as "x" does with the result "X".
  for (char c = 'A'; c <= 'Z'; ++c) rows.push_back({1, 1, static_cast<uint16_t>(c), "", ""});
  for (bool english : {true, false}) {
    SCOPED_TRACE(english ? "English" : "German");
    St().options.english = english;
    inst::DrawInstallDialog(St());
    const std::vector<tk::HotZone>& zones = St().run.ZoneList.zones;
    // Both rounds draw into the same list, so the equal size (10 + 26 = 36) also shows that a draw
    // empties the list before it fills it.
    ASSERT_EQ(zones.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ZoneRow& r = rows[i];
      EXPECT_EQ(zones[i].X, r.x) << "zone " << i + 1;
      EXPECT_EQ(zones[i].Y, r.y) << "zone " << i + 1;
      EXPECT_EQ(zones[i].Key, r.key) << "zone " << i + 1;
      EXPECT_EQ(zones[i].Label, english ? r.english : r.german) << "zone " << i + 1;
    }
  }
}

TEST_F(InstallDialogTest, TextsOnTheWindowColourAndZonesOnBlack) {
  struct Case {
    bool mono;
    uint8_t text;
  };
  // The texts follow the colour mode; the attributes expected of the zones are the same in both
  // rounds.
  for (const Case& c : {Case{false, 0x17}, Case{true, 0x07}}) {
    SCOPED_TRACE(c.mono ? "mono" : "colour");
    tk::TheMarkup().MonoColours = c.mono;
    St().run.ZoneList.Selected = 1;
    Scr().SetAttr(0x17);
    inst::DrawInstallDialog(St());
    EXPECT_EQ(Scr().Attr(), 0x17) << "the attribute in force before the draw is kept";
    Scr().SetAttr(0x07);
    tk::DrawZones(St().run.ZoneList);
    EXPECT_EQ(WinAttr(2, 2), c.text);  // title
    EXPECT_EQ(WinAttr(2, 4), c.text);  // language caption
    EXPECT_EQ(WinAttr(2, 12), 0x70);   // selected button, inverted
    EXPECT_EQ(WinAttr(2, 14), 0x07);   // other buttons on black
    // The German label is in force here: "Installieren und " has 17 characters and starts in
    // column 2, which puts the P in column 19.
    EXPECT_EQ(WinAttr(19, 14), 0x0E);  // their hot letter ("P")
    EXPECT_EQ(WinAttr(2, 9), 0x07);    // the directory field
  }
}

// The whole dialog as the first pass shows it before the first key, against its golden
// screen (tests/golden/install_dialog_*.txt).
struct GoldenCase {
  // Names the golden screen and is also the name of the test instance, so it may hold only
  // letters, digits and underscores and must be unique.
  const char* name;
  bool english;
  bool programThere;  // the directory already holds the program: the warning shows
  const char* comCheck;
};

class InstallDialogGolden : public InstallDialogTest,
                            public testing::WithParamInterface<GoldenCase> {};

TEST_P(InstallDialogGolden, MatchesTheGoldenScreen) {
  const GoldenCase& c = GetParam();
  SetPorts(2);
  // The directory exists in all four cases, so the program file alone decides whether the warning
  // shows.
  fs::create_directories(base + "/c/MON");
  if (c.programThere) HostFile("c/MON/MON.EXE");
  St().ini.COMCHECK = c.comCheck;
  St().options.english = c.english;
  St().options.comPort = 2;
  DrawAsShown();
  golden::ExpectScreen(c.name, Scr(),
                       std::string("installer dialog, ") + (c.english ? "English" : "German"));
}

INSTANTIATE_TEST_SUITE_P(
    Golden, InstallDialogGolden,
    testing::Values(GoldenCase{"install_dialog_english", true, false, ""},
                    GoldenCase{"install_dialog_german", false, false, ""},
                    GoldenCase{"install_dialog_english_warning_com", true, true, "1;2"},
                    GoldenCase{"install_dialog_german_warning_com", false, true, "1;2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallDialogTest, TitleFallsBackToTheProgramName) {
  struct Case {
    std::string titel;
    bool english;
    std::string shown;
  };
  // The English title is the second item, parted by a semicolon or a comma. Where it is missing,
  // the program name stands in and not the German title.
  const Case cases[] = {
      {"", false, " MON.EXE"},
      {"Nur deutsch", true, " MON.EXE"},
      {"Nur deutsch", false, " Nur deutsch"},
      {"Eins,Two", true, " Two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titel);
    St().ini.TITEL = c.titel;
    St().options.english = c.english;
    DrawAsShown();
    EXPECT_EQ(WinText(1, 2, 20), Padded(c.shown, 20));
  }
}

TEST_F(InstallDialogTest, WarningWhenTheDirectoryHoldsTheProgram) {
  // The literal is split after \x81 because a hex escape takes in all hex digits that follow, and
  // the "be" of the next word would be two of them.
  const std::string warning =
      "Die alte Software-Version in diesem Verzeichnis w\x81rde \x81"
      "berschrieben !";
  struct Case {
    const char* note;
    bool programThere;
    std::string targetDir;
    bool warned;
  };
  const Case cases[] = {
      {"installed copy", true, "C:\\MON", true},
      {"no copy", false, "C:\\MON", false},
      {"target is the distribution", true, "D:\\DIST", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    // A copy left by the case before would raise the warning again.
    fs::remove_all(base + "/c/MON");
    if (c.programThere) HostFile("c/MON/MON.EXE");
    // The distribution holds the program in every case. The third case thus shows that a target
    // equal to the source directory gives no warning although the file is there.
    HostFile("d/DIST/MON.EXE");
    St().pass.TargetDir = c.targetDir;
    DrawAsShown();
    // The second case draws over the warning of the first, so the blanks expected here also show
    // that the row is cleared.
    EXPECT_EQ(WinText(2, 10, static_cast<int>(warning.size())),
              c.warned ? warning : std::string(warning.size(), ' '));
  }
  St().options.english = true;
  St().pass.TargetDir = "C:\\MON";
  HostFile("c/MON/MON.EXE");
  DrawAsShown();
  EXPECT_EQ(WinText(2, 10, 70),
            "The old version of the software in this directory will be overwriten !");
}

// ---- COM port choice ---------------------------------------------------------------------

TEST_F(InstallDialogTest, ComChoiceByTheOfferedPortsAndThePortsThePcHas) {
  struct Case {
    std::string comcheck;
    int ports;
    int16_t comPort;
    std::string row21;  // from window column 1
    int16_t comPortAfter;
    bool caption;
  };
  // The buttons follow COMCHECK and not the devices: with two ports only COM1 and COM2 have a
  // device, yet "2;3" offers COM3 as well.
  const Case cases[] = {
      {"2;3", 2, 2, " >COM2<  COM3 ", 2, true},
      {"2;3", 2, 3, "  COM2  >COM3<", 3, true},
      {"1,2,3,4", 4, 1, " >COM1<  COM2   COM3   COM4 ", 1, true},
      {"2;3", 1, 3, "", 1, false},  // fewer than two ports: COM1, no choice
      {"2;3", 0, 2, "", 1, false},
      {"", 4, 3, "", 3, false},  // nothing offered: the port stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comcheck + " ports " + std::to_string(c.ports));
    SetPorts(c.ports);
    St().ini.COMCHECK = c.comcheck;
    St().options.comPort = c.comPort;
    DrawAsShown();
    EXPECT_EQ(WinText(1, 21, 40), Padded(c.row21, 40));
    EXPECT_EQ(WinText(1, 20, 44),
              Padded(c.caption ? " Programm soll folgenden Anschluss benutzen:" : "", 44));
    // The draw itself may change the setting: with a single port, a stored COM3 has become COM1
    // before a key is read.
    EXPECT_EQ(St().options.comPort, c.comPortAfter);
  }
}

TEST_F(InstallDialogTest, ComKeysChooseOfferedPortsOnly) {
  SetPorts(2);
  St().ini.COMCHECK = "2;3;5";
  struct Case {
    std::vector<uint16_t> keys;
    uint16_t result;
    int16_t comPort;
  };
  const Case cases[] = {
      {{'3', 'b'}, 'b', 3},
      {{'3', '2', 'b'}, 'b', 2},
      {{'4', 'b'}, 'b', 1},  // not offered: nothing happens
      {{'5'}, '5', 1},       // offered but no COM1..COM4: ends the dialog
  };
  for (const Case& c : cases) {
    // Set back for each case, so that the 1 expected of the last two shows that their digits chose
    // no port.
    St().options.comPort = 1;
    EXPECT_EQ(Run(c.keys), c.result);
    EXPECT_EQ(St().options.comPort, c.comPort);
  }
  St().options.english = true;
  St().options.comPort = 1;
  // The last drawing stays on the screen after the return, so the rows below show the choice as it
  // was redrawn after the 3.
  EXPECT_EQ(Run({'3', 'b'}), 'b');
  EXPECT_EQ(WinText(1, 20, 42), " Program should use the following comport:");
  EXPECT_EQ(WinText(1, 21, 21), "  COM2  >COM3<  COM5 ");
}

// ---- keys and outcomes -------------------------------------------------------------------

TEST_F(InstallDialogTest, ActionKeysAndAbort) {
  struct Case {
    std::vector<uint16_t> keys;
    uint16_t result;
  };
  // All ways of giving up, F10 and Ctrl-C included, come back as ESC, so a caller has a single
  // value to test for.
  const Case cases[] = {
      {{'b'}, 'b'},
      {{'p'}, 'p'},
      {{'f'}, 'f'},
      {{kEsc}, kEsc},
      {{keys::kF10}, kEsc},
      {{keys::kCtrlC}, kEsc},
      {{'x'}, 'X'},  // a letter without a button: default mode
      {{'B'}, 'B'},  // upper case never chooses a button
      {{'F'}, 'F'},
      {{kEnter}, 'b'},  // the batch button is selected
      {{keys::kDown, kEnter}, 'p'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.front());
    tk::ResetInput();
    // Enter returns the key of the selected zone, so the place must not depend on the case before.
    St().run.ZoneList.Selected = 1;
    EXPECT_EQ(Run(c.keys), c.result);
  }
}

TEST_F(InstallDialogTest, FirstSelectionFollowsTheStartParameters) {
  struct Case {
    bool passParameters;
    int selectedBefore;
    uint16_t enterGives;
  };
  // Zones 1, 2 and 3 are the batch, PATH and files only buttons. Without parameters to pass, a
  // selection of 1 moves to 3; with them, 1 and 2 stay as they are.
  const Case cases[] = {
      {false, 1, 'f'},  // first pass without parameters: files only
      {true, 1, 'b'},
      {true, 2, 'p'},  // a later pass keeps the place of the one before
  };
  for (const Case& c : cases) {
    St().pass.PassParameters = c.passParameters;
    St().run.ZoneList.Selected = c.selectedBefore;
    EXPECT_EQ(Run({kEnter}), c.enterGives);
  }
}

TEST_F(InstallDialogTest, TabReachesEveryZoneInOrder) {
  SetPorts(2);
  St().ini.COMCHECK = "1;2";
  struct Case {
    int tabs;
    std::vector<uint16_t> after;  // keys after Enter, for zones that keep the dialog open
    uint16_t result;
  };
  // A queued F10 ends any wait at once, so the scripts end with "b" instead.
  const Case cases[] = {
      {0, {}, 'b'},
      {1, {}, 'p'},
      {2, {}, 'f'},
      {3, {}, kEsc},
      {4, {'b'}, 'b'},                     // Deutsch
      {5, {'b'}, 'b'},                     // English
      {6, {kEsc, 'b'}, 'b'},               // the file dialog, left with ESC
      {7, {'X', kEnter, kTab, 'b'}, 'b'},  // the directory field
      {8, {'b'}, 'b'},                     // COM1
      {9, {'b'}, 'b'},                     // COM2
      {10, {}, 'b'},                       // round again; the invisible zones are skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tabs);
    tk::ResetInput();
    St().options = {};
    St().options.english = true;
    St().options.comPort = 2;
    St().pass.TargetDir = "C:\\MON";
    St().run.ZoneList.Selected = 1;
    // From zone 1, n tabs select zone n + 1: six lead to zone 7, which opens the file dialog, and
    // nine to zone 10, the COM2 button. The tenth comes back to zone 1.
    std::vector<uint16_t> keys(static_cast<std::size_t>(c.tabs), kTab);
    keys.push_back(kEnter);
    keys.insert(keys.end(), c.after.begin(), c.after.end());
    std::vector<uint16_t> seenByFileDialog;
    // The hook notes the keys that reach the file dialog. It refers to the vector of this round,
    // so each round installs its own.
    tk::TheFileDialog().onKey = [&](uint16_t k) { seenByFileDialog.push_back(k); };
    EXPECT_EQ(Run(keys), c.result);
    EXPECT_EQ(St().options.english, c.tabs != 4);
    EXPECT_EQ(!seenByFileDialog.empty(), c.tabs == 6);
    // In the round with seven tabs Enter opens the editor, X replaces the old text, the second
    // Enter takes it and Tab leaves the field, which would otherwise take the "b" as text. The
    // bare X becomes C:\X.
    EXPECT_EQ(St().pass.TargetDir, c.tabs == 7 ? "C:\\X" : "C:\\MON");
    EXPECT_EQ(St().options.comPort, c.tabs == 8 ? 1 : 2);
  }
  // Shift-Tab from the first zone goes to the last COM button.
  tk::ResetInput();
  // Starts at COM1, so that the 2 expected below has to come from the button.
  St().options.comPort = 1;
  St().run.ZoneList.Selected = 1;
  EXPECT_EQ(Run({keys::kShiftTab, kEnter, 'b'}), 'b');
  EXPECT_EQ(St().options.comPort, 2);
}

TEST_F(InstallDialogTest, LanguageButtonsRedrawInTheChosenLanguage) {
  // A language key redraws the dialog and keeps it open, hence the "b" that ends each script.
  EXPECT_EQ(Run({'e', 'b'}), 'b');
  EXPECT_TRUE(St().options.english);
  EXPECT_EQ(WinText(1, 2, 16), " Monitor program");
  EXPECT_EQ(WinText(2, 4, 30), "Language:  Deutsch   >English<");
  EXPECT_EQ(WinText(2, 12, 25), "Install with Batchfile   ");
  EXPECT_EQ(Run({'d', 'b'}), 'b');
  EXPECT_FALSE(St().options.english);
  EXPECT_EQ(WinText(2, 4, 30), "Sprache:  >Deutsch<   English ");
}

TEST_F(InstallDialogTest, TheChosenLanguageIsTheOneTheBatchLinePasses) {
  struct Case {
    std::string sprparam;
    std::string comcheck;
    uint16_t languageKey;
    std::string param;
    bool passParameters;
  };
  // SPRPARAM holds the German item first and the English one second. Parameters count as needless
  // in the one case of German without a COM choice; English, or ports in COMCHECK, switch them on.
  const Case cases[] = {
      {"D;E", "", 'e', "E", true},
      {"D;E", "", 'd', "D", false},  // German and nothing else to pass
      {"D;E", "1;2", 'd', "D", true},
      {"GER", "", 'e', "GER", true},  // no English item: the German one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sprparam + " " + static_cast<char>(c.languageKey));
    St().ini.SPRPARAM = c.sprparam;
    St().ini.COMCHECK = c.comcheck;
    St().pass.PathValue = "C:\\BIN";
    // Language, parameter and flag all start with a value other than the expected one, so a dialog
    // that leaves one of them alone fails.
    St().options.english = c.languageKey == 'd';
    St().pass.LanguageParam = "?";
    St().pass.PassParameters = !c.passParameters;
    EXPECT_EQ(Run({c.languageKey, 'b'}), 'b');
    EXPECT_EQ(St().pass.LanguageParam, c.param);
    EXPECT_EQ(St().pass.PassParameters, c.passParameters);
  }
}

// ---- the directory -----------------------------------------------------------------------

TEST(InstallDirectory, NormalisedToDriveColonPath) {
  struct Case {
    const char* typed;
    char driveBefore;
    const char* dir;
    char drive;
  };
  // The drive goes in and out: it completes a text without a drive and takes the letter of a text
  // that has one. Blanks go wherever they stand, letters become capitals and a backslash at the
  // end is dropped, so a root is "E:" and not "E:\". "d:prog" gets no backslash, but "tools"
  // without a drive does.
  const Case cases[] = {
      {"d:prog", 'C', "D:PROG", 'D'},
      {"\\tools", 'E', "E:\\TOOLS", 'E'},
      {"tools", 'C', "C:\\TOOLS", 'C'},
      {"tools\\sub\\", 'D', "D:\\TOOLS\\SUB", 'D'},
      {" c:\\ my dir \\ ", 'D', "C:\\MYDIR", 'C'},
      {"", 'C', "C:", 'C'},
      {"e:\\", 'C', "E:", 'E'},
      {":\\x", 'D', "D:\\X", 'D'},  // no letter before the colon: the drive stays
      {"c:\\m\x84nner", 'C', "C:\\M\x8ENNER", 'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    char drive = c.driveBefore;
    EXPECT_EQ(inst::NormaliseTargetDir(c.typed, drive), c.dir);
    EXPECT_EQ(drive, c.drive);
  }
  char drive = 'C';
  const std::string longName(90, 'a');
  // The result is cut to 76 characters, the width of the field: 3 for "C:\" and 73 of the 90
  // letters.
  EXPECT_EQ(inst::NormaliseTargetDir("c:\\" + longName, drive), "C:\\" + std::string(73, 'A'));
}

TEST(InstallDirectory, ChosenDirectoryJoinsWithOneBackslash) {
  struct Case {
    const char* current;
    const char* name;
    const char* dir;
  };
  // The name "." stands for the current directory itself. For a root this gives "C:", the same
  // form that a typed root is brought into.
  const Case cases[] = {
      {"C:\\", "NEWDIR", "C:\\NEWDIR"},
      {"C:\\MON", ".", "C:\\MON"},
      {"C:\\", ".", "C:"},
      {"D:\\A\\B", "C", "D:\\A\\B\\C"},
  };
  for (const Case& c : cases) EXPECT_EQ(inst::JoinChosenDir(c.current, c.name), c.dir);
}

TEST_F(InstallDialogTest, TypedDirectoriesTakeTheirDrive) {
  struct Case {
    std::string typed;
    const char* dir;
    char drive;
  };
  const Case cases[] = {
      {"d:prog", "D:PROG", 'D'},
      {"\\tools", "C:\\TOOLS", 'C'},
      {"tools", "C:\\TOOLS", 'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    tk::ResetInput();
    // Directory and drive go back together. The first case moves to D:, and with that drive still
    // set "\tools" would become D:\TOOLS in the second.
    St().pass.TargetDir = "C:\\MON";
    St().pass.TargetDrive = 'C';
    St().run.ZoneList.Selected = 8;  // the directory field
    // Enter opens the editor: a first key that no zone takes (the "\\") would be dropped.
    std::vector<uint16_t> keys{kEnter};
    keys.insert(keys.end(), c.typed.begin(), c.typed.end());
    keys.insert(keys.end(), {kEnter, kTab, 'b'});
    EXPECT_EQ(Run(keys), 'b');
    EXPECT_EQ(St().pass.TargetDir, c.dir);
    EXPECT_EQ(St().pass.TargetDrive, c.drive);
    EXPECT_EQ(WinText(2, 9, 76), Padded(c.dir, 76));
  }
}

TEST_F(InstallDialogTest, TheDirectoryFieldTakesEveryKey) {
  // With two ports offered, the digit 2 chooses COM2 elsewhere in the dialog. In the directory
  // field it has to be text.
  SetPorts(2);
  St().ini.COMCHECK = "1;2";
  struct Case {
    const char* note;
    std::vector<uint16_t> keys;
    uint16_t result;
    const char* dir;
  };
  // The field takes ESC for itself, so ESC ends the dialog only after Tab has moved on, whereas
  // F10 ends it from within the field.
  const Case cases[] = {
      {"ESC goes into the field", {kEsc, kTab, 'b'}, 'b', "C:\\MON"},
      {"away with Tab, then ESC aborts", {kTab, kEsc}, kEsc, "C:\\MON"},
      {"a letter starts the edit", {'x', kEnter, kTab, 'p'}, 'p', "C:\\X"},
      {"a COM digit goes into the field too", {'2', kEnter, kTab, 'p'}, 'p', "C:\\2"},
      {"ESC in the editor keeps the old text", {'x', 'y', kEsc, kTab, 'b'}, 'b', "C:\\MON"},
      {"F10 aborts", {keys::kF10}, kEsc, "C:\\MON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    tk::ResetInput();
    St().pass.TargetDir = "C:\\MON";
    St().run.ZoneList.Selected = 8;
    EXPECT_EQ(Run(c.keys), c.result);
    EXPECT_EQ(St().pass.TargetDir, c.dir);
    EXPECT_TRUE(tk::TheInput().KeyQueue.empty()) << "no key is left behind";
  }
}

TEST_F(InstallDialogTest, FileDialogChoosesTheDirectory) {
  fs::create_directories(base + "/c/MON/TOOLS");
  struct Case {
    const char* note;
    std::string startDir;
    std::vector<uint16_t> fileDialogKeys;
    std::string dir;
  };
  // Enter takes the typed name and kFileDialogOk confirms it. NEW is not on the drive beforehand,
  // so a directory that does not exist yet can be chosen too.
  const Case cases[] = {
      {"a subdirectory",
       "C:\\MON",
       {'T', 'O', 'O', 'L', 'S', kEnter, kFileDialogOk},
       "C:\\MON\\TOOLS"},
      {"a new name under a root", "C:", {'N', 'E', 'W', kEnter, kFileDialogOk}, "C:\\NEW"},
      {"the start directory", "C:\\MON", {kFileDialogOk}, "C:\\MON"},
      {"cancelled", "C:\\MON\\TOOLS", {kEsc}, "C:\\MON\\TOOLS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    tk::ResetInput();
    St().pass.TargetDir = c.startDir;
    // Not the directory field: there the "l" would start an edit instead of opening the file
    // dialog.
    St().run.ZoneList.Selected = 1;
    std::vector<uint16_t> keys{'l'};
    keys.insert(keys.end(), c.fileDialogKeys.begin(), c.fileDialogKeys.end());
    keys.push_back('f');  // the dialog is open again after the file dialog
    EXPECT_EQ(Run(keys), 'f');
    EXPECT_EQ(St().pass.TargetDir, c.dir);
    EXPECT_EQ(WinText(2, 9, 76), Padded(c.dir, 76));
  }
}

// ---- REPLACE and UPDATE ------------------------------------------------------------------

TEST_F(InstallDialogTest, ReplaceDecidesWithoutAKey) {
  HostFile("d/DIST/MON.EXE", "new");
  struct Case {
    const char* note;
    bool installed;
    std::vector<uint16_t> typed;
    uint16_t result;
  };
  // An installed copy gives "f", as if the files only button had been pressed. Without one there
  // is nothing to replace, and the result is the same as for an abort.
  const Case cases[] = {
      {"installed copy", true, {}, 'f'},
      {"no installed copy", false, {}, kEsc},
      {"a typed key does not count", false, {'b'}, kEsc},
      {"F10 aborts", true, {keys::kF10}, kEsc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    tk::ResetInput();
    fs::remove_all(base + "/c/MON");
    if (c.installed) HostFile("c/MON/MON.EXE", "old");
    St().options.replace = true;
    St().pass.PassParameters = true;
    St().run.ZoneList.Selected = 1;
    // Queued here and not through Run, which demands that the script be used up. A key may stay
    // unread in these cases, and ClearScript below drops it.
    for (uint16_t k : c.typed) hosttest::ScriptKeys({k});
    EXPECT_EQ(inst::RunInstallDialog(St()), c.result);
    // This wait setting is global, so the dialog must not leave it switched on for the waits that
    // follow.
    EXPECT_FALSE(tk::TheWaitSettings().ReturnOnAnyEvent);
    // The files only button ends up selected in every case, even where the result is ESC.
    EXPECT_EQ(tk::SelectedZoneKey(St().run.ZoneList), 'f');
    hosttest::ClearScript();
  }
}

}  // namespace
