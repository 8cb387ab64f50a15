#include <unistd.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "tests/support/scripted_input.h"
#include "tests/toolkit/window_test_support.h"
#include "toolkit/input_fields.h"

namespace {

using tktest::ToolkitTest;
using namespace tk;

constexpr int kCol = 5;  // fields start at column 5 of row 3 of the whole screen
constexpr int kRow = 3;
constexpr uint16_t kOther = 0x1800;

// The key a text edit reports when it ends inside the field: kTextCellKey plus the cursor
// position, counted from 1. Typing one character and pressing Enter gives Cell(2).
uint16_t Cell(int pos) { return static_cast<uint16_t>(kTextCellKey + pos); }

class InputFieldsTest : public ToolkitTest {
 protected:
  ZoneList around;  // the surrounding dialog: an ESC button and one with a key above 255

  void SetUp() override {
    ToolkitTest::SetUp();
    alarm(60);  // a script that never ends an edit must not hang the run
    InitZones(around);
    AddZone(1, 20, keys::kEsc, "<ESC>", around);
    AddZone(10, 20, kOther, "[Other]", around);
  }
  void TearDown() override {
    // Cancels the pending alarm; left running, its signal would end the process during some later
    // test.
    alarm(0);
    ToolkitTest::TearDown();
  }

  static void Script(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) hosttest::ScriptKeys({k});
  }

  uint16_t Edit(std::string& text, uint8_t flags, const std::vector<uint16_t>& keys) {
    Script(keys);
    uint16_t key = 0xFFFF;
    EditText(key, kCol, kRow, text, flags, around);
    return key;
  }

  uint16_t EditNum(double& value, std::string_view picture, const std::vector<uint16_t>& keys) {
    Script(keys);
    uint16_t key = 0xFFFF;
    EditNumber(key, value, kCol, kRow, picture, around);
    return key;
  }

  static std::vector<uint8_t> Attrs(int row, int x1, int x2) {
    std::vector<uint8_t> out;
    for (int x = x1; x <= x2; ++x) out.push_back(Scr().Get(x, row).attr);
    return out;
  }
};

std::vector<uint16_t> Text(const std::string& s) {
  std::vector<uint16_t> out;
  // The cast keeps every character below 256 as a key. Where char is signed, the byte 0xB3 would
  // otherwise become 0xFFB3.
  for (char c : s) out.push_back(static_cast<uint8_t>(c));
  return out;
}

// Both operands are std types, so argument-dependent lookup would search only std; the operator
// has to be visible from the tests' own namespace.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- text field --------------------------------------------------------------------------

