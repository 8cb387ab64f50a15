// Whole screens against golden files written once and checked by eye: the status help
// pages, the charger pages, the waiting screen and the topics of the help documents (the
// installer dialog's are in tests/install). The expected picture never comes from the
// program's own tables.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "monitor/app/monitor_session.h"
#include "monitor/app/startup.h"
#include "monitor/core/help_context.h"
#include "monitor/core/settings.h"
#include "monitor/core/tag_table.h"
#include "monitor/screens/charger_page.h"
#include "monitor/screens/help_document.h"
#include "monitor/screens/status_help.h"
#include "monitor/serial/async.h"
#include "platform/exit_hooks.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "tests/screens/page_test_support.h"
#include "tests/serial/pty_pair.h"
#include "tests/support/golden_screen.h"
#include "tests/support/scripted_input.h"
#include "toolkit/engine_help.h"
#include "toolkit/file_dialog_help.h"
#include "toolkit/hot_zones.h"
#include "toolkit/markup_dialog.h"
#include "toolkit/window_manager.h"

namespace {

// ---- the file format and the comparison itself -----------------------------------------

host::Screen Sample() {
  // The sample holds what a picture could easily lose: frame characters, umlauts, control codes,
  // the blank-looking FF, a NUL cell and attributes that differ between the first and the last
  // row.
  host::Screen s;
  s.Reset();
  const std::string text = "\xDA\xC4\xBF \x84\x94\x81 \x01\x7F\xFF";
  // Put counts columns and rows from 1, so the byte at index 0 goes to column 1 and the eleven
  // bytes fill columns 1 to 11 of row 1.
  for (size_t i = 0; i < text.size(); ++i)
    s.Put(static_cast<int>(i) + 1, 1, {static_cast<uint8_t>(text[i]), 0x1E});
  // The NUL stands in the last cell of the screen, where trimmed row ends or a count that is one
  // short would drop it.
  s.Put(80, 25, {0, 0xA0});
  s.Put(1, 25, {'x', 0x8F});
  return s;
}

// The cells are compared directly as well as through Differences, so a mistake in the comparing
// function cannot hide one in the picture format.
TEST(GoldenFormat, PictureReadsBackCellForCell) {
  const host::Screen s = Sample();
  host::Screen back;
  std::string error;
  ASSERT_TRUE(golden::ParsePicture(golden::Picture(s, "sample"), back, error)) << error;
  EXPECT_EQ(back.cells, s.cells);
  EXPECT_EQ(golden::Differences(s, back), "");
}

struct ChangeCase {
  const char* name;
  int col, row;
  host::Cell cell;
  const char* shown;  // a piece the differences must show
};

class GoldenChanges : public testing::TestWithParam<ChangeCase> {};

// The change is made to a copy of the sample, so exactly one cell can differ, and the report must
// name its row, point at its column and show the piece given by the case.
TEST_P(GoldenChanges, OneChangedCellIsShownWithItsRowAndColumn) {
  const ChangeCase& c = GetParam();
  const host::Screen expected = Sample();
  host::Screen actual = expected;
  actual.Put(c.col, c.row, c.cell);
  const std::string diff = golden::Differences(expected, actual);
  EXPECT_NE(diff.find("row " + std::to_string(c.row) + ":\n"), std::string::npos) << diff;
  // The caret stands behind 11 + column blanks: for column 5 that is 16 blanks, which puts it at
  // the 17th place of its line.
  EXPECT_NE(diff.find(std::string(11 + c.col, ' ') + "^\n"), std::string::npos) << diff;
  EXPECT_NE(diff.find(c.shown), std::string::npos) << diff;
  EXPECT_EQ(diff.find("row 2:"), std::string::npos) << diff;  // equal rows stay out
}

// The attribute case leaves the character C4 alone and turns only 1E into 9E, so the text lines
// are equal and only the attribute line can show it. The character case puts 8E over the 84 in
// column 5, shown as the UTF-8 bytes C3 84. The last case keeps the NUL and changes its attribute.
INSTANTIATE_TEST_SUITE_P(
    Golden, GoldenChanges,
    testing::Values(ChangeCase{"character",
                               5,
                               1,
                               {0x8E, 0x1E},
                               "|\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \xC3\x84"},
                    ChangeCase{"attribute_only", 2, 1, {0xC4, 0x9E}, "actual attributes   1E 9E"},
                    ChangeCase{"nul_against_blank", 40, 12, {0, 0x07}, "\xE2\x90\x80"},
                    ChangeCase{"last_cell", 80, 25, {0, 0x20}, "expected attributes"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first occurrence of find in a good picture is replaced to break it; error is a piece the
// parser's message must contain.
struct BrokenCase {
  const char* name;
  const char* find;
  const char* replace;
  const char* error;
};

class GoldenBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(GoldenBroken, AnIncompleteFileIsNoPicture) {
  const BrokenCase& c = GetParam();
  std::string text = golden::Picture(Sample(), "sample");
  const size_t at = text.find(c.find);
  // Without this stop a piece that is not in the picture would make replace throw, and the case
  // would no longer test the parser.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string(c.find).size(), c.replace);
  host::Screen back;
  std::string error;
  EXPECT_FALSE(golden::ParsePicture(text, back, error));
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

// Taking the blank before the smiley leaves text row 1 one character short. An empty replacement
// removes a heading line altogether. The letter z is one the picture's attribute key does not
// have, and the message must lead to the row where it stands.
INSTANTIATE_TEST_SUITE_P(
    Golden, GoldenBroken,
    testing::Values(BrokenCase{"short_row", " \xE2\x98\xBA", "\xE2\x98\xBA", "text row 1"},
                    BrokenCase{"no_attributes", "attributes\n", "", "no \"attributes\""},
                    BrokenCase{"unknown_letter", "|c", "|z", "attribute row 25"},
                    BrokenCase{"no_text_line", "text\n", "", "no \"text\""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the program's screens --------------------------------------------------------------

// A fresh toolkit and monitor state on a blank grey-on-black headless screen.
class GoldenScreens : public pagetest::PageTest {
 protected:
  // The screen of the first dialog the engine lays out, with its zones drawn as the wait
  // for a key draws them (the selection on the first enabled zone); ESC then closes the chain.
  host::Screen FirstDialog(const std::function<void()>& show) {
    std::optional<host::Screen> shown;
    tk::TheMarkup().onShown = [&](const std::string&, tk::ZoneList& zones) {
      // Only the first dialog is kept. A later one in the chain still gets its ESC below, so the
      // chain comes to its end without a person at the keys.
      if (!shown) {
        // Drawing the zones is only for the picture. The screen is put back afterwards, so the
        // engine goes on with the cells it had laid out.
        const host::Screen before = Scr();
        // The selection is moved on a copy, and the engine's own list keeps its Selected.
        tk::ZoneList drawn = zones;
        // Selected counts from 1 and the vector from 0: with Selected 1 and a disabled first zone,
        // zones[0] is looked at and Selected becomes 2. If no zone is enabled it stops at Count()
        // + 1, before the vector would be read past its end.
        while (drawn.Selected <= drawn.Count() && !drawn.zones[drawn.Selected - 1].Enabled)
          ++drawn.Selected;
        tk::DrawZones(drawn);
        shown = Scr();
        Scr() = before;
      }
      // The key is pushed before the dialog waits for one, so the wait finds it there and returns.
      tk::PushKey(keys::kEsc);
    };
    show();
    // An ASSERT cannot be used in a function that returns a value. The fallback to the present
    // screen lets the caller go on after the failure is noted.
    EXPECT_TRUE(shown.has_value());
    return shown.value_or(Scr());
  }
};

struct StatusCase {
  const char* name;
  const char* context;
  bool english;
};

// PageTest already is a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class StatusHelpScreens : public GoldenScreens, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusHelpScreens, MatchTheGoldenScreen) {
  const StatusCase& c = GetParam();
  // The language and the help context must stand before ShowStatusHelp, which builds its page from
  // the session.
  session.settings.english = c.english;
  std::optional<host::Screen> shown;
  // The screen is copied while the page is up, because the call returns only after the keys have
  // ended it.
  session.statusHelp.onShown = [&] { shown = Scr(); };
  tk::TheMarkup().onShown = [](const std::string&, tk::ZoneList&) { tk::PushKey(keys::kEsc); };
  mon::SetHelpContext(session.help, c.context);
  hosttest::ScriptKeys({keys::kEsc});
  mon::ShowStatusHelp(session);
  // An ASSERT and not an EXPECT, since the next line takes the value out of the optional.
  ASSERT_TRUE(shown.has_value());
  golden::ExpectScreen(c.name, *shown, std::string("status help for ") + c.context);
}

INSTANTIATE_TEST_SUITE_P(
    Golden, StatusHelpScreens,
    testing::Values(StatusCase{"status_help_vkr_english", "|VKR|ERR:5|", true},
                    StatusCase{"status_help_vkr_german", "|VKR|ERR:33825|", false},
                    StatusCase{"status_help_morv_english", "|VKR|ERR:40960|MORV|", true},
                    StatusCase{"status_help_morv_german", "|VKR|ERR:1539|MORV|", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct PageCase {
  const char* name;
  int profile;
  bool english;
  int comPort;
};

class ChargerPageScreens : public GoldenScreens, public testing::WithParamInterface<PageCase> {};

// Drawing the frame waits for no key, so the live screen can be compared directly, without a hook
// or scripted keys.
TEST_P(ChargerPageScreens, MatchTheGoldenScreen) {
  const PageCase& c = GetParam();
  session.settings.english = c.english;
  session.settings.comPort = static_cast<int16_t>(c.comPort);
  session.tags.activeProfile = static_cast<int16_t>(c.profile);
  mon::DrawChargerFrame(session, mon::kVersionText);
  golden::ExpectScreen(c.name, Scr(),
                       std::string("charger frame, profile ") + std::to_string(c.profile));
}

INSTANTIATE_TEST_SUITE_P(Golden, ChargerPageScreens,
                         testing::Values(PageCase{"charger_vkr_english", 1, true, 1},
                                         PageCase{"charger_vkr_german", 1, false, 1},
                                         PageCase{"charger_morv_english", 2, true, 2},
                                         PageCase{"charger_morv_german", 2, false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

class WaitingScreens : public GoldenScreens, public testing::WithParamInterface<const char*> {};

// The start-up up to the opened port, with a pty as COM1 and the terminal kept headless.
TEST_P(WaitingScreens, MatchTheGoldenScreen) {
  // The word names the golden file and the test, and also chooses the argument: E for english, D
  // for the other.
  const std::string language = GetParam();
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  // The variable has to be set before StartMonitor, which finds the device for COM1 through it.
  setenv("COM1", pty.path.c_str(), 1);
  // Forced, so that a run started from a real terminal draws on the same headless screen as one
  // without.
  host::TerminalStart(host::TerminalOptions{.forceHeadless = true});
  const char* argv[] = {"monitor", language == "english" ? "E" : "D"};
  int exitCode = -1;
  mon::MonitorSession monitor;
  const bool started = mon::StartMonitor(monitor, 2, argv, exitCode);
  // The copy is taken before the port is closed, and the comparison below works on it alone.
  const host::Screen shown = Scr();
  mon::Async_Close(monitor.driver);
  // The port and the variable are cleared before the first ASSERT after the start. A failing
  // ASSERT leaves the function at once, and COM1 would stay set for the next tests of this
  // process.
  unsetenv("COM1");
  ASSERT_TRUE(started) << "exit code " << exitCode;
  golden::ExpectScreen("waiting_" + language, shown, "waiting for the first report, " + language);
}

INSTANTIATE_TEST_SUITE_P(Golden, WaitingScreens, testing::Values("english", "german"),
                         [](const auto& info) { return std::string(info.param); });

// Tells where the help text of a topic comes from and which call shows it.
enum class Document { Monitor, Engine, FileDialog };

struct TopicCase {
  std::string name;
  Document document;
  bool english;
  const char* topic;  // for ShowHelp; the engine's own topics go to RunDialog
};

class HelpTopicScreens : public GoldenScreens, public testing::WithParamInterface<TopicCase> {};

TEST_P(HelpTopicScreens, MatchTheGoldenScreen) {
  const TopicCase& c = GetParam();
  tk::TheMarkup().EnglishTexts = c.english;
  // Stays empty for the engine's topics, so that HelpText holds no document of the program while
  // they are shown.
  std::string doc;
  if (c.document == Document::Monitor) doc = mon::HelpDocument(c.english);
  if (c.document == Document::FileDialog) doc = tk::FileDialogHelp(c.english);
  tk::TheMarkup().HelpText = doc;
  const host::Screen shown = FirstDialog([&] {
    if (c.document == Document::Engine) {
      // RunDialog hands back a key here; the picture does not depend on it, so it is not looked
      // at.
      uint16_t key = 0;
      tk::RunDialog(c.topic, key);
    } else {
      tk::ShowHelp(c.topic);
    }
  });
  golden::ExpectScreen(c.name, shown, std::string("help topic \"") + c.topic + "\"");
}

// Builds the cases from three short lists: 8 + 2 + 5 topics, each in two languages, make 30.
std::vector<TopicCase> AllTopics() {
  struct Named {
    // The suffix goes into the test name, where gtest takes only letters, digits and underscores,
    // so a topic such as |PARAMS|KDX| needs a name apart from itself.
    const char* suffix;
    const char* topic;
  };
  const Named monitor[] = {
      {"1_start", ""},  {"2_params", "PARAMS"},   {"3_params_kdx", "|PARAMS|KDX|"},
      {"4_vip", "VIP"}, {"5_marking", "MARKING"}, {"6_kdx_fahren", "KDX_FAHREN"},
      {"7_ztr", "ZTR"}, {"8_ztrtyp", "ZTRTYP"}};
  const Named engine[] = {{"default", "*"}, {"dialog", "<*Dialog>"}};
  const Named fileDialog[] = {{"default", ""},
                              {"mask", "MASK"},
                              {"drive", "DRIVE"},
                              {"notexist", "NOTEXIST"},
                              {"overwrite", "OVERWRITE"}};
  std::vector<TopicCase> cases;
  // Puts a name together from prefix, language and suffix: help_monitor_, english_ and 2_params
  // give help_monitor_english_2_params, which is also the name of the golden screen.
  auto add = [&](const std::string& prefix, Document doc, const Named& n) {
    for (bool english : {true, false})
      cases.push_back(
          {prefix + (english ? "english_" : "german_") + n.suffix, doc, english, n.topic});
  };
  for (const Named& n : monitor) add("help_monitor_", Document::Monitor, n);
  for (const Named& n : engine) add("help_engine_", Document::Engine, n);
  for (const Named& n : fileDialog) add("help_file_dialog_", Document::FileDialog, n);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Golden, HelpTopicScreens, testing::ValuesIn(AllTopics()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
