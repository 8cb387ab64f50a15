/*
 * Tests the step that readies a page for logging or the banner: the user marks fields on the drawn
 * frame, or a tag file names them. The tests script keys and clicks, run the marking, and then
 * look at the marks in the tag table, the numbered banner entries, the labels of the hot zones and
 * the screen. Calls to RunMarking alone check single keys and labels; calls to PreparePage check
 * the whole step, including which profile is locked, when marking is skipped and what is written
 * to LASTTAG.TAG.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "marking_test_support.h"
#include "monitor/app/loop_hooks.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "monitor/screens/banner_entries.h"
#include "monitor/screens/charger_page.h"
#include "monitor/screens/help_document.h"
#include "monitor/screens/page_preparation.h"
#include "page_test_support.h"
#include "platform/keys.h"
#include "tests/support/golden_screen.h"
#include "tests/support/scripted_input.h"
#include "toolkit/hot_zones.h"
#include "toolkit/markup_dialog.h"

namespace mon {
namespace {

// A row of a golden screen (tests/golden), trimmed.
std::string GoldenRow(const std::string& name, int row) {
  host::Screen golden;
  std::string error;
  // ADD_FAILURE, as the ASSERT macros cannot be used in a function that returns a value. The test
  // is marked as failed and goes on with a row of the unloaded screen.
  if (!golden::LoadScreen(name, golden, error)) ADD_FAILURE() << error;
  return golden::TrimmedRow(golden, row);
}

// VKR fields in the Tab order: ERRBITS, I_NETZ, I_BATT, U_NESP, U_NETZ, U_BATT, T_END, ...
constexpr int kErrbits = 2;
constexpr int kINetz = 9;
constexpr int kIBatt = 8;
constexpr int kUBatt = 7;
constexpr int kTEnd = 10;

using marktest::EntrySlots;
using marktest::MarkedSlots;

class PagePrep : public marktest::MarkingTest {
 protected:
  void SetUp() override {
    MarkingTest::SetUp();
    // Starts without a profile recorded as marked; a leftover one would make PreparePage skip the
    // marking.
    session.preparation = PagePreparation{};
    session.tags.deviceKind = DeviceKind::Vkr;
  }
  void TearDown() override {
    session.preparation = PagePreparation{};
    MarkingTest::TearDown();
  }

  // The marking on the frame, leaving its zones for inspection.
  void Mark(const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) hosttest::ScriptKeys({key});
    // This Esc ends the marking, so callers list only the keys before it. It also comes after
    // anything a test scripted earlier, such as clicks.
    hosttest::ScriptKeys({keys::kEsc});
    StartMarking();
    DrawChargerFrame(session, kVersionText);
    // Column 2 of row 2 is where the hint is expected to start.
    Scr().GotoXY(2, 2);
    RunMarking(session);
  }
  // Sets up the Tab order and an empty zone list without drawing the frame. Tests that need no
  // frame, or must not have the Esc added by Mark, call this and RunMarking themselves.
  void StartMarking() {
    session.preparation.tabOrder = TabOrder(session.tags);
    InitZones(session.preparation.zones);
  }
  std::string LabelOf(int slot) {
    tk::HotZone* z =
        tk::ZoneByKey(static_cast<uint16_t>(kFieldKeyBase + slot), session.preparation.zones);
    return z ? z->Label : "(none)";
  }
  // Reads the mark from the screen itself, so a label changed in the zone but not redrawn is
  // noticed.
  char ShownAt(int slot) {
    return static_cast<char>(
        Scr().Get(ActiveSlot(session.tags, slot).column, ActiveSlot(session.tags, slot).row).ch);
  }
};

TEST_F(PagePrep, TabOrderSortsByOrderKeepingSlotOrder) {
  std::vector<int> order = TabOrder(session.tags);
  ASSERT_GE(order.size(), 7u);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 7),
            (std::vector<int>{kErrbits, kINetz, kIBatt, 15, 14, kUBatt, kTEnd}));
  // Now level with ERRBITS in order, T_END comes second, because equal orders keep the slot order
  // and 10 follows 2.
  ActiveSlot(session.tags, kTEnd).order = 1;
  // Order 0 takes a field out of the Tab order altogether, as the count of 0 below confirms.
  ActiveSlot(session.tags, kINetz).order = 0;
  order = TabOrder(session.tags);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3),
            (std::vector<int>{kErrbits, kTEnd, kIBatt}));
  EXPECT_EQ(std::count(order.begin(), order.end(), kINetz), 0);
}

TEST_F(PagePrep, WithoutLogOrBannerOnlyTheFrameIsDrawn) {
  // Neither log nor banner is on, so these keys must still be waiting after the call; the profile
  // is locked all the same.
  hosttest::ScriptKeys({'x', keys::kEsc});
  PreparePage(session);
  EXPECT_FALSE(hosttest::ScriptEmpty());
  EXPECT_EQ(session.tags.lockedProfile, 1);
  EXPECT_FALSE(MarkingDone(session.preparation, 1));
  EXPECT_TRUE(MarkedSlots(session).empty());
  EXPECT_FALSE(Exists("LASTTAG.TAG"));
  EXPECT_EQ(Trimmed(4), GoldenRow("charger_vkr_german", 4));
}

TEST_F(PagePrep, EntriesAreLabelledAndRenumbered) {
  session.settings.bannerOn = true;
  // The fields get the numbers 1, 2 and 3, then two steps back lead to ERRBITS and Enter removes
  // it. The others move up, so I_NETZ becomes 1 and I_BATT becomes 2.
  Mark({keys::kEnter, keys::kTab, keys::kEnter, keys::kTab, keys::kEnter,  // three fields
        keys::kShiftTab, keys::kShiftTab, keys::kEnter});                  // first one off
  EXPECT_EQ(EntrySlots(session), (std::vector<int>{kINetz, kIBatt}));
  // Listed by slot number, whereas the entries above keep the order in which they were marked.
  EXPECT_EQ(MarkedSlots(session), (std::vector<int>{kIBatt, kINetz}));
  EXPECT_EQ(LabelOf(kErrbits), "o");
  EXPECT_EQ(LabelOf(kINetz), "1");
  EXPECT_EQ(LabelOf(kIBatt), "2");
  EXPECT_EQ(ShownAt(kErrbits), 'o');
  EXPECT_EQ(ShownAt(kINetz), '1');
  EXPECT_EQ(ShownAt(kIBatt), '2');
  EXPECT_EQ(ShownAt(kUBatt), 'o');
}

struct KeyCase {
  const char* name;
  std::vector<uint16_t> keys;
  // Stands for both the slot's mark and the number of marked slots: a field entered twice in the
  // banner still counts as one marked slot.
  bool marked;  // ERRBITS, the first field
  std::vector<int> entries;
  const char* label;
};

TEST_F(PagePrep, MarkingKeysActOnTheSelectedField) {
  // Enter toggles, while x and 1 only mark and o and 0 only unmark. A second 1 adds another entry
  // for the same field, and its label shows the newer number, 2. Shift-Tab from the first field
  // leads to a key label, where 1 has nothing to mark.
  const KeyCase cases[] = {
      {"x", {'x'}, true, {kErrbits}, "1"},
      {"X", {'X'}, true, {kErrbits}, "1"},
      {"1 twice adds a second entry", {'1', '1'}, true, {kErrbits, kErrbits}, "2"},
      {"x then 0", {'x', '0'}, false, {}, "o"},
      {"x then O", {'x', 'O'}, false, {}, "o"},
      {"o on an unmarked field", {'o'}, false, {}, "o"},
      {"Enter twice", {keys::kEnter, keys::kEnter}, false, {}, "o"},
      {"1 on a key label", {keys::kShiftTab, '1'}, false, {}, "o"},
      {"F2 is ignored", {keys::kF2}, false, {}, "o"},
  };
  session.settings.bannerOn = true;
  for (const KeyCase& c : cases) {
    // Marks and banner entries stay in the session after a run, so each case starts from fresh
    // tables. The new table has lost the device kind, which therefore has to be set again.
    session.tags = TagTableState{};
    session.tags.deviceKind = DeviceKind::Vkr;
    session.banner = BannerEntries{};
    Mark(c.keys);
    EXPECT_EQ(ActiveSlot(session.tags, kErrbits).marked == 1, c.marked) << c.name;
    EXPECT_EQ(EntrySlots(session), c.entries) << c.name;
    EXPECT_EQ(LabelOf(kErrbits), c.label) << c.name;
    EXPECT_EQ(MarkedSlots(session).size(), c.marked ? 1u : 0u) << c.name;
    EXPECT_TRUE(hosttest::ScriptEmpty()) << c.name;
  }
}

TEST_F(PagePrep, WithoutBannerMarkedFieldsShowX) {
  // Without a banner there is no entry to number: marked fields get an X, and the key 1 marks just
  // as Enter does.
  Mark({keys::kEnter, keys::kTab, '1'});
  EXPECT_EQ(MarkedSlots(session), (std::vector<int>{kErrbits, kINetz}));
  EXPECT_EQ(session.banner.count, 0);
  EXPECT_EQ(LabelOf(kErrbits), "X");
  EXPECT_EQ(LabelOf(kINetz), "X");
}

// A key no zone takes before each click, so that the click reaches the wait's loop.
void ScriptFieldClick(mon::ScreenSession& session, int slot) {
  hosttest::ScriptKeys({keys::kF9});
  hosttest::ScriptClick(ActiveSlot(session.tags, slot).column, ActiveSlot(session.tags, slot).row);
}

TEST_F(PagePrep, SixteenthFieldGetsNoEntry) {
  session.settings.bannerOn = true;
  // Makes a click work like Enter on the field, not just select it.
  tk::TheWaitSettings().ClickActivates = true;
  const std::vector<int> order = TabOrder(session.tags);
  // The clicks are queued before the frame exists; Mark({}) then adds the closing Esc, draws the
  // frame and runs them.
  for (int i = 0; i < 16; ++i) ScriptFieldClick(session, order[i]);
  Mark({});
  ASSERT_EQ(session.banner.count, 15);
  // The number has to fit into one character, so entries 10 to 15 show as A to F. The sixteenth
  // field is still marked but gets an X and no entry.
  const std::string labels = "123456789ABCDEF";
  for (int i = 0; i < 15; ++i) EXPECT_EQ(LabelOf(order[i]), labels.substr(i, 1)) << i;
  EXPECT_EQ(LabelOf(order[15]), "X");
  EXPECT_EQ(ActiveSlot(session.tags, order[15]).marked, 1);
}

TEST_F(PagePrep, ClickedFieldIsMarked) {
  tk::TheWaitSettings().ClickActivates = true;
  ScriptFieldClick(session, kUBatt);
  ScriptFieldClick(session, kTEnd);
  // The second click on U_BATT takes its mark off again, which leaves T_END alone.
  ScriptFieldClick(session, kUBatt);
  Mark({});
  EXPECT_EQ(MarkedSlots(session), (std::vector<int>{kTEnd}));
}

TEST_F(PagePrep, F1ShowsTheMarkingHelp) {
  const std::string& doc = HelpDocument(false);
  tk::TheMarkup().HelpText = doc;
  std::vector<std::string> shown;
  tk::TheMarkup().onShown = [&](const std::string& topic, tk::ZoneList&) {
    shown.push_back(topic);
  };
  Mark({keys::kF1, keys::kEsc});  // the second Esc closes the help
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "<MARKING>");
  EXPECT_TRUE(hosttest::ScriptEmpty());
}

TEST_F(PagePrep, F10EndsTheMarking) {
  // Scripted without Mark, whose Esc would remain in the queue: F10 by itself must end the marking
  // and also set the flag to quit.
  hosttest::ScriptKeys({keys::kF10});
  StartMarking();
  RunMarking(session);
  EXPECT_TRUE(tk::TheInput().QuitFlag);
}

struct KeyZone {
  int x, y;
  uint16_t key;
  std::string label;  // "~" around the highlighted key
};

struct KindCase {
  DeviceKind kind;
  bool english;
  std::vector<KeyZone> zones;  // added after the fields, before the four pass keys
};

// The text a label shows: the "~" markers are not drawn.
std::string Shown(const std::string& label) {
  std::string out;
  for (char c : label)
    if (c != '~') out += c;
  return out;
}

TEST_F(PagePrep, KeyLabelsOfEveryKindAndEscLeaves) {
  using keys::kEsc, keys::kF1, keys::kF2;
  const KindCase cases[] = {
      {DeviceKind::Vkr, true, {{74, 20, kF1, "<~F1~>"}, {73, 24, kEsc, "<~ESC~>"}}},
      {DeviceKind::Vkr, false, {{74, 20, kF1, "<~F1~>"}, {73, 24, kEsc, "<~ESC~>"}}},
      {DeviceKind::KdxLaden,
       true,
       {{45, 4, kF1, "help with ~F1~"}, {58, 4, kEsc, " ~ESC~ to leave marking"}}},
      {DeviceKind::KdxLaden,
       false,
       {{45, 4, kF1, "Hilfe mit ~F1~"}, {58, 4, kEsc, "~ESC~ beendet Markieren"}}},
      {DeviceKind::KdxFahren,
       true,
       {{43, 24, kF1, "help with ~F1~,"},
        {56, 24, kEsc, "  ~ESC~ to leave marking"},
        {1, 1, kF2, ""}}},
      {DeviceKind::KdxFahren,
       false,
       {{43, 24, kF1, "Hilfe mit ~F1~,"},
        {56, 24, kEsc, " ~ESC~ beendet Markieren"},
        {1, 1, kF2, ""}}},
      {DeviceKind::KdxFahralt,
       true,
       {{43, 24, kF1, "help with ~F1~,"},
        {56, 24, kEsc, "  ~ESC~ to leave marking"},
        {1, 1, kF2, ""}}},
      {DeviceKind::KdxFahralt,
       false,
       {{43, 24, kF1, "Hilfe mit ~F1~,"},
        {56, 24, kEsc, " ~ESC~ beendet Markieren"},
        {1, 1, kF2, ""}}},
      {DeviceKind::Ztr,
       true,
       {{52, 1, kF1, " help = ~F1~, "}, {64, 1, kEsc, " leave with ~ESC~  "}}},
      {DeviceKind::Ztr,
       false,
       {{52, 1, kF1, " Hilfe = ~F1~ "}, {64, 1, kEsc, " Verlassen = ~ESC~ "}}},
      {DeviceKind::Generic,
       true,
       {{52, 1, kF1, " help = ~F1~, "}, {64, 1, kEsc, " leave with ~ESC~  "}}},
      {DeviceKind::Generic,
       false,
       {{52, 1, kF1, " Hilfe = ~F1~ "}, {64, 1, kEsc, " Verlassen = ~ESC~ "}}},
      {DeviceKind::None, true, {}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "kind " << int(c.kind) << (c.english ? " English" : " German"));
    session.preparation = PagePreparation{};
    session.tags.deviceKind = c.kind;
    session.settings.english = c.english;
    Scr().ClrScr();
    // F2 and a must not end the marking, Esc must. The z is never reached by it and serves as a
    // marker for the check below.
    hosttest::ScriptKeys({keys::kF2, 'a', keys::kEsc, 'z'});
    StartMarking();
    RunMarking(session);
    EXPECT_EQ(tk::NextKey(), 'z');  // Esc ended it
    // Clears the input state before the next kind is run.
    tk::ResetInput();
    // For None only the end by Esc is checked.
    if (c.zones.empty()) continue;
    std::vector<KeyZone> expected = c.zones;
    // The marking takes these keys through zones at 1,1 with empty labels, so nothing is drawn for
    // them.
    for (uint16_t key : {'x', 'o', '1', '0'}) expected.push_back({1, 1, key, ""});
    const std::vector<tk::HotZone>& zones = session.preparation.zones.zones;
    ASSERT_GE(zones.size(), expected.size());
    // The field zones come first and differ in number between the kinds, so the comparison is
    // lined up with the end of the list.
    const std::size_t first = zones.size() - expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const KeyZone& e = expected[i];
      const tk::HotZone& z = zones[first + i];
      EXPECT_EQ((std::tuple{z.X, z.Y, z.Key, z.Label}), (std::tuple{e.x, e.y, e.key, e.label}))
          << i;
      const std::string shown = Shown(e.label);
      // An empty label has nothing to compare, and size() - 1 would wrap around for it.
      if (!shown.empty()) {
        EXPECT_EQ(RowText(e.y, e.x, e.x + shown.size() - 1), shown) << e.label;
      }
    }
  }
}

struct HintCase {
  DeviceKind kind;
  bool english;
  std::string hint;
};

TEST_F(PagePrep, HintStandsOverTheTitle) {
  // Both texts are filled up with blanks to 76 characters, columns 2 to 77, so that nothing of the
  // title beneath shows through.
  const HintCase cases[] = {
      {DeviceKind::Vkr, true,
       " Mark fields with RETURN-key, skip other fields with the tabulator." + std::string(9, ' ')},
      {DeviceKind::Vkr, false,
       " Um Felder zu markieren RETURN dr\x81"
       "cken, andere mit Tabulator \x81"
       "berspringen.  "},
  };
  for (const HintCase& c : cases) {
    session.tags.deviceKind = c.kind;
    session.settings.english = c.english;
    Mark({});
    EXPECT_EQ(RowText(2, 2, 1 + c.hint.size()), c.hint) << c.english;
  }
  // No hint for ZTR: the title stays as drawn. The last case above left the language on German,
  // which the golden screen needs.
  session.tags.deviceKind = DeviceKind::Ztr;
  Mark({});
  EXPECT_EQ(Trimmed(2), GoldenRow("charger_vkr_german", 2));
}

TEST_F(PagePrep, MarkingRunsOncePerProfile) {
  session.settings.bannerOn = true;
  hosttest::ScriptKeys({keys::kEnter, keys::kEsc});
  PreparePage(session);
  EXPECT_TRUE(MarkingDone(session.preparation, 1));
  EXPECT_FALSE(MarkingDone(session.preparation, 2));
  EXPECT_EQ(EntrySlots(session), (std::vector<int>{kErrbits}));
  EXPECT_EQ(ReadFile("LASTTAG.TAG"), "ERRBITS\r\n");
  EXPECT_EQ(session.tags.lockedProfile, 1);

  // The same keys again: if the marking ran a second time, Enter would remove the mark on ERRBITS.
  hosttest::ScriptKeys({keys::kEnter, keys::kEsc});
  PreparePage(session);
  EXPECT_FALSE(hosttest::ScriptEmpty());  // no second marking
  EXPECT_EQ(EntrySlots(session), (std::vector<int>{kErrbits}));

  session.tags.activeProfile = 2;
  // The keys the skipped marking left behind would otherwise come before the new ones, and some
  // would remain at the end.
  hosttest::ClearScript();
  hosttest::ScriptKeys({keys::kEnter, keys::kEsc});
  PreparePage(session);
  EXPECT_TRUE(hosttest::ScriptEmpty());
  EXPECT_TRUE(MarkingDone(session.preparation, 2));
  EXPECT_EQ(session.tags.lockedProfile, 2);
  EXPECT_EQ(Slot(session.tags, 2, kErrbits).marked, 1);  // the marks belong to each profile's table
  EXPECT_EQ(Slot(session.tags, 1, kErrbits).marked, 1);
}

// With a tag file the profile is not recorded as marked, so a second call reads the file again and
// picks up its new contents.
TEST_F(PagePrep, TagFileIsReadAtEveryPreparation) {
  session.settings.bannerOn = true;
  WriteFile("T.TAG", "U_BATT\r\n");
  session.settings.tagFileName = "T.TAG";
  // PreparePage must not bring the cursor back when it was hidden before.
  tk::HideCursor(true);
  PreparePage(session);
  EXPECT_FALSE(tk::CursorVisible());
  EXPECT_FALSE(MarkingDone(session.preparation, 1));
  EXPECT_EQ(EntrySlots(session), (std::vector<int>{kUBatt}));
  EXPECT_EQ(ReadFile("LASTTAG.TAG"), "U_BATT\r\n");

  WriteFile("T.TAG", "T_END:BAR\r\n");
  PreparePage(session);
  EXPECT_EQ(EntrySlots(session), (std::vector<int>{kTEnd}));
  EXPECT_TRUE(BannerEntryAt(session.banner, 1).barFlag);
  // Reading the new file replaces the banner entries but keeps earlier marks, so U_BATT stays
  // marked without an entry.
  EXPECT_EQ(MarkedSlots(session), (std::vector<int>{kUBatt, kTEnd}));
  // T_END is written first as the banner entry, although U_BATT has the lower slot, and the BAR
  // option is not written out.
  EXPECT_EQ(ReadFile("LASTTAG.TAG"), "T_END\r\nU_BATT\r\n");
  EXPECT_EQ(session.tags.lockedProfile, 1);
}

TEST_F(PagePrep, LastTagFileAsTagFile) {
  const std::string text = "T_END:BAR 0 100\r\n";
  WriteFile("LASTTAG.TAG", text);
  session.settings.tagFileName = "LASTTAG.TAG";
  session.settings.bannerOn = true;
  PreparePage(session);
  EXPECT_EQ(EntrySlots(session), (std::vector<int>{kTEnd}));
  // Rewriting the file would lose "BAR 0 100", as the second half of this test shows with the log
  // switched on.
  EXPECT_EQ(ReadFile("LASTTAG.TAG"), text);  // banner only: kept as it is

  session.settings.logOn = true;
  session.settings.logSeconds = 5;  // shown, not asked
  PreparePage(session);
  EXPECT_EQ(ReadFile("LASTTAG.TAG"), "T_END\r\n");  // the log rewrites it
}

TEST_F(PagePrep, EscInTheIntervalQuestionEndsTheLog) {
  // No interval is set, so PreparePage asks for one. Esc there switches the log off, and with the
  // banner off as well the marking is left out and no file is written.
  session.settings.logOn = true;
  hosttest::ScriptKeys({keys::kEsc, 'x'});
  PreparePage(session);
  EXPECT_FALSE(session.settings.logOn);
  EXPECT_FALSE(MarkingDone(session.preparation, 1));
  EXPECT_FALSE(Exists("LASTTAG.TAG"));
  EXPECT_EQ(session.tags.lockedProfile, 1);
}

TEST_F(PagePrep, HooksReachTheMarkingAndTheBanner) {
  LoopHooks hooks;
  InstallBannerHooks(hooks);
  session.settings.bannerOn = true;
  // The format given after the colon is 13 characters long, which is what makes the banner wide.
  WriteFile("T.TAG", "U_BATT:#####.#######\r\nT_END\r\n");
  session.settings.tagFileName = "T.TAG";
  // Goes through the hooks, not the functions behind them, so the test also proves that
  // InstallBannerHooks has set each one used here.
  hooks.preparePage(session);
  EXPECT_EQ(hooks.bannerCount(session), 2);
  EXPECT_TRUE(hooks.bannerWide(session));
  ActiveSlot(session.tags, kTEnd).value = 42;
  hooks.drawBannerPage(session, 1, 1);
  EXPECT_EQ(RowText(3, 2, 8), "T_END :");
  // Drawing stores the value it has shown in the entry.
  EXPECT_EQ(BannerEntryAt(session.banner, 2).lastDrawnValue, 42);
}

}  // namespace
}  // namespace mon
