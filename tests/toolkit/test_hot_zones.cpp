#include <string>
#include <vector>

#include "tests/support/scripted_input.h"
#include "tests/toolkit/window_test_support.h"

namespace {

using tktest::ToolkitTest;
using namespace tk;

// Plain aggregate for the tables: enabled comes last with a default, so a row names it just to
// switch a zone off.
struct Z {
  int x, y;
  uint16_t key;
  std::string label;
  bool enabled = true;
};

class HotZonesTest : public ToolkitTest {
 protected:
  ZoneList list;

  // Also called by hand between table rows, so it has to leave the list as new each time.
  void SetUp() override {
    ToolkitTest::SetUp();
    InitZones(list);
  }

  // Disabling goes by key, not by position, so give a disabled zone a key that no other zone in
  // its list has.
  void Add(const std::vector<Z>& zones) {
    for (const Z& z : zones) {
      AddZone(z.x, z.y, z.key, z.label, list);
      if (!z.enabled) SetZoneEnabled(z.key, false, list);
    }
  }

  uint16_t Wait() {
    // A start value no test expects: if the wait left key untouched, the result could not pass for
    // 0, "nothing chosen".
    uint16_t key = 0xFFFF;
    WaitEvent(key, list);
    return key;
  }

  // One pass of the wait with the given keys.
  uint16_t Poll(std::initializer_list<uint16_t> keys) {
    // The flag is set for this one pass and cleared again, so that a later Wait in the same test
    // blocks as usual.
    TheWaitSettings().ReturnOnAnyEvent = true;
    hosttest::ScriptKeys(keys);
    const uint16_t key = Wait();
    TheWaitSettings().ReturnOnAnyEvent = false;
    return key;
  }