TEST_F(InputFieldsTest, EditTextKeys) {
  struct Case {
    const char* what;
    std::string text;
    uint8_t flags;
    std::vector<uint16_t> keys;
    std::string result;
    uint16_t key;
  };
  const uint16_t E = keys::kEnter, L = keys::kLeft, R = keys::kRight;
  const Case cases[] = {
      {"blank position 2 clears up to the point", "      AB.C  ", kEditFileName,
       Text("X") + std::vector<uint16_t>{E}, "X       .C  ", Cell(2)},
      {"first key clears with flag 2", "ABCDEFGH.CSV", kEditFileName | kEditFirstKeyClears,
       Text("X") + std::vector<uint16_t>{E}, "X       .CSV", Cell(2)},
      {"later keys at position 1 do not clear", "ABCDE", kEditFirstKeyClears,
       Text("XQR") + std::vector<uint16_t>{L, L, L} + Text("Z") + std::vector<uint16_t>{E}, "ZQR  ",
       Cell(2)},
      {"without flag 2 a filled position 2 is kept", "ABCDE", 0,
       Text("X") + std::vector<uint16_t>{E}, "XBCDE", Cell(2)},
      {"the last position ends the edit", "ABC", 0, {R, R, 'Z'}, "ABZ", Cell(3)},
      {"backspace removes left of the cursor", "ABCDE", 0,
       std::vector<uint16_t>{R, R, keys::kBackspace} + Text("X") + std::vector<uint16_t>{E},
       "AXDE ", Cell(3)},
      {"backspace at position 1 does nothing", "ABCDE", 0, {keys::kBackspace, E}, "ABCDE", Cell(1)},
      {"del removes under the cursor", "ABCDE", 0, {R, keys::kDel, E}, "ACDE ", Cell(2)},
      {"insert mode shifts the rest", "ABCDE", 0, {keys::kIns, 'X', E}, "XABCD", Cell(2)},
      {"a point jumps behind the point",
       "      AB.C  ",
       kEditFileName,
       {'.', 'X', E},
       "      AB.X  ",
       Cell(11)},
      {"the point cell is skipped", "ABCDEFGH.CSV", kEditFileName,
       std::vector<uint16_t>{R, R, R, R, R, R, R} + Text("XY") + std::vector<uint16_t>{E},
       "ABCDEFGX.YSV", Cell(11)},
      {"file-name mode refuses separators",
       "      AB.C  ",
       kEditFileName,
       {'+', '/', ';', '<', '>', '\\', 0xB3, E},
       "      AB.C  ",
       Cell(1)},
      {"plain mode takes them", "AB", 0, {'+', '/'}, "+/", Cell(2)},
      {"ESC restores the start text", "HELLO", 0,
       Text("JK") + std::vector<uint16_t>{keys::kDel, keys::kEsc}, "HELLO", keys::kEsc},
      {"a surrounding key above 255 ends", "HELLO", 0, Text("J") + std::vector<uint16_t>{kOther},
       "JELLO", kOther},
      {"F10 ends the edit", "HELLO", 0, {keys::kF10}, "HELLO", keys::kF10},
      {"tab out of the field ends it and keeps the text",
       "AB",
       0,
       {'Z', keys::kTab},
       "ZB",
       keys::kTab},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::string text = c.text;
    EXPECT_EQ(Edit(text, c.flags, c.keys), c.key);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(text.size(), c.text.size());
    EXPECT_TRUE(hosttest::ScriptEmpty());
    TearDown();
  }
}

