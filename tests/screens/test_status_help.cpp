/*
 * Tests the status help from the context text to the screen: how keywords are stored and found,
 * which topic or status window they lead to, and what that window shows. The StatusHelpTest
 * fixture installs hooks that record shown windows and topics; its Show method sets a context,
 * queues keys and runs ShowStatusHelp, and the tests then examine the recordings. Window rows are
 * compared with golden screens. The last part checks the text tables themselves against wording
 * kept here in UTF-8 and converted to code page 437.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "monitor/core/help_context.h"
#include "monitor/screens/status_help.h"
#include "monitor/screens/status_tables.h"
#include "page_test_support.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "tests/support/golden_screen.h"
#include "tests/support/scripted_input.h"

namespace mon {
namespace {

// The explicit length 1 keeps the leading NUL; built from the bare literal, the string would end
// before it. The topic names after each \x14 are the ones the routing cases expect, down to the
// one that is a whole context, <|PARAMS|VKR|>.
const std::string kHelpDoc = std::string("\0", 1) + "<:H:3>\rStart.\r" +
                             "\x14<PARAMS>\r\n<:H:3>\rParameters.\r" +
                             "\x14<VIP>\r\n<:H:3>\rVip.\r" + "\x14<ZTRTYP>\r\n<:H:3>\rTypes.\r" +
                             "\x14<|PARAMS|VKR|>\r\n<:H:3>\rCharger parameters.\r\x1A";

// What the status window showed, rows 1..25, trailing blanks removed.
struct Picture {
  // Index 0 is screen row 1, so row r is found at rows[r - 1]; the same holds for starAttrs.
  std::vector<std::string> rows;
  std::vector<uint8_t> starAttrs;  // attribute at the star column of each row
  uint8_t textAttr = 0;
};

// Fixture that runs the status help without a user. Two hooks do the recording: one notes the
// topic of each help dialog and closes it, the other copies the status window while it is up. Both
// write to the members below, so a test reads them after Show has returned.
class StatusHelpTest : public pagetest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    session.statusHelp = StatusHelpState{};
    tk::TheMarkup().HelpText = kHelpDoc;
    // Every help dialog is recorded and closed at once.
    tk::TheMarkup().onShown = [this](const std::string& topic, tk::ZoneList&) {
      topics_.push_back(topic);
      // Esc goes into the toolkit's own queue, not the script, so closing a dialog uses up none of
      // the keys a test has scripted for the status window.
      tk::PushKey(keys::kEsc);
    };
    // The picture has to be taken here: the caller's screen is back by the time ShowStatusHelp
    // returns.
    session.statusHelp.onShown = [this] {
      ++windowShown_;
      // Starts afresh for each showing; otherwise push_back would append a second window's rows
      // after the first 25.
      picture_ = {};
      for (int row = 1; row <= host::kScreenRows; ++row) {
        picture_.rows.push_back(Trimmed(row));
        picture_.starAttrs.push_back(AttrAt(kStarColumn, row));
      }
      picture_.textAttr = AttrAt(1, 3);
    };
  }
  void TearDown() override {
    // Drops the hook that captured this fixture before the fixture is destroyed.
    session.statusHelp = StatusHelpState{};
    PageTest::TearDown();
  }

  // The keys are queued before ShowStatusHelp because the call returns only after the whole
  // dialogue is over. By default one Esc closes the window and no topic follows; pass an empty
  // list when no key is to be waiting.
  void Show(const std::string& context, std::vector<uint16_t> keys = {keys::kEsc}) {
    SetHelpContext(session.help, context);
    for (uint16_t k : keys) hosttest::ScriptKeys({k});
    ShowStatusHelp(session);
  }

  std::vector<std::string> topics_;
  int windowShown_ = 0;
  Picture picture_;
};

// Row `row` of the golden status window of a variant and language (status_help_vkr_english
// ...), trimmed; on a bit row the star column shows `star`. The golden files pin the
// texts; the cases here pin which bits get the star.
std::string GoldenRow(StatusVariant variant, bool english, int row,
                      std::optional<bool> star = std::nullopt) {
  // Builds names such as status_help_morv_german, one golden screen for each pair of variant and
  // language.
  const std::string name = std::string("status_help_") +
                           (variant == StatusVariant::Charger ? "vkr_" : "morv_") +
                           (english ? "english" : "german");
  host::Screen golden;
  std::string error;
  if (!golden::LoadScreen(name, golden, error)) {
    // ASSERT macros need a void function, so a missing golden file is recorded as a failure and an
    // empty row is returned; the caller goes on and its comparison normally fails too.
    ADD_FAILURE() << error;
    return {};
  }
  // No value and false differ: without a value the golden cell stays as stored, while false writes
  // a blank over it. Only the character changes, and only in this local copy.
  if (star) {
    host::Cell cell = golden.Get(kStarColumn, row);
    cell.ch = *star ? '*' : ' ';
    golden.Put(kStarColumn, row, cell);
  }
  return golden::TrimmedRow(golden, row);
}

struct BitCase {
  // Also becomes the end of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char* name;
  const char* context;
  bool english;
  // Bit n stands for table line n: 0x0005 expects stars on bits 0 and 2 and blanks on the other
  // fourteen.
  unsigned starred;  // bits that carry the star
};

class StatusBits : public StatusHelpTest, public ::testing::WithParamInterface<BitCase> {};

// Layout of the charger window: row 1 blank, heading on rows 2 to 5, bits 0 to 15 on rows 6 to 21,
// the rest blank. As rows[] counts from 0, bit b is at index 5 + b.
TEST_P(StatusBits, ChargerTableWithSetBitsStarred) {
  const BitCase& c = GetParam();
  session.settings.english = c.english;
  Show(c.context);
  // Must be fatal: if the window was not shown, rows is empty and the indexing below would run
  // past its end.
  ASSERT_EQ(windowShown_, 1);
  EXPECT_EQ(picture_.rows[0], "");
  for (int row = 2; row <= 5; ++row)
    EXPECT_EQ(picture_.rows[row - 1], GoldenRow(StatusVariant::Charger, c.english, row))
        << "row " << row;
  // Clear bits are checked as well as set ones, so a star too many fails just like a missing one.
  // 0xA0 is 0x20 with the blink bit 0x80 added.
  for (int bit = 0; bit < kStatusBits; ++bit) {
    const bool set = (c.starred >> bit) & 1u;
    EXPECT_EQ(picture_.rows[5 + bit], GoldenRow(StatusVariant::Charger, c.english, 6 + bit, set))
        << "bit " << bit;
    // The star blinks in the window's colour (black on green).
    EXPECT_EQ(picture_.starAttrs[5 + bit], set ? 0xA0 : 0x20) << "bit " << bit;
  }
  for (int row = 22; row <= 25; ++row) EXPECT_EQ(picture_.rows[row - 1], "") << "row " << row;
  EXPECT_EQ(picture_.textAttr, 0x20);
}

// The value is cut to 16 bits: 70000 - 65536 = 4464, which stars bits 4, 5, 6, 8 and 12, and -2
// becomes 0xFFFE, which stars all but bit 0. Text that isn't wholly a number counts as 0, so 12x
// does not become 12. A last keyword without its closing bar still gives its value. MORV after
// KDX|LADEN leaves the charger table in place.
INSTANTIATE_TEST_SUITE_P(
    Help, StatusBits,
    ::testing::Values(BitCase{"bits_0_and_2", "|VKR|ERR:5|", true, 0x0005},
                      BitCase{"german", "|VKR|ERR:5|", false, 0x0005},
                      BitCase{"combined_controller", "|KDX|LADEN|ERR:1|", true, 0x0001},
                      BitCase{"combined_ignores_morv", "|KDX|LADEN|ERR:2|MORV|", true, 0x0002},
                      BitCase{"all_bits", "|VKR|ERR:65535|", true, 0xFFFF},
                      BitCase{"low_16_bits_kept", "|VKR|ERR:70000|", true, 70000 & 0xFFFF},
                      BitCase{"negative_as_16_bits", "|VKR|ERR:-2|", true, 0xFFFE},
                      BitCase{"not_a_number", "|VKR|ERR:12x|", true, 0},
                      BitCase{"no_value", "|VKR|ERR|", false, 0},
                      BitCase{"open_end", "|VKR|ERR:12", true, 12}),
    [](const auto& info) { return std::string(info.param.name); });

struct BatteryCase {
  const char* name;
  bool english;
};

class BatteryStatus : public StatusHelpTest, public ::testing::WithParamInterface<BatteryCase> {};

// Unscrolled, the bit lines would end at row 21 and leave four rows. The counter heading and its
// six lines take seven, hence the scroll by three, which moves bit 0 from row 6 to row 3.
TEST_P(BatteryStatus, CountersScrollTheTableUpByThree) {
  const bool english = GetParam().english;
  session.settings.english = english;
  Show("|VKR|ERR:40960|MORV|");
  ASSERT_EQ(windowShown_, 1);
  EXPECT_EQ(picture_.rows[0], "");
  for (int row = 2; row <= host::kScreenRows; ++row) {
    const int bit = row - 3;  // bits 0..15 on rows 3..18, after the scroll by three
    const bool bitRow = bit >= 0 && bit < kStatusBits;
    // 40960 = 32768 + 8192, so exactly bits 15 and 13 are set.
    const bool set = bit == 13 || bit == 15;
    // Rows outside the bit table pass no star value and are compared with the golden row as it
    // stands. The explicit optional<bool> gives both branches of the conditional a common type.
    EXPECT_EQ(picture_.rows[row - 1], GoldenRow(StatusVariant::BatterySystem, english, row,
                                                bitRow ? std::optional<bool>(set) : std::nullopt))
        << "row " << row;
    if (bitRow) {
      EXPECT_EQ(picture_.starAttrs[row - 1], set ? 0xA0 : 0x20) << "bit " << bit;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Help, BatteryStatus,
                         ::testing::Values(BatteryCase{"english", true},
                                           BatteryCase{"german", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusHelpTest, MonochromeWindowIsGreyOnBlack) {
  session.settings.monoDisplay = true;
  Show("|VKR|ERR:1|");
  EXPECT_EQ(picture_.textAttr, 0x07);
  // Index 5 is row 6, the line of bit 0, which ERR:1 sets; 0x87 is the window's 0x07 with the
  // blink bit.
  EXPECT_EQ(picture_.starAttrs[5], 0x87);
}

struct RouteCase {
  const char* name;
  const char* context;
  // Copied to the session's setting; when it is on, the <VIP> topic wins over the type selection
  // and the whole context.
  bool vipHelp;
  // Keys for the status window only. Cases that go straight to a help topic leave this empty, as
  // the fixture closes the dialogs itself.
  std::vector<uint16_t> keys;
  int windows;  // times the status window was shown
  std::vector<std::string> topics;
};

class StatusRouting : public StatusHelpTest, public ::testing::WithParamInterface<RouteCase> {};

// Besides the windows and topics, this checks that the keys were used up exactly. A key left in
// the script would mean that an expected wait did not happen; one left in the toolkit's queue
// would mean that a dialog did not take its Esc.
TEST_P(StatusRouting, TopicFollowsTheContext) {
  const RouteCase& c = GetParam();
  session.settings.vipHelp = c.vipHelp;
  Show(c.context, c.keys);
  EXPECT_EQ(windowShown_, c.windows);
  EXPECT_EQ(topics_, c.topics);
  EXPECT_TRUE(hosttest::ScriptEmpty());
  EXPECT_TRUE(tk::TheInput().KeyQueue.empty());
}

// A context with ERR shows the status window first. Esc there ends the help, and the other keys
// tried, F10 among them, go on to <PARAMS>. Without ERR no window opens, and the topic is chosen
// in this order: <VIP> if the setting is on, <ZTRTYP> if that word occurs, else the whole context
// in angle brackets.
INSTANTIATE_TEST_SUITE_P(
    Help, StatusRouting,
    ::testing::Values(
        RouteCase{"status_then_params", "|VKR|ERR:5|", false, {keys::kEnter}, 1, {"<PARAMS>"}},
        RouteCase{"status_esc_ends", "|VKR|ERR:5|", false, {keys::kEsc}, 1, {}},
        RouteCase{"status_f10_still_params", "|VKR|ERR:5|", false, {keys::kF10}, 1, {"<PARAMS>"}},
        RouteCase{"bare_status_then_params", "|ERR:7|", false, {'x'}, 1, {"<PARAMS>"}},
        RouteCase{"bare_status_esc", "|ERR:7|", false, {keys::kEsc}, 1, {}},
        RouteCase{"vip", "|PARAMS|VKR|", true, {}, 0, {"<VIP>"}},
        RouteCase{"whole_context", "|PARAMS|VKR|", false, {}, 0, {"<|PARAMS|VKR|>"}},
        RouteCase{"type_selection", "|ZTRTYP|", false, {}, 0, {"<ZTRTYP>"}},
        RouteCase{"vip_before_type_selection", "|PARAMS|ZTRTYP|", true, {}, 0, {"<VIP>"}},
        RouteCase{"type_selection_without_vip", "|PARAMS|ZTRTYP|", false, {}, 0, {"<ZTRTYP>"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ERR with neither VKR nor KDX|LADEN beside it selects no table. The window still opens in its
// normal colour, but even the three set bits of 7 leave no star or text.
TEST_F(StatusHelpTest, BareStatusWordOpensAnEmptyWindow) {
  Show("|ERR:7|");
  ASSERT_EQ(windowShown_, 1);
  for (int row = 1; row <= host::kScreenRows; ++row)
    EXPECT_EQ(picture_.rows[row - 1], "") << "row " << row;
  EXPECT_EQ(picture_.textAttr, 0x20);
}

// Uses the battery context because that window also scrolls, so the restore is tested after the
// screen has been moved as well as overwritten.
TEST_F(StatusHelpTest, CallerScreenAndWindowComeBack) {
  tk::DefineWindow(1, {.X1 = 1,
                       .Y1 = 1,
                       .X2 = 80,
                       .Y2 = 25,
                       .Colour = 0x1F,
                       .Frame = tk::kSingleFrame,
                       .FrameAttr = 0x1F,
                       .TitleAttr = 0x1F,
                       .FooterAttr = 0x1F,
                       .Flags = tk::ClearOnOpen | tk::SaveUnder | tk::TextOverFrame});
  tk::OpenWindow(1);
  Scr().Write("page");
  // Taken after the page is written and before the help runs, so the comparison covers the
  // caller's frame and text.
  const auto before = Snap();
  Show("|VKR|ERR:40960|MORV|");
  EXPECT_TRUE(Snap() == before);
  EXPECT_EQ(tk::CurrentWindow(), 1);
  // The status window's descriptor must be gone, not merely hidden under the caller's window.
  EXPECT_EQ(tk::WindowDescriptor(kStatusWindow), nullptr);
  // The drawing colour has to return too; otherwise the page's next write would come out in the
  // help window's colour.
  EXPECT_EQ(Scr().Attr(), 0x1F);
}

TEST_F(StatusHelpTest, NoMemoryForTheWindowGoesOnWithoutWaiting) {
  // Room for the descriptor but not for the saved screen.
  tk::TheWindows().heapLimit = tk::TheWindows().heapUsed + tk::kWdrBytes;
  // This key is bait: if the help waited although its window failed to open, the key would be
  // consumed and the last check would fail.
  hosttest::ScriptKeys({'x'});
  Show("|VKR|ERR:5|", {});
  EXPECT_EQ(windowShown_, 0);
  EXPECT_EQ(tk::WindowDescriptor(kStatusWindow), nullptr);
  EXPECT_EQ(tk::CurrentWindow(), 0);
  EXPECT_FALSE(hosttest::ScriptEmpty());  // the key is left for the page
}

// No key is scripted, so only the termination request can end the wait. The empty topic list shows
// that it counts as Esc; another key would have led on to <PARAMS>.
TEST_F(StatusHelpTest, TerminationEndsTheKeyWaitLikeEsc) {
  host::RequestTermination();
  Show("|VKR|ERR:5|", {});
  EXPECT_EQ(windowShown_, 1);
  EXPECT_TRUE(topics_.empty());
}

// Presence and value are checked apart because an empty value is ambiguous: it is expected for an
// absent keyword, for one without a colon and for ERR: with nothing after it.
struct KeywordCase {
  const char* context;
  const char* name;
  bool present;
  const char* value;
};

class HelpKeywords : public pagetest::PageTest,
                     public ::testing::WithParamInterface<KeywordCase> {};

TEST_P(HelpKeywords, NameAndValue) {
  const KeywordCase& c = GetParam();
  SetHelpContext(session.help, c.context);
  EXPECT_EQ(HasHelpKeyword(session.help, c.name), c.present);
  EXPECT_EQ(HelpKeywordValue(session.help, c.name), c.value);
}

// A name matches only as a whole word between bars, or up to the colon of its value: VKRX, XVKR
// and ERRBITS:5 are not hits for VKR or ERR. A name may itself contain a bar, so KDX|LADEN is
// found only where both words stand next to each other.
INSTANTIATE_TEST_SUITE_P(Help, HelpKeywords,
                         ::testing::Values(KeywordCase{"|VKR|ERR:12", "ERR", true, "12"},
                                           KeywordCase{"|VKR|ERR:4660|MORV|", "ERR", true, "4660"},
                                           KeywordCase{"|VKR|ERR:4660|MORV|", "MORV", true, ""},
                                           KeywordCase{"|VKR|ERR:4660|MORV|", "VKR", true, ""},
                                           KeywordCase{"|KDX|LADEN|ERR:1|", "KDX|LADEN", true, ""},
                                           KeywordCase{"|KDX|FAHREN|", "KDX|LADEN", false, ""},
                                           KeywordCase{"|VKRX|", "VKR", false, ""},
                                           KeywordCase{"|XVKR|", "VKR", false, ""},
                                           KeywordCase{"|ERRBITS:5|", "ERR", false, ""},
                                           KeywordCase{"|ERR:|", "ERR", true, ""},
                                           KeywordCase{"", "ERR", false, ""}));

struct AddCase {
  const char* before;
  const char* word;
  const char* after;
};

class AddKeyword : public pagetest::PageTest, public ::testing::WithParamInterface<AddCase> {};

// The result starts and ends with a bar, whatever the text before looked like.
TEST_P(AddKeyword, ClosesTheWordAndOpensTheText) {
  SetHelpContext(session.help, GetParam().before);
  AddHelpKeyword(session.help, GetParam().word);
  EXPECT_EQ(session.help.text, GetParam().after);
}

// The new word is put directly after the old text, without a check that a bar separates them.
// PARAMS has no closing bar, so adding VKR gives the single word PARAMSVKR; text that ends in a
// bar keeps its words apart.
INSTANTIATE_TEST_SUITE_P(Help, AddKeyword,
                         ::testing::Values(AddCase{"", "MORV", "|MORV|"},
                                           AddCase{"|VKR|ERR:5|", "MORV", "|VKR|ERR:5|MORV|"},
                                           AddCase{"|KDX|LADEN|", "ERR:1", "|KDX|LADEN|ERR:1|"},
                                           AddCase{"PARAMS", "VKR", "|PARAMSVKR|"}));

TEST_F(StatusHelpTest, ContextStaysWithin255Characters) {
  // The first word gives 6 characters and each later one adds 5, so 50 words make 251 and the next
  // would make 256. Reaching the limit exactly therefore shows that the text is cut inside a word,
  // not that a word too long is refused. The start of the context survives.
  for (int i = 0; i < 60; ++i) AddHelpKeyword(session.help, "WORD");
  EXPECT_EQ(session.help.text.size(), kMaxHelpContext);
  EXPECT_EQ(session.help.text.substr(0, 6), "|WORD|");
}

// One line in both languages. The strings are UTF-8, so an umlaut takes two bytes here and one on
// the screen; compare or measure them only after Expected has converted them.
struct Texts {
  const char* english;
  const char* german;
};

// The status help's texts as the device documentation words them (UTF-8 here).
// clang-format off
const Texts kChargerBits[] = {
    {" BIT0  evaluation     1  :   malfunction, error",
     " BIT0  Wertigkeit     1  :   nicht bereit, Störung"},
    {" BIT1  evaluation     2  :   overvoltage mains",
     " BIT1  Wertigkeit     2  :   Netzüberspannung"},
    {" BIT2  evaluation     4  :   overvoltage battery       (U_OVER)",
     " BIT2  Wertigkeit     4  :   Batterie überspannung     (U_OVER)"},
    {" BIT3  evaluation     8  :   error temp.-sensor #1",
     " BIT3  Wertigkeit     8  :   Bruch Temp.-Sensor 1"},
    {" BIT4  evaluation    16  :   error temp.-sensor #2",
     " BIT4  Wertigkeit    16  :   Bruch Temp.-Sensor 2"},
    {" BIT5  evaluation    32  :   overtemperature battery",
     " BIT5  Wertigkeit    32  :   Batt.-Temp zu hoch"},
    {" BIT6  evaluation    64  :   maximum energy overflow",
     " BIT6  Wertigkeit    64  :   Energieüberschreitung"},
    {" BIT7  evaluation   128  :   maximum charge overflow",
     " BIT7  Wertigkeit   128  :   Ladungsüberschreitung"},
    {" BIT8  evaluation   256  :   maximum time overflow",
     " BIT8  Wertigkeit   256  :   Zeitüberschreitung"},
    {" BIT9  evaluation   512  :   -                        (CAN_TOUT)",
     " BIT9  Wertigkeit   512  :   -                        (CAN_TOUT)"},
    {" BIT10 evaluation  1024  :   -                        (U_UNDER)",
     " BIT10 Wertigkeit  1024  :   -                        (U_UNDER)"},
    {" BIT11 evaluation  2048  :   -                       (U_LAD_LIM)",
     " BIT11 Wertigkeit  2048  :   -                       (U_LAD_LIM)"},
    {" BIT12 evaluation  4096  :   -                       (I_NETZ_LIM)",
     " BIT12 Wertigkeit  4096  :   -                       (I_NETZ_LIM)"},
    {" BIT13 evaluation  8192  :   -                       (I_LAD_LIM)",
     " BIT13 Wertigkeit  8192  :   -                       (I_LAD_LIM)"},
    {" BIT14 evaluation 16384  :   -                       (TEMP_OVER)",
     " BIT14 Wertigkeit 16384  :   -                       (TEMP_OVER)"},
    {" BIT15 evaluation 32768  :   -                         (DC_ERR)",
     " BIT15 Wertigkeit 32768  :   -                         (DC_ERR)"},
};
// Differs from the charger's table in bit 2 and bits 9 to 15; the other lines are the same in
// both. The number in each line is the bit's weight, 1 shifted left by the bit number, as in 8192
// for BIT13. An edit to a shared line has to be made in both tables.
const Texts kBatteryBits[] = {
    {" BIT0  evaluation     1  :   malfunction, error",
     " BIT0  Wertigkeit     1  :   nicht bereit, Störung"},
    {" BIT1  evaluation     2  :   overvoltage mains",
     " BIT1  Wertigkeit     2  :   Netzüberspannung"},
    {" BIT2  evaluation     4  :   overvoltage battery",
     " BIT2  Wertigkeit     4  :   Batterie Überspannung"},
    {" BIT3  evaluation     8  :   error temp.-sensor #1",
     " BIT3  Wertigkeit     8  :   Bruch Temp.-Sensor 1"},
    {" BIT4  evaluation    16  :   error temp.-sensor #2",
     " BIT4  Wertigkeit    16  :   Bruch Temp.-Sensor 2"},
    {" BIT5  evaluation    32  :   overtemperature battery",
     " BIT5  Wertigkeit    32  :   Batt.-Temp zu hoch"},
    {" BIT6  evaluation    64  :   maximum energy overflow",
     " BIT6  Wertigkeit    64  :   Energieüberschreitung"},
    {" BIT7  evaluation   128  :   maximum charge overflow",
     " BIT7  Wertigkeit   128  :   Ladungsüberschreitung"},
    {" BIT8  evaluation   256  :   maximum time overflow",
     " BIT8  Wertigkeit   256  :   Zeitüberschreitung"},
    {" BIT9  evaluation   512  :   no maintainance charge was done",
     " BIT9  Wertigkeit   512  :   Wartungsladung muß zwingend durchgeführt werden !"},
    {" BIT10 evaluation  1024  :   safety-stop: overtemperature during init.-charge",
     " BIT10 Wertigkeit  1024  :   Abbruch wegen Batt.-Übertemperatur bei Init-Ladung"},
    {" BIT11 evaluation  2048  :   safety-stop: timeout during init. or maint.-charge",
     " BIT11 Wertigkeit  2048  :   Zeitüberschreitung bei Init.- bzw. Wartungsladung"},
    {" BIT12 evaluation  4096  :   safety-stop: precharge was not successful",
     " BIT12 Wertigkeit  4096  :   Abbruch, da Vorladephase nicht erfolgreich gewesen"},
    {" BIT13 evaluation  8192  :   safety-stop: timeout during main-charge section",
     " BIT13 Wertigkeit  8192  :   Abbruch, da Zeitüberschreitung in Hauptladephase"},
    {" BIT14 evaluation 16384  :   safety-stop: temp-rise during main-charge section",
     " BIT14 Wertigkeit 16384  :   Abbruch wegen Temperaturanstieg in Hauptladephase"},
    {" BIT15 evaluation 32768  :   safety-stop: timeout during over-charge section",
     " BIT15 Wertigkeit 32768  :   Abbruch, da Zeitüberschreitung in Nachladephase"},
};
// The order matters, since ExpectLines compares by position.
const Texts kCounterLines[] = {
    {" Pilot  : software amp.-hour counter",
     " Pilot  : Software Ah-Zähler, muß mit Hardwarezählerstand korrespondieren"},
    {" OvrChrg: total overcharged amp.-hours (reset after maint.-chrg)",
     " OvrChrg: Überladene Ampere-Stunden seit der letzten Wartungsladung"},
    {" DisChrg: total discharged amp.-hours",
     " DisChrg: gesamt entladene Ampere-Stunden"},
    {" NormChr: total normal-charged amp.-hours",
     " NormChr: gesamt im Normal-Modus geladene Ampere-Stunden"},
    {" FastChr: total fast-charged amp.-hours",
     " FastChr: gesamt im Fast-Modus geladene Ampere-Stunden"},
    {" NextEqu: discharged amp.-hours for the next equalisation charge",
     " NextEqu: Stand von 'DisChrg' für nächste autom. Auslösung der Ausgleichsladung"},
};
// clang-format on
const std::string kRule(79, '-');
// Holds pointers into kRule, which must therefore stay defined above this table and never change.
// The four lines are those on rows 2 to 5 of the charger window.
const Texts kChargerHeadings[] = {
    {" HELP: interpretation of value STATUS", " HILFE:  Bedeutung des Wertes für STATUS"},
    {kRule.c_str(), kRule.c_str()},
    {" STATUS                           standard             special 1     special 2",
     " STATUS                           Standard             Spezial 1     Spezial 2"},
    {kRule.c_str(), kRule.c_str()},
};
// Padded with underscores to the full 79 characters, as the width test demands of both heading
// lines.
const Texts kBatteryHeading = {
    "_STATUS______________________INTERPRETATION____________________________________",
    "_STATUS______________________BEDEUTUNG_________________________________________"};
const Texts kCounterHeading = {
    "_COUNTER__DESCRIPTION__________________________________________________________",
    "_ZÄHLER___BEDEUTUNG____________________________________________________________"};

// The tables under test hold code page 437, so the expected side is converted and not the actual
// one.
std::string Expected(const Texts& t, bool english) {
  return host::Utf8ToCp437(english ? t.english : t.german);
}

// N is taken from the expected array, so adding a line there is enough to have it checked.
template <size_t N, typename Lines>
void ExpectLines(const Texts (&expected)[N], const Lines& lines, bool english, const char* table) {
  // Must be fatal, as the loop indexes lines up to N. It leaves only this helper; the calling test
  // goes on with its next table.
  ASSERT_EQ(lines.size(), N) << table;
  for (size_t i = 0; i < N; ++i)
    EXPECT_EQ(lines[i], Expected(expected[i], english))
        << table << " line " << i << " english " << english;
}

// Compares with the wording above instead of the golden screens, so a changed text is reported by
// table, line and language.
TEST(StatusTables, EveryLineAsWorded) {
  for (bool english : {true, false}) {
    ExpectLines(kChargerBits, StatusBitLines(StatusVariant::Charger, english), english,
                "charger bits");
    ExpectLines(kBatteryBits, StatusBitLines(StatusVariant::BatterySystem, english), english,
                "battery bits");
    ExpectLines(kChargerHeadings, ChargerHeadingLines(english), english, "charger headings");
    ExpectLines(kCounterLines, CounterLines(english), english, "counter lines");
    EXPECT_EQ(BatteryHeadingLine(english), Expected(kBatteryHeading, english));
    EXPECT_EQ(CounterHeadingLine(english), Expected(kCounterHeading, english));
  }
}

// Lengths are counted in code page 437 bytes, one per screen column, and 79 is one less than the
// 80 columns of a full-width window. Bit, counter and charger heading lines may be shorter.
TEST(StatusTables, EveryLineFitsOneScreenRow) {
  for (bool english : {true, false}) {
    for (auto variant : {StatusVariant::Charger, StatusVariant::BatterySystem})
      for (std::string_view line : StatusBitLines(variant, english)) EXPECT_LE(line.size(), 79u);
    for (std::string_view line : ChargerHeadingLines(english)) EXPECT_LE(line.size(), 79u);
    for (std::string_view line : CounterLines(english)) EXPECT_LE(line.size(), 79u);
    // Exactly 79 here, because the underscores have to fill the line: a translation of another
    // length needs its padding adjusted.
    EXPECT_EQ(BatteryHeadingLine(english).size(), 79u);
    EXPECT_EQ(CounterHeadingLine(english).size(), 79u);
    EXPECT_EQ(ChargerHeadingLines(english)[1], std::string(79, '-'));
  }
}

}  // namespace
}  // namespace mon