  // The first mouse reading of a wait only checks that no button is held.
  static void MouseAtRest() { hosttest::ScriptMouse({0, 0, 0}); }
};

// ---- labels and drawing ---------------------------------------------------------------------

TEST_F(HotZonesTest, LabelWidthCountsShownCharacters) {
  struct Case {
    const char* label;
    int width;
  };
  const Case cases[] = {
      {"[~Y~es]", 5}, {"~<~PARAMS~>~", 8}, {"~~", 1},    {"", 0},
      {"a~bc", 3},    {"~~~x~", 2},        {"<F10>", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(LabelWidth(c.label), c.width) << c.label;
  AddZone(1, 1, 'Y', "[~Y~es]", list);
  EXPECT_EQ(ZoneAt(1, list)->Width, 5);
}

TEST_F(HotZonesTest, DrawingHighlightsMarkedPartsAndInvertsTheSelection) {
  struct Case {
    std::string label;
    uint8_t base;
    bool selected, enabled;
    std::string text;
    std::vector<uint8_t> attrs;
  };
  const uint8_t P = 0x17, H = 0x1E, SP = 0x71, SH = 0x7E;
  const Case cases[] = {
      {"[~Y~es]", 0x17, false, true, "[Yes]", {P, H, P, P, P}},
      {"~<~PARAMS~>~", 0x17, false, true, "<PARAMS>", {H, P, P, P, P, P, P, H}},
      {"[~Y~es]", 0x17, true, true, "[Yes]", {SP, SH, SP, SP, SP}},
      {"[~Y~es]", 0x17, false, false, "[Yes]", {P, P, P, P, P}},
      {"a~~b", 0x17, false, true, "a~b", {P, P, P}},
      {"~a~~b~", 0x17, false, true, "a~b", {H, H, H}},
      {"x~yz", 0x17, false, true, "xyz", {P, P, P}},  // unmatched marker: rest plain
      {"~a~b~c", 0x17, false, true, "abc", {H, P, P}},
      {"~B~", 0x9F, true, true, "B", {0xFE}},  // blink and intensity survive the swap
      {"B", 0x9F, true, true, "B", {0xF9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    AddZone(1, 1, 'q', "Q", list);
    AddZone(4, 3, 'k', c.label, list);
    SetZoneEnabled('k', c.enabled, list);
    list.Selected = c.selected ? 2 : 1;
    Scr().SetAttr(c.base);
    DrawZones(list);
    EXPECT_TRUE(list.Drawn);
    EXPECT_EQ(RowText(3, 4, 3 + int(c.text.size())), c.text);
    for (std::size_t i = 0; i < c.attrs.size(); ++i)
      EXPECT_EQ(Scr().Get(4 + int(i), 3).attr, c.attrs[i]) << "char " << i;
    EXPECT_EQ(Scr().Get(4 + int(c.text.size()), 3), host::Cell{});
    EXPECT_EQ(Scr().Attr(), c.base);
  }
}

TEST_F(HotZonesTest, ZonesAreDrawnInTheWindowsTextAreaAndClippedToIt) {
  DefineWindow(1, {.X1 = 11,
                   .Y1 = 6,
                   .X2 = 50,
                   .Y2 = 15,
                   .Colour = 0x70,
                   .Frame = kSingleFrame,
                   .FrameAttr = 0x70,
                   .TitleAttr = 0x70,
                   .FooterAttr = 0x70,
                   .Flags = ClearOnOpen | SaveUnder | Framed});
  OpenWindow(1);
  Scr().GotoXY(5, 5);
  Add({{2, 3, 'a', "<A>"}, {36, 8, 'b', "<OVERHANG>"}});
  EXPECT_EQ(Poll({}), 0);
  EXPECT_EQ(RowText(9, 13, 15), "<A>");
  EXPECT_EQ(RowText(14, 47, 50), "<OV\xB3");  // stops at the inside's last column
  EXPECT_EQ(Scr().Get(13, 9).attr, 0x07);     // selected: inverted
  EXPECT_EQ(Scr().WhereX(), 5);               // the cursor stays where it was
  EXPECT_EQ(Scr().WhereY(), 5);
}

TEST_F(HotZonesTest, OnlyTheFirstZoneLimitZonesAreDrawn) {
  Add({{1, 1, 'a', "A"}, {3, 1, 'b', "B"}, {5, 1, 'c', "C"}});
  // The third zone stays in the list but is not drawn.
  TheWaitSettings().ZoneLimit = 2;
  Poll({});
  EXPECT_EQ(RowText(1, 1, 4), "A B ");
  EXPECT_EQ(Scr().Get(5, 1), host::Cell{});
}

// ---- keys -----------------------------------------------------------------------------------

TEST_F(HotZonesTest, HotLettersMatchIgnoringCaseAndReturnTheZonesKey) {
  struct Case {
    uint16_t typed;
    bool noEnabled;  // the "N" zone disabled
    uint16_t result;
  };
  const Case cases[] = {
      {'n', false, 'N'},        {'N', false, 'N'}, {'y', false, 'Y'},
      {'n', true, keys::kEsc},  // a disabled zone is not chosen: dropped, ESC ends the wait
      {0x84, false, 0x8E},      // ä finds the zone of Ä
      {'q', false, keys::kEsc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SetUp();
    Add({{1, 1, 'Y', "[~Y~es]"},
         {10, 1, 'N', "[~N~o]", !c.noEnabled},
         {20, 1, 0x8E, "[~\x8E~]"},
         {1, 1, keys::kEsc, ""}});
    hosttest::ScriptKeys({c.typed, keys::kEsc});
    EXPECT_EQ(Wait(), c.result);
  }
}

TEST_F(HotZonesTest, EnterChoosesTheSelectedZoneAndTheStartRuleSkipsDisabledOnes) {
  struct Case {
    std::vector<Z> zones;
    int selected;
    uint16_t result;
  };
  const Case cases[] = {
      {{{1, 1, 'a', "A"}, {3, 1, 'b', "B"}}, 2, 'b'},
      {{{1, 1, 'a', "A", false}, {3, 1, 'b', "B"}}, 1, 'b'},
      {{{1, 1, 'a', "A"}, {3, 1, 'b', "B"}}, 9, 'a'},
      {{{1, 1, 'x', ""}, {1, 1, keys::kEsc, ""}}, 1, 'x'},  // invisible zones only
      {{{1, 1, 'a', "A", false}}, 1, 0},                    // nothing to choose
  };
  for (const Case& c : cases) {
    SetUp();
    Add(c.zones);
    list.Selected = c.selected;
    EXPECT_EQ(Poll({keys::kEnter}), c.result);
  }
}

TEST_F(HotZonesTest, TabAndShiftTabSkipDisabledAndInvisibleZonesAndWrap) {
  struct Case {
    int from;
    uint16_t key;
    int to;
  };
  const Case cases[] = {
      {3, keys::kTab, 1},
      {1, keys::kTab, 3},
      {1, keys::kShiftTab, 3},
      {3, keys::kShiftTab, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " key " + std::to_string(c.key));
    SetUp();
    Add({{1, 1, 'a', "A"}, {3, 1, 'b', "B", false}, {5, 1, 'c', "C"}, {1, 1, keys::kEsc, ""}});
    list.Selected = c.from;
    EXPECT_EQ(Poll({c.key}), 0);
    EXPECT_EQ(list.Selected, c.to);
  }
}

TEST_F(HotZonesTest, ArrowsPickTheNearestZoneByWeightedDistance) {
  struct Case {
    const char* what;
    std::vector<Z> zones;
    uint16_t key;
    int to;  // from zone 1
  };
  const Case cases[] = {
      {"down: dy wins over dx",
       {{10, 2, 'a', "A"}, {30, 3, 'b', "B"}, {10, 5, 'c', "C"}},
       keys::kDown,
       3},
      {"up", {{10, 5, 'a', "A"}, {30, 3, 'b', "B"}, {10, 2, 'c', "C"}}, keys::kUp, 3},
      {"down tie: first in list",
       {{10, 2, 'a', "A"}, {12, 3, 'b', "B"}, {8, 3, 'c', "C"}},
       keys::kDown,
       2},
      {"down: nothing below", {{10, 5, 'a', "A"}, {10, 2, 'b', "B"}}, keys::kDown, 1},
      {"down: disabled and invisible skipped",
       {{10, 2, 'a', "A"}, {10, 3, 'b', "B", false}, {10, 4, 'c', ""}, {30, 9, 'd', "D"}},
       keys::kDown,
       4},
      {"down: too far", {{1, 1, 'a', "A"}, {100, 50, 'b', "B"}}, keys::kDown, 1},
      {"right: from the last column",
       {{10, 2, 'a', "AAAA"}, {20, 2, 'b', "B"}, {15, 4, 'c', "C"}},
       keys::kRight,
       3},
      {"right: overlapping zones are not right",
       {{10, 2, 'a', "AAAA"}, {13, 2, 'b', "B"}},
       keys::kRight,
       1},
      {"left: to the last column",
       {{20, 2, 'a', "DD"}, {10, 2, 'b', "AAAA"}, {16, 3, 'c', "F"}},
       keys::kLeft,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Add(c.zones);
    EXPECT_EQ(Poll({c.key}), 0);
    EXPECT_EQ(list.Selected, c.to);
    EXPECT_FALSE(list.Drawn);  // drawn again with the new selection
  }
}

TEST_F(HotZonesTest, MovingBeyondZoneLimitEndsTheWaitWithTheMovingKey) {
  struct Case {
    uint16_t key;
    uint16_t result;
    int selected;
  };
  const Case cases[] = {
      {keys::kTab, keys::kTab, 3}, {keys::kRight, keys::kRight, 3}, {keys::kLeft, keys::kEsc, 1}};
  for (const Case& c : cases) {
    SetUp();
    Add({{1, 1, 0xFF01, "a"}, {2, 1, 0xFF02, "b"}, {10, 1, 'O', "[OK]"}, {1, 1, keys::kEsc, ""}});
    TheWaitSettings().ZoneLimit = 2;
    list.Selected = 2;
    hosttest::ScriptKeys({c.key, keys::kEsc});
    EXPECT_EQ(Wait(), c.result);
    EXPECT_EQ(list.Selected, c.selected);
  }
}

TEST_F(HotZonesTest, QuitKeysEndTheWaitAsF10) {
  struct Case {
    std::initializer_list<uint16_t> keys;
    uint16_t result;
    bool quit;
  };
  // Neither Ctrl-C nor F10 belongs to a zone here, yet both end the wait before the ESC behind
  // them is read. The last row also needs SetUp to clear QuitFlag, which the rows before it have
  // set.
  const Case cases[] = {
      {{keys::kCtrlC, keys::kEsc}, keys::kF10, true},
      {{keys::kF10, keys::kEsc}, keys::kF10, true},
      {{'q', keys::kEsc}, keys::kEsc, false},
  };
  for (const Case& c : cases) {
    SetUp();
    Add({{1, 1, 'a', "A"}, {1, 1, keys::kEsc, ""}});
    hosttest::ScriptKeys(c.keys);
    EXPECT_EQ(Wait(), c.result);
    EXPECT_EQ(TheInput().QuitFlag, c.quit);
  }
}

TEST_F(HotZonesTest, ReturnOnAnyEventHandsBackUnknownKeysAndNothing) {
  Add({{1, 1, 'a', "A"}});
  EXPECT_EQ(Poll({}), 0);
  EXPECT_TRUE(TheMouse().visible || !TheMouse().present);
  // In a blocking wait this unknown key would be dropped; a polling pass returns it. The pointer
  // stays shown after an empty pass and is hidden after one that ends with a key.
  EXPECT_EQ(Poll({'q'}), 'q');
  EXPECT_FALSE(TheMouse().visible);
  EXPECT_EQ(Poll({'A'}), 'a');
}

// ---- mouse ----------------------------------------------------------------------------------

TEST_F(HotZonesTest, ClickSelectsFirstAndChoosesOnTheSelectedZone) {
  struct Case {
    const char* what;
    bool clickActivates;
    std::vector<std::pair<int, int>> clicks;
    uint16_t result;
    int selected;
  };
  const Case cases[] = {
      {"one click selects only", false, {{21, 3}}, keys::kEsc, 2},
      {"second click chooses", false, {{21, 3}, {23, 3}}, 'B', 2},
      {"click activates", true, {{22, 3}}, 'B', 2},
      {"click on the selected zone", false, {{5, 3}}, 'A', 1},
      {"beside the label", false, {{25, 3}}, keys::kEsc, 1},
      {"disabled zone", true, {{40, 3}}, keys::kEsc, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    TheWaitSettings().ClickActivates = c.clickActivates;
    Add({{5, 3, 'A', "[~A~]"},
         {21, 3, 'B', "[~B~]"},
         {40, 3, 'C', "[C]", false},
         {1, 1, keys::kEsc, ""}});
    MouseAtRest();
    for (auto [x, y] : c.clicks) hosttest::ScriptClick(x, y);
    hosttest::ScriptKeys({keys::kEsc});
    EXPECT_EQ(Wait(), c.result);
    EXPECT_EQ(list.Selected, c.selected);
  }
}

TEST_F(HotZonesTest, ButtonHeldAfterASelectingClickDoesNotChoose) {
  Add({{5, 3, 'A', "[A]"}, {21, 3, 'B', "[B]"}, {1, 1, keys::kEsc, ""}});
  MouseAtRest();
  // Mouse readings are in pixels, 8 to a cell, counted from 0. So 21 * 8 and 2 * 8 mean column 22,
  // row 3, the middle of "[B]".
  hosttest::ScriptMouse({host::kMouseLeft, 21 * 8, 2 * 8});
  hosttest::ScriptMouse({host::kMouseLeft, 21 * 8, 2 * 8});  // still down
  hosttest::ScriptMouse({0, 21 * 8, 2 * 8});
  hosttest::ScriptKeys({keys::kEsc});
  EXPECT_EQ(Wait(), keys::kEsc);
  EXPECT_EQ(list.Selected, 2);
}

TEST_F(HotZonesTest, OtherButtonsAndAHeldButtonAreNoClick) {
  // With this set, any press taken for a click on the zone would return 'A' instead of ESC.
  TheWaitSettings().ClickActivates = true;
  Add({{5, 3, 'A', "[A]"}, {1, 1, keys::kEsc, ""}});
  hosttest::ScriptMouse({host::kMouseLeft, 5 * 8, 2 * 8});  // held when the wait starts
  hosttest::ScriptMouse({0, 5 * 8, 2 * 8});
  hosttest::ScriptMouse({host::kMouseRight, 5 * 8, 2 * 8});
  hosttest::ScriptMouse({0, 5 * 8, 2 * 8});
  hosttest::ScriptKeys({keys::kEsc});
  EXPECT_EQ(Wait(), keys::kEsc);
}

// A polling caller (the monitor's loop polls once per report) gets the click that came
// since its last poll; a button still held from that click chooses nothing again.
TEST_F(HotZonesTest, PollTakesTheClickThatCameSinceTheLastPoll) {
  TheWaitSettings().ClickActivates = true;
  Add({{5, 3, 'A', "[A]"}, {21, 3, 'B', "[B]"}});
  // No MouseAtRest here: in a polling pass the first reading may already be the click.
  hosttest::ScriptClick(22, 3);
  EXPECT_EQ(Poll({}), 'B');
  EXPECT_EQ(Poll({}), 0);  // its release
  hosttest::ScriptMouse({host::kMouseLeft, 4 * 8, 2 * 8});
  hosttest::ScriptMouse({host::kMouseLeft, 4 * 8, 2 * 8});  // still down
  hosttest::ScriptMouse({0, 4 * 8, 2 * 8});
  EXPECT_EQ(Poll({}), 'A');
  // The button is still down on the zone when this pass begins, yet that is not a new click.
  EXPECT_EQ(Poll({}), 0);
  EXPECT_TRUE(hosttest::ScriptEmpty());
}

// Where a click only selects (the installer's dialogs), a plain click in a polling pass
// selects, and a second one chooses, as in the wait that blocks.
TEST_F(HotZonesTest, APlainClickSelectsInAPollingPassWhereClicksDoNotActivate) {
  struct Case {
    const char* what;
    int clicks;
    std::vector<uint16_t> passes;  // the key of each pass, in order
  };
  // A pass handles one click. The selecting click returns 0, and in the second row the next pass
  // must not count it again.
  const Case cases[] = {
      {"first click selects, second chooses", 2, {0, 'B'}},
      {"one click selects only", 1, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Add({{5, 3, 'A', "[A]"}, {21, 3, 'B', "[B]"}});
    for (int i = 0; i < c.clicks; ++i) hosttest::ScriptClick(22, 3);
    std::vector<uint16_t> got;
    for (size_t i = 0; i < c.passes.size(); ++i) got.push_back(Poll({}));
    EXPECT_EQ(got, c.passes);
    EXPECT_EQ(list.Selected, 2);
  }
}

TEST_F(HotZonesTest, MouseCellsCountFromTheWindowsTextArea) {
  struct Case {
    uint8_t flags;
    int col, row;  // screen cell of the zone at (1, 1)
  };
  const Case cases[] = {
      {ClearOnOpen | SaveUnder | Framed, 12, 7},
      {ClearOnOpen | SaveUnder | Framed | TextOverFrame, 11, 6},
      {ClearOnOpen | SaveUnder | TextOverFrame, 11, 6},
      {ClearOnOpen | SaveUnder, 11, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.flags));
    for (int dx : {-1, 0, 2, 3}) {
      SetUp();
      DefineWindow(
          1, {.X1 = 11, .Y1 = 6, .X2 = 50, .Y2 = 15, .Frame = kSingleFrame, .Flags = c.flags});
      OpenWindow(1);
      TheWaitSettings().ClickActivates = true;
      Add({{1, 1, 'A', "[A]"}, {1, 1, keys::kEsc, ""}});
      MouseAtRest();
      hosttest::ScriptClick(c.col + dx, c.row);
      hosttest::ScriptKeys({keys::kEsc});
      EXPECT_EQ(Wait(), dx >= 0 && dx <= 2 ? 'A' : keys::kEsc) << "dx " << dx;
    }
  }
}

// ---- list operations ------------------------------------------------------------------------

TEST_F(HotZonesTest, ListOperationsFindZonesByPositionAndKey) {
  Add({{1, 1, 'Y', "[~Y~es]"}, {10, 1, 'N', "[~N~o]"}, {20, 1, 0x3B00, "<F1>"}, {30, 1, 'N', "x"}});
  // Positions count from 1, so 0 and Count() + 1 give a null pointer.
  EXPECT_EQ(ZoneAt(3, list)->Key, 0x3B00);
  EXPECT_EQ(ZoneAt(0, list), nullptr);
  EXPECT_EQ(ZoneAt(5, list), nullptr);
  EXPECT_EQ(ZoneByKey('y', list), ZoneAt(1, list));
  EXPECT_EQ(ZoneByKey(0x3B00 + 'y', list), nullptr);  // no case folding above 255
  EXPECT_EQ(ZoneByKey('N', list), ZoneAt(2, list));   // the first zone with a key wins

  SelectZoneByKey(0x3B00, list);
  EXPECT_EQ(list.Selected, 3);
  EXPECT_EQ(SelectedZoneKey(list), 0x3B00);
  SelectZoneByKey('n', list);  // exact keys only
  EXPECT_EQ(list.Selected, 3);

  // Finding the zone ignores case here, unlike in SelectZoneByKey, and the width is worked out
  // anew from the new label.
  RelabelZone('y', "~J~a", list);
  EXPECT_EQ(ZoneAt(1, list)->Label, "~J~a");
  EXPECT_EQ(ZoneAt(1, list)->Width, 2);

  // Removes just the first zone with the key. Those behind it move up a position, so the other 'N'
  // zone is now the one found.
  RemoveZone('N', list);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(ZoneAt(2, list)->Key, 0x3B00);
  EXPECT_EQ(ZoneByKey('N', list)->Label, "x");

  // Freeing leaves Selected at 3, where there is no zone any more, so the selected key reads as 0.
  // InitZones is what resets the selection to 1.
  FreeZones(list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Selected, 3);
  EXPECT_EQ(SelectedZoneKey(list), 0);
  InitZones(list);
  EXPECT_EQ(list.Selected, 1);
}

TEST_F(HotZonesTest, LinkedSurroundingsAreReachableAndCutOffAgain) {
  ZoneList around;
  InitZones(around);
  AddZone(10, 1, 'O', "[OK]", around);
  Add({{1, 1, 0xFF01, "a"}});
  // The linked zones follow the list's own and count as part of it, so their hot letters work in
  // its wait.
  LinkZones(list, around);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(Poll({'o'}), 'O');
  // The 1 is the number of zones to keep, here the list's own count before the link.
  UnlinkZones(1, list);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(ZoneByKey('O', list), nullptr);
}

TEST_F(HotZonesTest, AddZoneWithoutMemoryReportsAndAddsNothing) {
  struct Case {
    std::size_t spare;
    bool added;
  };
  // The two sides of the limit: this zone is refused with 94 bytes to spare and fits with 95.
  for (const Case c : {Case{94, false}, Case{95, true}}) {
    SetUp();
    TheWindows().heapLimit = TheWindows().heapUsed + c.spare;
    // The message is written at the cursor, so this fixes where the check below finds its 24
    // characters.
    Scr().GotoXY(1, 5);
    AddZone(1, 1, 'Y', "[Yes]", list);
    EXPECT_EQ(list.Count(), c.added ? 1 : 0);
    EXPECT_EQ(RowText(5, 1, 24), c.added ? std::string(24, ' ') : "Kein Speicher f\x81r Menu !");
  }
}

}  // namespace