TEST_F(InputFieldsTest, LeavingTheFieldKeepsItAndHandsTheKeyOn) {
  struct Case {
    const char* what;
    std::string text;
    uint8_t flags;
    std::vector<uint16_t> keys;
    uint16_t key;
    std::vector<uint16_t> left;  // keys the edit did not take
  };
  const Case cases[] = {
      // Tab from the last cell moves on to the first surrounding zone.
      {"tab",
       "ABC",
       0,
       {keys::kRight, keys::kRight, keys::kTab, keys::kDel},
       keys::kTab,
       {keys::kDel}},
      {"arrow", "ABC", 0, {keys::kDown, keys::kDel}, keys::kDown, {keys::kDel}},
      // Only a "." that is skipped: nothing in the field can hold the cursor.
      {"no cell to stand on",
       ".",
       kEditFileName,
       {keys::kDel, keys::kBackspace, kOther},
       kOther,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::string text = c.text;
    EXPECT_EQ(Edit(text, c.flags, c.keys), c.key);
    EXPECT_EQ(text, c.text);
    for (uint16_t k : c.left) EXPECT_EQ(NextKey(), k);
    EXPECT_EQ(NextKey(), 0);
    TearDown();
  }
}

// A tilde switches the highlight in zone labels and is not printed there, so the sample text holds
// one to show that a field prints it. The cursor cell has the colour bits of both halves flipped:
// 0x1E ^ 0x77 = 0x69.
TEST_F(InputFieldsTest, CellsShowTheTextWithTheCursorInverted) {
  Scr().SetAttr(0x1E);
  std::string text = "A~C";
  Edit(text, 0, {keys::kRight, keys::kEsc});
  EXPECT_EQ(RowText(kRow, kCol, kCol + 2), "A~C");
  EXPECT_EQ(Attrs(kRow, kCol, kCol + 2), (std::vector<uint8_t>{0x1E, 0x69, 0x1E}));
  EXPECT_EQ(text, "A~C");
}

TEST_F(InputFieldsTest, TypedTildeIsShownAsItself) {
  std::string text = "   ";
  Edit(text, 0, {'~', keys::kEsc});
  EXPECT_EQ(RowText(kRow, kCol, kCol + 2), "~  ");
}

TEST_F(InputFieldsTest, MouseInAndAroundTheTextField) {
  struct Case {
    const char* what;
    bool clickActivates;
    int col;  // clicked column on the field's row or, beyond 20, on the row of the buttons
    std::vector<uint16_t> after;
    std::string result;
    uint16_t key;
    int aroundSelected;
  };
  // The first click hits the fourth cell, so Z replaces D and the cursor moves on to 5. In the
  // second row the click only moves the selection, and with no key queued the edit returns key 0.
  const Case cases[] = {
      {"a click places the cursor", false, kCol + 3, {'Z', keys::kEnter}, "ABCZE", Cell(5), 1},
      {"a click on a surrounding zone selects it", false, 21, {}, "ABCDE", 0, 2},
      {"with click activates it is chosen", true, 21, {}, "ABCDE", kOther, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    TheWaitSettings().ClickActivates = c.clickActivates;
    hosttest::ScriptMouse({0, 0, 0});
    // A column above 20 is only a mark for the other target: the click goes to column 12, inside
    // [Other], which spans columns 10 to 16.
    if (c.col > 20)
      hosttest::ScriptClick(12, 20);
    else
      hosttest::ScriptClick(c.col, kRow);
    Script(c.after);
    std::string text = "ABCDE";
    uint16_t key = 0xFFFF;
    EditText(key, kCol, kRow, text, 0, around);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(around.Selected, c.aroundSelected);
    TearDown();
  }
}

TEST_F(InputFieldsTest, WaitWithSurroundingsRestoresTheListsAndSettings) {
  ZoneList field;
  InitZones(field);
  AddZone(kCol, kRow, Cell(1), "A", field);
  // Set to true first, so that the check at the end can tell a restored setting from one that was
  // just switched off.
  TheWaitSettings().ReturnOnAnyEvent = true;
  hosttest::ScriptKeys({kOther});
  uint16_t key = 0;
  WaitWithSurroundings(key, field, around);
  EXPECT_EQ(key, kOther);
  EXPECT_EQ(field.Count(), 1);
  EXPECT_EQ(around.Count(), 2);
  EXPECT_EQ(TheWaitSettings().ZoneLimit, 32767);
  EXPECT_TRUE(TheWaitSettings().ReturnOnAnyEvent);
  // Only the field is drawn: the surrounding labels are left to their owner.
  EXPECT_EQ(RowText(20, 1, 16), std::string(16, ' '));
  EXPECT_EQ(RowText(kRow, kCol, kCol), "A");
}

// ---- number field ------------------------------------------------------------------------

TEST_F(InputFieldsTest, EditNumberKeys) {
  struct Case {
    const char* what;
    const char* picture;
    double start;
    std::vector<uint16_t> keys;
    double value;
    uint16_t key;
  };
  const uint16_t E = keys::kEnter, BS = keys::kBackspace, R = keys::kRight;
  const Case cases[] = {
      {"digits and Enter", "#####", 0, Text("25") + std::vector<uint16_t>{E}, 25, E},
      {"a text that does not convert", "#####", 7, Text("+-") + std::vector<uint16_t>{E}, 7,
       keys::kEsc},
      {"sign", "#####", 0, Text("-5") + std::vector<uint16_t>{E}, -5, E},
      {"ESC keeps the value", "#####", 42, Text("1") + std::vector<uint16_t>{keys::kEsc}, 42,
       keys::kEsc},
      {"F10 is ESC", "#####", 42, Text("1") + std::vector<uint16_t>{keys::kF10}, 42, keys::kEsc},
      {"the last cell ends with Tab", "###", 0, Text("123"), 123, keys::kTab},
      {"backspace blanks the cell before", "#####", 0,
       Text("12") + std::vector<uint16_t>{BS} + Text("3") + std::vector<uint16_t>{E}, 13, E},
      {"point aligns the integer part", "###.##", 0, Text("1.5") + std::vector<uint16_t>{E}, 1.5,
       E},
      {"a digit on the point moves past it", "##.##", 0,
       std::vector<uint16_t>{R, R} + Text("7") + std::vector<uint16_t>{E}, 0.7, E},
      {"backspace keeps the point", "##.##", 12.5, {R, R, R, BS, BS, E}, 1.5, E},
      {"sign right of the point is not written", "#.#", 0, {R, R, '-'}, 0, keys::kTab},
      {"all blank does not convert", "###", 5, {' ', ' ', ' '}, 5, keys::kEsc},
      {"moving out of the field ends and converts",
       "###",
       0,
       {'7', keys::kTab, keys::kTab},
       7,
       keys::kTab},
      {"a surrounding key ends and converts", "#####", 0, Text("9") + std::vector<uint16_t>{kOther},
       9, kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    double value = c.start;
    EXPECT_EQ(EditNum(value, c.picture, c.keys), c.key);
    EXPECT_DOUBLE_EQ(value, c.value);
    EXPECT_TRUE(hosttest::ScriptEmpty());
    TearDown();
  }
}

TEST_F(InputFieldsTest, NumberFieldShowsThePictureAndTheTypedDigits) {
  double value = 0;
  EditNum(value, "#####", {keys::kEsc});
  EXPECT_EQ(RowText(kRow, kCol, kCol + 4), "    0");
  EXPECT_EQ(Attrs(kRow, kCol, kCol + 4), (std::vector<uint8_t>{0x70, 7, 7, 7, 7}));
  EditNum(value, "#####", {'2', '5', keys::kEsc});
  EXPECT_EQ(RowText(kRow, kCol, kCol + 4), "25   ");
  EXPECT_EQ(Attrs(kRow, kCol, kCol + 4), (std::vector<uint8_t>{7, 7, 0x70, 7, 7}));
}

// The number field reports F10 as ESC, while the text field hands it on as F10, so no quit request
// may remain here.
TEST_F(InputFieldsTest, F10InTheNumberFieldClearsTheQuitRequest) {
  double value = 3;
  EXPECT_EQ(EditNum(value, "#####", {keys::kF10}), keys::kEsc);
  EXPECT_FALSE(TheInput().QuitFlag);
  EXPECT_FALSE(QuitRequested());
}

TEST_F(InputFieldsTest, AClickOnANumberCellPlacesTheCursor) {
  TheWaitSettings().ClickActivates = true;
  hosttest::ScriptMouse({0, 0, 0});
  hosttest::ScriptClick(kCol + 2, kRow);
  Script({'7', keys::kEnter});
  double value = 0;
  uint16_t key = 0;
  EditNumber(key, value, kCol, kRow, "#####", around);
  EXPECT_EQ(key, keys::kEnter);
  EXPECT_DOUBLE_EQ(value, 7);
}

// Blanks between the digits are dropped while the point stays at its index and the length does not
// change. In "12 . 5 " the point is at index 3, so 12 moves right up to it and 5 moves left,
// giving " 12.5  ". Without a point the digits gather at the left.
TEST(AlignNumberText, ShiftsThePointBackToItsPlace) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"12 . 5 ", " 12.5  "}, {"1  .  ", "  1.  "}, {"  1.5 ", "  1.5 "},
      {"1 2 3", "123  "},     {" . ", " . "},       {"", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    AlignNumberText(text);
    EXPECT_EQ(text, c.out) << "from \"" << c.in << "\"";
  }
}

}  // namespace
