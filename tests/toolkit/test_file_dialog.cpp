/*
 * Tests the file dialog by playing scripted keys and mouse clicks into it and comparing the
 * headless screen, the returned name and the current directory. The fixture maps drive C: to a new
 * temporary directory for each case, and the tests fill it with small files. Select queues the
 * keys, runs the dialog to its end and checks that no key is left over. Meanwhile the onKey hook
 * takes a picture of the window at every key, so screens[n] shows what stood there when key n
 * arrived.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/keys.h"
#include "tests/support/scripted_input.h"
#include "tests/toolkit/window_test_support.h"
#include "toolkit/file_dialog.h"
#include "toolkit/markup_dialog.h"

namespace {

using tktest::ToolkitTest;
using namespace tk;
namespace fs = std::filesystem;

constexpr uint16_t kOkKey = 10;
constexpr uint16_t kAltO = 0x1800;
// Key codes that choose a row of a list directly: the high byte stands for the list and the low
// byte for the visible row, counted from 1, so FileRow(3) is 0x103. The scroll bars share this
// scheme: in the tests below 0x100 moves the file list up and 0x1FE moves it down.
uint16_t FileRow(int row) { return static_cast<uint16_t>(0x100 + row); }
uint16_t MaskRow(int row) { return static_cast<uint16_t>(0x200 + row); }
uint16_t DriveRow(int row) { return static_cast<uint16_t>(0x300 + row); }

// The inside of window 10: screen columns 21..57, rows 4..20.
constexpr int kInsideX = 21, kInsideY = 4, kInsideW = 37, kInsideH = 17;

// The result counts from 0, the window from 1: element 0 is window row 1, which is screen row 4.
// Bytes are taken as they stand on the screen, one per cell.
std::vector<std::string> InsideRows() {
  std::vector<std::string> rows;
  for (int r = 0; r < kInsideH; ++r) {
    std::string row;
    for (int x = 0; x < kInsideW; ++x)
      row += static_cast<char>(host::ActiveScreen().Get(kInsideX + x, kInsideY + r).ch);
    rows.push_back(row);
  }
  return rows;
}

// Takes window positions counted from 1, so (1, 1) is the cell at screen column 21, row 4.
uint8_t InsideAttr(int x, int y) {
  return host::ActiveScreen().Get(kInsideX + x - 1, kInsideY + y - 1).attr;
}

// An expected inside row: texts placed at their columns of the window.
struct Row {
  std::string text = std::string(kInsideW, ' ');
  Row& At(int x, const std::string& s) {
    // Replaces as many characters as it writes, so the row keeps its 37 columns as long as the
    // text fits. Calls can be chained, and a later text covers an earlier one.
    text.replace(static_cast<size_t>(x - 1), s.size(), s);
    return *this;
  }
};

std::string Box(char left, const std::string& middle, char right) {
  return std::string(1, left) + middle + right;
}
// Single bytes of the screen's code page, not UTF-8, so that one char stays one cell in the
// comparisons.
const char kTl = '\xDA', kTr = '\xBF', kBl = '\xC0', kBr = '\xD9', kV = '\xB3';

// Rows 3, 5 and 7 of a confirmation screen: the message and the two choices.
void ExpectConfirmation(const std::vector<std::string>& screen,
                        const std::vector<std::string>& rows) {
  ASSERT_EQ(rows.size(), 3u);
  // Texts i = 0, 1, 2 are compared with elements 2, 4 and 6, and each begins in column 2. The
  // whole row is compared, so anything else drawn in it fails the test.
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(screen[2 + 2 * i], Row().At(2, rows[i]).text);
}

// Gives each test a clean toolkit, an empty drive C: and a recorder of screens. Tests with a case
// table call SetUp and TearDown for every case on top of the calls gtest makes, so both must stand
// being run several times on one object.
class FileDialogTest : public ToolkitTest {
 protected:
  std::string root;                               // host directory of drive C:
  std::vector<std::vector<std::string>> screens;  // inside rows at every key

  void SetUp() override {
    ToolkitTest::SetUp();
    // SIGALRM ends the process by default. Each SetUp starts the 60 seconds anew, so a case table
    // gets that time per case and not in total.
    alarm(60);  // a script that never closes the dialog must not hang the run
    ResetMarkup();
    TheMarkup().EnglishTexts = true;
    ResetFileDialog();
    screens.clear();
    // Installed after ResetFileDialog. A test that sets its own onKey replaces this recorder, and
    // screens then stays empty unless the new hook fills it.
    TheFileDialog().onKey = [this](uint16_t) { screens.push_back(InsideRows()); };
    if (!root.empty()) fs::remove_all(root);  // a case table calls SetUp again
    char pattern[] = "/tmp/file_dialog_XXXXXX";
    // mkdtemp writes the chosen name over the X characters, which is why pattern is a writable
    // array and not a pointer to a literal.
    root = mkdtemp(pattern);
    // Drive mappings from the environment of whoever runs the tests would change what the drive
    // list can enter, so every letter is cleared before C is set.
    for (char c = 'A'; c <= 'Z'; ++c) unsetenv(("DOSDRIVE_" + std::string(1, c)).c_str());
    unsetenv("DOSPATH");
    setenv("DOSDRIVE_C", root.c_str(), 1);
    host::ResetDosFiles();
    host::SetCurrentDrive('C');
    host::ChangeDir("C:\\");
  }
  void TearDown() override {
    alarm(0);
    ResetFileDialog();
    ResetMarkup();
    // The overload with an error code does not throw. That matters when gtest calls TearDown after
    // a case table has already removed the directory.
    std::error_code ec;
    fs::remove_all(root, ec);
    unsetenv("DOSDRIVE_C");
    unsetenv("DOSDRIVE_D");
    host::ResetDosFiles();
    ToolkitTest::TearDown();
  }

  // The parent directory must exist already, so Dir comes first; the content is a single x, which
  // gives the file a size.
  void File(const std::string& rel) { std::ofstream(root + "/" + rel) << "x"; }
  void Dir(const std::string& rel) { fs::create_directories(root + "/" + rel); }

  // C:\DIR with a subdirectory and files of several kinds.
  void MakeTree() {
    // The scripts count on the order in which this tree is listed. With *.CSV the rows are 1 [..],
    // 2 [SUB], 3 A.CSV and 4 LOG.CSV; with *.* they are [..], [SUB], A.CSV, LOG, LOG.CSV and
    // X.TXT.
    Dir("DIR/SUB");
    File("DIR/A.CSV");
    File("DIR/LOG.CSV");
    File("DIR/LOG");
    File("DIR/X.TXT");
  }

  std::string Select(std::string_view masks, std::string_view defaultName, uint8_t flags,
                     const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) hosttest::ScriptKeys({k});
    // A start value the dialog does not return in these tests: it shows that SelectFile did set
    // the result, where an empty string means that the user cancelled.
    std::string result = "unset";
    SelectFile(result, masks, defaultName, flags);
    // A key left in the script means that the dialog closed earlier than the test expected.
    EXPECT_TRUE(hosttest::ScriptEmpty());
    return result;
  }
};

// ---- names and masks ---------------------------------------------------------------------

TEST(FileDialogNames, FormatNamePutsThePointInColumnNine) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The name is set flush right in eight columns, then comes the point, then the extension flush
  // left in three. AB.C thus becomes six blanks, AB, the point, C and two blanks. A name without a
  // point is cut after twelve characters, and the point and three blanks follow it.
  const Case cases[] = {
      {"AB.C", "      AB.C  "},         {"README", "  README.   "},
      {"..", "        ..  "},           {"LOGFILE.CSV", " LOGFILE.CSV"},
      {"ABCDEFGH.TXT", "ABCDEFGH.TXT"}, {"", "        .   "},
      {"*.CSV", "       *.CSV"},        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKL.   "},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatName(c.in), c.out) << c.in;
}

TEST(FileDialogNames, MaskMatching) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  // A mask without a point accepts any extension, so LOG fits LOG.CSV and LOG.TXT but not
  // LOGX.TXT. Case does not matter, and an empty mask fits nothing.
  const Case cases[] = {
      {"*.CSV", "LOG.CSV", true},    {"*.CSV", "LOG", false},      {"*.CSV", "LOG.TXT", false},
      {"LOG", "LOG.CSV", true},      {"LOG", "LOG.TXT", true},     {"LOG", "LOGX.TXT", false},
      {"*.*", "README", true},       {"log.csv", "LOG.CSV", true}, {"L?G.*", "LOG.TXT", true},
      {"LO??.*", "LOG.TXT", false},   // "?" wants a character, not the padding
      {"A*B.TXT", "AXYZ.TXT", true},  // "*" stands for the rest of its part
      {"*.C*", "X.CPP", true},       {"*.C?", "X.C", false},       {"", "LOG.CSV", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaskMatches(c.mask, c.name), c.match) << c.mask << " / " << c.name;
}

TEST_F(FileDialogTest, ReadDirectoryListsDirectoriesFirstAndMatchingFiles) {
  MakeTree();
  Dir("DIR/.HIDDEN");
  File("DIR/long file name.csv");
  ASSERT_EQ(host::ChangeDir("C:\\DIR"), 0);
  // Host names that are no 8.3 name appear under their aliases.
  std::string alias, hidden;
  // The aliases are looked up rather than written down, so the test does not depend on how the
  // short names are formed, apart from the tilde.
  for (const host::SearchRec& r : host::ListDosDirectory(root + "/DIR")) {
    if (r.hostPath.ends_with("long file name.csv")) alias = r.name;
    if (r.hostPath.ends_with(".HIDDEN")) hidden = r.name;
  }
  ASSERT_NE(alias.find('~'), std::string::npos);
  ASSERT_NE(hidden.find('~'), std::string::npos);

  FileDialogState& s = TheFileDialog();
  s.masks[0] = "*.CSV";
  EXPECT_EQ(ReadDirectory(s), 0);
  std::vector<std::string> names;
  for (const FileEntry& e : s.files) names.push_back(e.name);
  std::vector<std::string> expected = {"..", hidden, "SUB", "A.CSV", "LOG.CSV", alias};
  // Directories and files are sorted apart: elements 1 and 2 are the directories, those from 3 on
  // the files, and [..] stays in front. Sorting here keeps the test right wherever the aliases
  // fall in the order.
  std::sort(expected.begin() + 1, expected.begin() + 3);
  std::sort(expected.begin() + 3, expected.end());
  EXPECT_EQ(names, expected);

  s.masks = {};  // an empty first mask means every file
  EXPECT_EQ(ReadDirectory(s), 0);
  EXPECT_EQ(s.masks[0], "*.*");
  // Three directories, [..], SUB and the hidden one, and five files, since LOG, X.TXT and the long
  // name now count as well.
  EXPECT_EQ(s.files.size(), 3u + 5u);
}

// ---- the screen --------------------------------------------------------------------------

TEST_F(FileDialogTest, DialogScreenCellsAndAttributes) {
  MakeTree();
  // ESC is the only key, so there is exactly one picture, taken before the dialog closes.
  EXPECT_EQ(Select("*.CSV", "C:\\DIR\\LOG.CSV", 0x02, {keys::kEsc}), "");
  ASSERT_EQ(screens.size(), 1u);
  const std::string top = Box(kTl, "-----^^^^^----", kTr), bottom = Box(kBl, "-----vvvvv----", kBr);
  const std::string side(1, kV);
  // The 17 rows of the window from top to bottom. The path given as default name is split: its
  // directory stands in row 1, its file name in the name field of row 17. Directories show in
  // brackets, files with a blank on either side.
  const std::vector<std::string> expected = {
      Row().At(2, "C:\\DIR").text,
      Row().text,
      Row().At(1, "  filenames:           filter:      ").text,
      Row().At(2, top).At(23, Box(kTl, "----^^^^^---", kTr)).text,
      Row().At(2, Box(kV, "[        ..  ]", kV)).At(23, Box(kV, "       *.CSV", kV)).text,
      Row().At(2, Box(kV, "[     SUB.   ]", kV)).At(23, Box(kV, "        .   ", kV)).text,
      Row().At(2, Box(kV, "        A.CSV ", kV)).At(23, Box(kV, "        .   ", kV)).text,
      Row().At(2, Box(kV, "      LOG.CSV ", kV)).At(23, Box(kBl, "----vvvvv---", kBr)).text,
      Row().At(2, side).At(17, side).text,
      Row().At(2, side).At(17, side).At(27, Box(kTl, "-^^^^-", kTr)).text,
      Row().At(2, side).At(17, side).At(27, Box(kV, "  A:  ", kV)).text,
      Row().At(2, side).At(17, side).At(21, "drive:").At(27, Box(kV, "  B:  ", kV)).text,
      Row().At(2, side).At(17, side).At(27, Box(kV, "  C:  ", kV)).text,
      Row().At(2, bottom).At(27, Box(kBl, "-vvvv-", kBr)).text,
      Row().text,
      Row().At(1, "  Name :").text,
      Row().At(3, "     LOG.CSV").At(16, "--<ESC>--").At(26, "---<OK>---").text,
  };
  EXPECT_EQ(screens[0], expected);
  // The window itself was taken away again.
  EXPECT_EQ(RowText(3, 20, 58), std::string(39, ' '));
}

TEST_F(FileDialogTest, AliasesAreShownWithTheirTilde) {
  Dir("DIR");
  File("DIR/long file name.csv");
  std::string alias;
  // DIR holds one file, so the loop ends with its alias; the check for the tilde catches anything
  // else.
  for (const host::SearchRec& r : host::ListDosDirectory(root + "/DIR")) alias = r.name;
  ASSERT_NE(alias.find('~'), std::string::npos);
  Select("*.CSV", "C:\\DIR\\", 0x02, {FileRow(2), keys::kEsc});
  ASSERT_EQ(screens.size(), 2u);
  // Element 5 is window row 6, the second row of the file list. substr(2, 14) takes columns 3 to
  // 16, the part between the two frame lines.
  EXPECT_EQ(screens[0][5].substr(2, 14), " " + FormatName(alias) + " ");
  EXPECT_EQ(screens[1][16].substr(2, 12), FormatName(alias));  // the name field took it
}

TEST_F(FileDialogTest, ZonesStandOnBlackWithTheNameFieldSelected) {
  MakeTree();
  std::vector<uint8_t> attrs;
  std::string title;
  // This hook takes the place of the fixture's recorder and reads attributes, which InsideRows
  // does not carry.
  TheFileDialog().onKey = [&](uint16_t) {
    // In text mode the high half of an attribute byte is the background and the low half the
    // foreground: 0x0F is white on black, while 0x1F, found on the frame and the plain text, has a
    // blue background.
    attrs = {InsideAttr(2, 4),   InsideAttr(3, 17), InsideAttr(14, 17), InsideAttr(29, 17),
             InsideAttr(30, 17), InsideAttr(3, 7),  InsideAttr(1, 16),  InsideAttr(2, 1)};
    title = RowText(3, 35, 43);
  };
  Select("*.CSV", "C:\\DIR\\LOG.CSV", 0x02, {keys::kEsc});
  // frame, name field (selected), its end, "<", hot "O", a file row, text, directory
  EXPECT_EQ(attrs, (std::vector<uint8_t>{0x1F, 0x78, 0x78, 0x0F, 0x0E, 0x0F, 0x1F, 0x0F}));
  EXPECT_EQ(title, "Save file");
}

TEST_F(FileDialogTest, TitlesAndTextsFollowTheLanguage) {
  struct Case {
    bool english;
    uint8_t flags;
    std::string title;
    std::string row3;
    std::string drive;
  };
  const Case cases[] = {
      {true, 0x01, "Load file", "  filenames:           filter:      ", "drive:"},
      {true, 0x00, "Select file", "  filenames:           filter:      ", "drive:"},
      {false, 0x02, "File speichern", "  Filenamen:           Filter:      ", "Laufw:"},
      {false, 0x40, "File w\x84hlen", "  Filenamen:       ", "Laufw:"},
  };
  for (const Case& c : cases) {
    // Runs before the language is chosen, because SetUp switches the English texts on.
    SetUp();
    TheMarkup().EnglishTexts = c.english;
    std::string title;
    TheFileDialog().onKey = [&](uint16_t) {
      // The title is centred in the 39 columns from 20 to 58. A title of 9 characters starts at 20
      // + 30 / 2 = 35; one of 14 starts at 20 + 25 / 2 = 32, as the division drops the half.
      const int start = 20 + (39 - static_cast<int>(c.title.size())) / 2;
      title = RowText(3, start, start + static_cast<int>(c.title.size()) - 1);
      screens.push_back(InsideRows());
    };
    Select("", "", c.flags, {keys::kEsc});
    EXPECT_EQ(title, c.title);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0][2], Row().At(1, c.row3).text);
    EXPECT_EQ(screens[0][11].substr(20, 6), c.drive);
    TearDown();
  }
}

TEST_F(FileDialogTest, LongDirectoriesAreShownWithTheirEnd) {
  struct Case {
    std::string dir;  // below C:
    std::string shown;
  };
  const std::string d35 = "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDD";        // "C:\" + 32 = 35
  const std::string d40 = "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\E";  // 40 characters
  // The field holds 35 characters. A path of that length is shown whole; of the 40 characters in
  // the second case the first 8 are dropped and three points put in front, which gives 3 + 32 =
  // 35.
  const Case cases[] = {
      {d35, "C:\\" + d35},
      {d40, "..." + ("C:\\" + d40).substr(8)},
  };
  for (const Case& c : cases) {
    SetUp();
    // The local name does not get in the way of host::ChangeDir below: a name followed by :: is
    // looked up among namespaces and types, not variables.
    std::string host = c.dir;
    std::replace(host.begin(), host.end(), '\\', '/');
    Dir(host);
    ASSERT_EQ(host::ChangeDir("C:\\" + c.dir), 0);
    Select("", "", 0, {keys::kEsc});
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0][0], Row().At(2, c.shown).text);
    EXPECT_EQ(c.shown.size(), 35u);
    TearDown();
  }
}

// ---- choosing ----------------------------------------------------------------------------

TEST_F(FileDialogTest, ChoosingAName) {
  struct Case {
    const char* what;
    const char* masks;
    const char* defaultName;
    uint8_t flags;
    std::vector<uint16_t> keys;
    std::string result;
  };
  const uint16_t E = keys::kEnter;
  // The starting file for nearly all the cases. Typing overwrites the name field from its left
  // edge, where the name is set flush right: over LOGFILE, which has one blank in front, NEW
  // covers the blank and LO, and NEWGFILE remains.
  const char* kLog = "C:\\DIR\\LOG.CSV";
  // clang-format off
  const Case cases[] = {
      {"ESC", "*.CSV", kLog, 0x02, {keys::kEsc}, ""},
      {"F10", "*.CSV", kLog, 0x02, {keys::kF10}, ""},
      {"Ctrl-C", "*.CSV", kLog, 0x02, {keys::kCtrlC}, ""},
      {"Enter on the name field moves to OK", "*.CSV", kLog, 0x02, {E, E}, "LOG.CSV"},
      {"Alt-O", "*.CSV", kLog, 0x02, {kAltO}, "LOG.CSV"},
      {"the same file row twice", "*.CSV", kLog, 0x02, {FileRow(3), FileRow(3)}, "A.CSV"},
      {"a file row once and OK", "*.CSV", kLog, 0x02, {FileRow(3), kOkKey}, "A.CSV"},
      {"a typed name and extension", "*.CSV", kLog, 0x02,
       {'N', 'E', 'W', '.', 'T', 'X', 'T', kOkKey}, "NEW.TXT"},
      {"ESC in the name field keeps the name", "*.CSV", kLog, 0x02, {'N', keys::kEsc, kOkKey},
       "LOG.CSV"},
      {"a typed name keeps the extension", "*.CSV", kLog, 0x02, {'N', 'E', 'W', E, kOkKey},
       "NEW.CSV"},
      {"a wildcard name is refused", "*.CSV", kLog, 0x02, {'A', '*', E, kOkKey, keys::kEsc}, ""},
      // Flag 0x20: only the part before the point is edited.
      {"kept extension, typed name", "*.*", kLog, 0x62, {'N', 'E', 'W', E, kOkKey}, "NEW.CSV"},
      {"kept extension, typing over a long name", "*.*", "C:\\DIR\\LOGFILE.CSV", 0x62,
       {'N', 'E', 'W', E, kOkKey}, "NEWGFILE.CSV"},
      // "X.TXT" is row 6 of [..] [SUB] A.CSV LOG LOG.CSV X.TXT.
      {"kept extension, chosen file", "*.*", kLog, 0x62, {FileRow(6), kOkKey}, "X.CSV"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    MakeTree();
    EXPECT_EQ(Select(c.masks, c.defaultName, c.flags, c.keys), c.result);
    // The dialog moves to the directory of the default name and stays there, even when the choice
    // is cancelled.
    EXPECT_EQ(host::CurrentDir(), "C:\\DIR");
    // F10 and Ctrl-C close this dialog as ESC does; they must not leave the whole program marked
    // for quitting.
    EXPECT_FALSE(TheInput().QuitFlag);
    TearDown();
  }
}

TEST_F(FileDialogTest, ChoosingWithTheMouse) {
  // A click that only selects waits for the release; one that chooses leaves the release
  // to the next wait, so only the former needs the mouse at rest before the next click.
  struct Click {
    int x, y;  // zone position in the window
    bool restFirst;
  };
  struct Case {
    const char* what;
    bool clickActivates;
    std::vector<Click> clicks;
    std::string result;
  };
  // Row 3 of the file list, A.CSV, lies in window row 7, because the list begins in window row 5
  // below its frame.
  const int row3 = 7;
  const Case cases[] = {
      {"the same row twice", true, {{5, row3, true}, {5, row3, false}}, "A.CSV"},
      {"select, choose, choose again",
       false,
       {{5, row3, true}, {5, row3, true}, {5, row3, false}},
       "A.CSV"},
      {"OK", true, {{27, 17, true}}, "LOG.CSV"},
      {"ESC", true, {{17, 17, true}}, ""},
      // The name field chosen while selected moves on to OK.
      {"a row, then the name field twice, then OK",
       false,
       {{5, row3, true}, {5, row3, true}, {4, 17, false}, {4, 17, true}, {27, 17, false}},
       "A.CSV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    MakeTree();
    TheWaitSettings().ClickActivates = c.clickActivates;
    for (const Click& k : c.clicks) {
      // A mouse state with no button down, which ends the wait for the release before the next
      // click is played.
      if (k.restFirst) hosttest::ScriptMouse({0, 0, 0});
      // Window positions become screen positions: (5, 7) is clicked at column 21 + 5 - 1 = 25, row
      // 4 + 7 - 1 = 10.
      hosttest::ScriptClick(kInsideX + k.x - 1, kInsideY + k.y - 1);
    }
    // SelectFile is called directly because Select insists on an empty script, and the release of
    // the last click may still be in it.
    std::string result = "unset";
    SelectFile(result, "*.CSV", "C:\\DIR\\LOG.CSV", 0x02);  // a last release may be left
    EXPECT_EQ(result, c.result);
    TearDown();
  }
}

TEST_F(FileDialogTest, NotFoundScreen) {
  struct Case {
    const char* what;
    bool english;
    std::vector<uint16_t> keys;
    std::string result;
    std::vector<std::string> rows;  // rows 3, 5 and 7 of the confirmation
  };
  const uint16_t E = keys::kEnter;
  const Case cases[] = {
      {"abort",
       true,
       {kOkKey, keys::kEsc},
       "",
       {"File not found : (NOPE.CSV)", "-----Abbort------", "--new selection--"}},
      {"Enter chooses the selected abort",
       false,
       {kOkKey, E},
       "",
       {"File nicht gefunden : (NOPE.CSV)", "---Abbruch----", "-neue Auswahl-"}},
      {"new selection goes back to the dialog",
       true,
       {kOkKey, kOkKey, FileRow(4), kOkKey},
       "LOG.CSV",
       {"File not found : (NOPE.CSV)", "-----Abbort------", "--new selection--"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    MakeTree();
    TheMarkup().EnglishTexts = c.english;
    EXPECT_EQ(Select("*.CSV", "C:\\DIR\\NOPE.CSV", 0x09, c.keys), c.result);
    // Element 0 is the dialog when OK arrives, element 1 the confirmation when its first key
    // arrives. In the third case the second OK key picks the new selection, and the file row and
    // the last OK belong to the reopened dialog.
    ASSERT_GE(screens.size(), 2u);
    ExpectConfirmation(screens[1], c.rows);
    TearDown();
  }
}

TEST_F(FileDialogTest, MustExistAcceptsAnExistingFileAndDirectoryModeWantsTheDirectory) {
  MakeTree();
  EXPECT_EQ(Select("*.CSV", "C:\\DIR\\LOG.CSV", 0x09, {kOkKey}), "LOG.CSV");
  EXPECT_EQ(screens.size(), 1u);
  // Select adds to screens without clearing it, so a second call in one test must start from an
  // empty list for the indexes to hold.
  screens.clear();
  // In directory mode a typed name that is no directory is not found.
  EXPECT_EQ(Select("*.*", "C:\\DIR\\.", 0x88, {'Q', keys::kEnter, kOkKey, keys::kEsc}), "");
  ASSERT_EQ(screens.size(), 4u);  // 'Q', the key that ended the edit, OK, ESC
  EXPECT_EQ(screens[3][2], Row().At(2, "Directory not found : (Q)").text);
}

TEST_F(FileDialogTest, OverwriteScreen) {
  struct Case {
    const char* what;
    bool english;
    std::vector<uint16_t> keys;
    std::string result;
    std::vector<std::string> rows;
  };
  // clang-format off
  const Case cases[] = {
      {"overwrite", true, {kOkKey, keys::kDown, keys::kEnter}, "LOG.CSV",
       {"File exists : (LOG.CSV)", "-----Abbort------", "----overwrite----"}},
      {"ESC goes back to the file list", false, {kOkKey, keys::kEsc, keys::kEsc}, "",
       {" File existiert : (LOG.CSV)", "----Abbruch----", "-\x81" "berschreiben-"}},
      {"F1 there shows its topic", true, {kOkKey, keys::kF1, keys::kDown, keys::kEnter}, "LOG.CSV",
       {"File exists : (LOG.CSV)", "-----Abbort------", "----overwrite----"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    MakeTree();
    TheMarkup().EnglishTexts = c.english;
    std::vector<std::string> topics;
    // Set in every pass, since it refers to the topics of this pass. The ESC it queues closes the
    // help dialog at once, so the remaining scripted keys reach the confirmation and not the help.
    TheMarkup().onShown = [&](const std::string& topic, ZoneList&) {
      topics.push_back(topic);
      PushKey(keys::kEsc);
    };
    EXPECT_EQ(Select("*.CSV", "C:\\DIR\\LOG.CSV", 0x06, c.keys), c.result);
    ASSERT_GE(screens.size(), 2u);
    ExpectConfirmation(screens[1], c.rows);
    // The second key tells the cases apart: Down chooses overwriting, ESC returns to the dialog,
    // and F1 opens the help first.
    if (c.keys[1] == keys::kEsc) {
      // Back in the dialog, drawn again.
      ASSERT_EQ(screens.size(), 3u);
      EXPECT_EQ(screens[2], screens[0]);
    }
    // A topic is expected in the F1 case alone; in the others the list must stay empty, which
    // shows that no help came up unasked.
    EXPECT_EQ(topics, (c.keys[1] == keys::kF1 ? std::vector<std::string>{"<OVERWRITE>"}
                                              : std::vector<std::string>{}));
    TearDown();
  }
}

TEST_F(FileDialogTest, AFileThatDoesNotExistNeedsNoQuestion) {
  MakeTree();
  EXPECT_EQ(Select("*.CSV", "C:\\DIR\\NEW.CSV", 0x06, {kOkKey}), "NEW.CSV");
  // One picture means one key was read: the dialog closed on OK without asking about overwriting.
  EXPECT_EQ(screens.size(), 1u);
}

// ---- directories and drives --------------------------------------------------------------

TEST_F(FileDialogTest, EnteringDirectories) {
  MakeTree();
  File("DIR/SUB/IN.CSV");
  // Row 2 is [SUB]; in it, row 1 is [..] and row 2 IN.CSV.
  EXPECT_EQ(Select("*.CSV", "C:\\DIR\\LOG.CSV", 0x02, {FileRow(2), FileRow(2), FileRow(2)}),
            "IN.CSV");
  // The result is a bare file name, so the caller finds the file through the current directory,
  // which must therefore stay where the choice was made.
  EXPECT_EQ(host::CurrentDir(), "C:\\DIR\\SUB");
  ASSERT_EQ(screens.size(), 4u);  // the second choice of IN.CSV queued OK
  EXPECT_EQ(screens[1][0], Row().At(2, "C:\\DIR\\SUB").text);
  EXPECT_EQ(screens[1][5].substr(2, 14), "       IN.CSV ");
}

TEST_F(FileDialogTest, ADirectoryThatCannotBeEnteredLeavesTheDialogWhereItWas) {
  MakeTree();
  // The hook runs before the dialog acts on the key, which is what lets the directory disappear
  // between being listed and being entered.
  TheFileDialog().onKey = [this](uint16_t key) {
    screens.push_back(InsideRows());
    if (key == FileRow(2)) fs::remove_all(root + "/DIR/SUB");  // vanishes before it is entered
  };
  const unsigned bells = Scr().bellCount;
  EXPECT_EQ(Select("*.CSV", "C:\\DIR\\LOG.CSV", 0x02, {FileRow(2), keys::kEsc}), "");
  EXPECT_EQ(host::CurrentDir(), "C:\\DIR");
  // At least one bell is asked for, not an exact count.
  EXPECT_GT(Scr().bellCount, bells);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[1][0], screens[0][0]);
  EXPECT_EQ(screens[1][5].substr(2, 14), "        A.CSV ");  // the list was read again
}

TEST_F(FileDialogTest, AStartDirectoryThatDoesNotExistBeeps) {
  MakeTree();
  ASSERT_EQ(host::ChangeDir("C:\\DIR"), 0);
  const unsigned bells = Scr().bellCount;
  // The file part of the default name is still used although its directory is not there, and OK
  // returns it from the directory that was current before.
  EXPECT_EQ(Select("*.CSV", "C:\\NOWHERE\\LOG.CSV", 0x02, {kOkKey}), "LOG.CSV");
  EXPECT_EQ(Scr().bellCount, bells + 1);
  EXPECT_EQ(host::CurrentDir(), "C:\\DIR");
}

TEST_F(FileDialogTest, DirectoryModeChoosesDirectoriesOnly) {
  MakeTree();
  // The installer's call: no mask box, files shown but disabled.
  EXPECT_EQ(Select("*.*", "C:\\DIR\\.", 0xC0, {FileRow(3), FileRow(2), kOkKey}), ".");
  EXPECT_EQ(host::CurrentDir(), "C:\\DIR\\SUB");
  // A typed name that is a directory is entered.
  host::ChangeDir("C:\\");
  EXPECT_EQ(Select("*.*", "C:\\.", 0xC0, {'D', 'I', 'R', keys::kEnter, kOkKey}), ".");
  EXPECT_EQ(host::CurrentDir(), "C:\\DIR");
}

TEST_F(FileDialogTest, DrivesWithoutEntriesAreNotEntered) {
  MakeTree();
  // The directory for D: lies under root, so TearDown removes it along with the rest.
  const std::string d = root + "/DRIVE_D";
  fs::create_directories(d + "/DATA");
  std::ofstream(d + "/DATA/D.CSV") << "x";
  setenv("DOSDRIVE_D", d.c_str(), 1);
  // Called after the change to the environment, as in SetUp. The current directory and drive are
  // then set again, so the dialog starts in C:\DIR whatever the reset did to them.
  host::ResetDosFiles();
  ASSERT_EQ(host::ChangeDir("C:\\DIR"), 0);
  // The script step by step: drive row 1 is A: and leaves the dialog in C:\DIR; 0x3FE scrolls the
  // drives by one, so that row 3 is D:. The root of D: has no [..], so file row 1 is DATA. Inside
  // DATA row 1 is [..] and row 2 is D.CSV, which is chosen twice.
  ASSERT_EQ(host::SetCurrentDrive('C'), 0);
  // Drives A B C D: row 1 is A (not mapped, so nothing there), then D after scrolling.
  EXPECT_EQ(Select("*.CSV", "", 0x02,
                   {DriveRow(1), 0x3FE, DriveRow(3), FileRow(1), FileRow(2), FileRow(2)}),
            "D.CSV");
  EXPECT_EQ(host::CurrentDir(), "D:\\DATA");
  EXPECT_EQ(screens[1][0], Row().At(2, "C:\\DIR").text);  // A: was not entered
}

// ---- scrolling and masks -----------------------------------------------------------------

TEST_F(FileDialogTest, ScrollingTheFileList) {
  // 20 files A.CSV .. T.CSV at C:\ .
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    // Index of the topmost file shown, counted from 0. The list has 9 rows and a page moves it by
    // 8, so one row stays in view: 0, 8, 16. At 16 just four of the 20 files are left, the last
    // row is empty, and a further PgDn does nothing. The letter m leads to M.CSV at index 12.
    int first;
  };
  const Case cases[] = {
      {"PgDn", {keys::kPgDn}, 8},
      {"PgDn twice", {keys::kPgDn, keys::kPgDn}, 16},
      {"PgDn stops once the last row is empty", {keys::kPgDn, keys::kPgDn, keys::kPgDn}, 16},
      {"PgUp stops at the start", {keys::kPgDn, keys::kPgUp, keys::kPgUp}, 0},
      {"down bar", {0x1FE, 0x1FE}, 2},
      {"up bar", {0x1FE, 0x100, 0x100}, 0},
      // Up selects the list's down bar; letters then scroll to the first file with it.
      {"a letter", {keys::kUp, 'm'}, 12},
      {"a letter nothing starts with goes to the last before it", {keys::kUp, 'Z'}, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // The files lie in the root of the drive, where there is no [..] row, so A.CSV has index 0 and
    // T.CSV index 19.
    for (char ch = 'A'; ch <= 'T'; ++ch) File(std::string(1, ch) + ".CSV");
    int first = -1;
    TheFileDialog().onKey = [&](uint16_t key) {
      // Read when the closing ESC arrives, while the dialog still holds its scroll position.
      if (key == keys::kEsc) first = TheFileDialog().firstFile;
    };
    std::vector<uint16_t> keys = c.keys;
    keys.push_back(keys::kEsc);
    Select("*.CSV", "", 0x02, keys);
    EXPECT_EQ(first, c.first);
    TearDown();
  }
}

TEST_F(FileDialogTest, EditingMasks) {
  MakeTree();
  struct Case {
    const char* what;
    const char* start;
    std::vector<uint16_t> keys;
    std::vector<std::string> masks;
    std::vector<std::string> files;
  };
  // Masks are edited in their padded form with the point in column 9. Typing L* over *.CSV leaves
  // L, *, five blanks and the old * before the point, and the mask taken from it is L*.CSV. The
  // first case needs no Enter: its new mask is already in place when the closing ESC arrives.
  const uint16_t E = keys::kEnter, BS = keys::kBackspace, Del = keys::kDel;
  const Case cases[] = {
      {"a new mask in an empty row",
       "*.CSV",
       {MaskRow(2), '*', '.', 'T', 'X', 'T'},
       {"*.CSV", "*.TXT"},
       {"..", "SUB", "A.CSV", "LOG.CSV", "X.TXT"}},
      // Blank the name part, jump behind the point, rub the point out, delete the rest.
      {"a mask edited away moves the next up",
       "*.CSV;*.TXT",
       {MaskRow(1), ' ', '.', BS, Del, Del, Del, E},
       {"*.TXT"},
       {"..", "SUB", "X.TXT"}},
      {"a typed mask narrows the list",
       "*.CSV;*.TXT",
       {MaskRow(1), 'L', '*', E},
       {"L*.CSV", "*.TXT"},
       {"..", "SUB", "LOG.CSV", "X.TXT"}},
      {"ESC keeps the mask",
       "*.CSV;*.TXT",
       {MaskRow(1), 'Q', keys::kEsc},
       {"*.CSV", "*.TXT"},
       {"..", "SUB", "A.CSV", "LOG.CSV", "X.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    MakeTree();
    std::vector<std::string> masks, files;
    TheFileDialog().onKey = [&](uint16_t key) {
      // Just the first ESC records. In the case that leaves the edit with ESC a second one follows
      // to close the dialog, and it must not add the lists again.
      if (key != keys::kEsc || !masks.empty()) return;
      for (const std::string& m : TheFileDialog().masks)
        if (!m.empty()) masks.push_back(m);
      for (const FileEntry& e : TheFileDialog().files) files.push_back(e.name);
    };
    std::vector<uint16_t> keys = c.keys;
    keys.push_back(keys::kEsc);
    Select(c.start, "C:\\DIR\\LOG.CSV", 0x02, keys);
    EXPECT_EQ(masks, c.masks);
    EXPECT_EQ(files, c.files);
    TearDown();
  }
}

TEST_F(FileDialogTest, FixedMasksCannotBeEdited) {
  MakeTree();
  std::vector<std::string> masks;
  TheFileDialog().onKey = [&](uint16_t key) {
    if (key == keys::kEsc)
      masks.assign(TheFileDialog().masks.begin(), TheFileDialog().masks.begin() + 2);
  };
  // The flags differ from the 0x02 of the editing tests by 0x10, which fixes the masks. Q and
  // Enter must still be read without effect on the mask, as Select checks that the script was used
  // up.
  Select("*.CSV", "C:\\DIR\\LOG.CSV", 0x12, {MaskRow(1), 'Q', keys::kEnter, keys::kEsc});
  EXPECT_EQ(masks, (std::vector<std::string>{"*.CSV", ""}));
}

// ---- help --------------------------------------------------------------------------------

TEST_F(FileDialogTest, F1ShowsTheTopicOfTheSelectedPart) {
  MakeTree();
  struct Case {
    const char* what;
    bool english;
    // The moves start from the name field, which is selected when the dialog opens; with no moves
    // F1 therefore shows the topic of that field.
    std::vector<uint16_t> keys;  // moves before F1
    std::string topic;
    std::vector<std::string> rows;
  };
  const uint16_t U = keys::kUp, R = keys::kRight;
  const Case cases[] = {
      // The settings line leaves the first row empty; lines wrap at the dialog's width.
      {"name field",
       true,
       {},
       "<*>",
       {"", " Choose the filename with cursor and RETURN or with the", " mouse.", "",
        " Confirm filename with (OK) or abbort with ESC."}},
      {"drive list",
       true,
       {R, R, U, U},
       "<DRIVE>",
       {"", " In the drive window you can select the actual drive."}},
      {"mask list",
       false,
       {R, R, U, U, U, U, U, U},
       "<MASK>",
       {"", " In der Maske k\x94nnen * und ? als Wildcard verwenden.",
        " Es werden nur Files angezeigt, die einer der Masken", " entsprechen."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    MakeTree();
    TheMarkup().EnglishTexts = c.english;
    std::vector<std::string> topics;
    std::vector<std::string> rows;
    // The help text in force while the dialog's own help is on the screen; compared below with the
    // dialog's document.
    std::string_view helpDuring;
    TheMarkup().onShown = [&](const std::string& topic, ZoneList&) {
      topics.push_back(topic);
      const host::Screen& s = host::ActiveScreen();
      for (int y = s.winY1; y <= s.winY2; ++y) {
        std::string row = RowText(y, s.winX1, s.winX2);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        rows.push_back(row);
      }
      helpDuring = TheMarkup().HelpText;
      // Closes the help at once. The ESC at the end of the script then closes the file dialog
      // itself.
      PushKey(keys::kEsc);
    };
    // The length is given because the text begins with a zero byte, at which a view made from the
    // bare literal would end. The literal lives as long as the program, so its address can be
    // compared after the dialog.
    const std::string_view before("\0<:H:3>\rmine\x1A", 13);
    TheMarkup().HelpText = before;
    std::vector<uint16_t> keys = c.keys;
    keys.push_back(keys::kF1);
    keys.push_back(keys::kEsc);
    Select("*.CSV", "C:\\DIR\\LOG.CSV", 0x02, keys);
    EXPECT_EQ(topics, std::vector<std::string>{c.topic});
    // The window may have more rows than the case lists; just the first ones are compared, and
    // this check keeps the copy below within range.
    ASSERT_GE(rows.size(), c.rows.size());
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + c.rows.size()), c.rows);
    EXPECT_EQ(helpDuring, FileDialogHelp(c.english));
    // Compares addresses and not contents: after the dialog the caller's own text must be back in
    // place, not merely an equal one.
    EXPECT_EQ(TheMarkup().HelpText.data(), before.data());
    TearDown();
  }
}

// Splitting at blanks removes the wrapping and the padding, so a help text can be compared without
// saying where its lines break.
std::vector<std::string> Words(const std::vector<std::string>& lines) {
  std::vector<std::string> words;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
  }
  return words;
}

TEST_F(FileDialogTest, HelpTopicsShowTheirTextsAndHeights) {
  struct Case {
    bool english;
    const char* topic;
    int height;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {false,
       "*",
       6,
       {"Filename mit Cursor-Tasten und RETURN oder mit der Mouse w\x84hlen.",
        "Filename mit (OK) best\x84tigen oder mit ESC Abbrechen."}},
      {false,
       "MASK",
       5,
       {"In der Maske k\x94nnen * und ? als Wildcard verwenden.",
        "Es werden nur Files angezeigt, die einer der Masken entsprechen."}},
      {false, "DRIVE", 4, {"Im Laufwerksfenster kann das aktuelle Laufwerk gewechselt werden."}},
      {false,
       "NOTEXIST",
       4,
       {"Das File existiert nicht, Sie k\x94nnen ein anderes w\x84hlen",
        "oder die Auswahl abbrechen."}},
      {false,
       "OVERWRITE",
       4,
       {"Das File existiert, Sie k\x94nnen es \x81"
        "berschreiben,",
        "ein anderes w\x84hlen oder abbrechen."}},
      {true,
       "*",
       6,
       {"Choose the filename with cursor and RETURN or with the mouse.",
        "Confirm filename with (OK) or abbort with ESC."}},
      {true,
       "MASK",
       4,
       {"You can use * and ? as wildcard in the mask.",
        "You will only see files that fit with one of the masks."}},
      {true, "DRIVE", 3, {"In the drive window you can select the actual drive."}},
      {true, "NOTEXIST", 4, {"The file doesn't exist, select an other name or abbort."}},
      {true,
       "OVERWRITE",
       4,
       {"The file exists, select an other name overwrite the file or abbort."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.topic) + (c.english ? " en" : " de"));
    // Language and help text are set by hand for each case, because this test calls ShowHelp
    // itself, without the file dialog that otherwise puts its help text in place.
    TheMarkup().EnglishTexts = c.english;
    TheMarkup().HelpText = FileDialogHelp(c.english);
    std::vector<std::string> rows;
    int height = 0;
    TheMarkup().onShown = [&](const std::string&, ZoneList&) {
      const host::Screen& scr = host::ActiveScreen();
      for (int y = scr.winY1; y <= scr.winY2; ++y) rows.push_back(RowText(y, scr.winX1, scr.winX2));
      const WDR* w = WindowDescriptor(kDialogWindow);
      // The rows between the two frame lines: with Y1 = 3 and Y2 = 10 the height is 6.
      height = w->Y2 - w->Y1 - 1;
      PushKey(keys::kEsc);
    };
    ShowHelp(c.topic);
    EXPECT_EQ(Words(rows), Words(c.lines));
    EXPECT_EQ(height, c.height);
  }
}

TEST(FileDialogHelpDocument, TopicsInOrderAndLineMode) {
  for (bool english : {false, true}) {
    const std::string& doc = FileDialogHelp(english);
    ASSERT_FALSE(doc.empty());
    EXPECT_EQ(doc.front(), '\0');
    EXPECT_EQ(doc.back(), '\x1A');
    std::vector<std::string> names;
    // Each topic heading starts with the byte 0x14 and ends with a carriage return. With the mark
    // at 0 and the return at 7, the name is the 6 characters between them, as in <MASK>. The text
    // for * stands before the first mark and so is not among the names.
    for (size_t at = doc.find('\x14'); at != std::string::npos; at = doc.find('\x14', at + 1))
      names.push_back(doc.substr(at + 1, doc.find('\r', at) - at - 1));
    EXPECT_EQ(names, (std::vector<std::string>{"<MASK>", "<DRIVE>", "<NOTEXIST>", "<OVERWRITE>"}));
    // The second byte from the end, just before the closing 0x1A.
    EXPECT_EQ(doc.substr(doc.size() - 2, 1), ".");  // the last line has no CR
  }
  // The length 8 takes in the leading zero byte, which a plain literal would end at. The number
  // after H is the height that the help test above expects: 6 for the German * topic, 5 for MASK
  // in German and 3 for DRIVE in English.
  EXPECT_EQ(FileDialogHelp(false).substr(0, 8), std::string("\0<:H:6>\r", 8));
  EXPECT_NE(FileDialogHelp(false).find("<:H:5>\rIn der Maske k\x94nnen"), std::string::npos);
  EXPECT_NE(FileDialogHelp(true).find("<:H:3>\rIn the drive window"), std::string::npos);
}

}  // namespace
