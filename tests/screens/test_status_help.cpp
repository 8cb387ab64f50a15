#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "monitor/core/help_context.h"
#include "monitor/screens/status_help.h"
#include "monitor/screens/status_tables.h"
#include "page_test_support.h"
#include "tests/support/golden_screen.h"
#include "platform/keys.h"

namespace mon {
namespace {

const std::string kHelpDoc = std::string("\0", 1) + "<:H:3>\rStart.\r" +
                             "\x14<PARAMS>\r\n<:H:3>\rParameters.\r" +
                             "\x14<VIP>\r\n<:H:3>\rVip.\r" +
                             "\x14<ZTRTYP>\r\n<:H:3>\rTypes.\r" +
                             "\x14<|PARAMS|VKR|>\r\n<:H:3>\rCharger parameters.\r\x1A";

// What the status window showed, rows 1..25, trailing blanks removed.
struct Picture {
  std::vector<std::string> rows;
  std::vector<uint8_t> starAttrs;  // attribute at the star column of each row
  uint8_t textAttr = 0;
};

class StatusHelpTest : public pagetest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ResetStatusHelp();
    tk::Markup().HelpText = kHelpDoc;
    // Every help dialog is recorded and closed at once.
    tk::Markup().onShown = [this](const std::string& topic, tk::ZoneList&) {
      topics_.push_back(topic);
      tk::PushKey(keys::kEsc);
    };
    StatusHelp().onShown = [this] {
      ++windowShown_;
      picture_ = {};
      for (int row = 1; row <= host::kScreenRows; ++row) {
        picture_.rows.push_back(Trimmed(row));
        picture_.starAttrs.push_back(AttrAt(kStarColumn, row));
      }
      picture_.textAttr = AttrAt(1, 3);
    };
  }
  void TearDown() override {
    ResetStatusHelp();
    PageTest::TearDown();
  }

  void Show(const std::string& context, std::vector<uint16_t> keys = {keys::kEsc}) {
    SetHelpContext(context);
    for (uint16_t k : keys) host::ScriptKeys({k});
    ShowStatusHelp();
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
  const std::string name = std::string("status_help_") +
                           (variant == StatusVariant::Charger ? "vkr_" : "morv_") +
                           (english ? "english" : "german");
  host::Screen golden;
  std::string error;
  if (!golden::LoadScreen(name, golden, error)) {
    ADD_FAILURE() << error;
    return {};
  }
  if (star) {
    host::Cell cell = golden.Get(kStarColumn, row);
    cell.ch = *star ? '*' : ' ';
    golden.Put(kStarColumn, row, cell);
  }
  return golden::TrimmedRow(golden, row);
}

struct BitCase {
  const char* name;
  const char* context;
  bool english;
  unsigned starred;  // bits that carry the star
};

class StatusBits : public StatusHelpTest, public ::testing::WithParamInterface<BitCase> {};

TEST_P(StatusBits, ChargerTableWithSetBitsStarred) {
  const BitCase& c = GetParam();
  GetSettings().english = c.english;
  Show(c.context);
  ASSERT_EQ(windowShown_, 1);
  EXPECT_EQ(picture_.rows[0], "");
  for (int row = 2; row <= 5; ++row)
    EXPECT_EQ(picture_.rows[row - 1], GoldenRow(StatusVariant::Charger, c.english, row))
        << "row " << row;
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

TEST_P(BatteryStatus, CountersScrollTheTableUpByThree) {
  const bool english = GetParam().english;
  GetSettings().english = english;
  Show("|VKR|ERR:40960|MORV|");
  ASSERT_EQ(windowShown_, 1);
  EXPECT_EQ(picture_.rows[0], "");
  for (int row = 2; row <= host::kScreenRows; ++row) {
    const int bit = row - 3;  // bits 0..15 on rows 3..18, after the scroll by three
    const bool bitRow = bit >= 0 && bit < kStatusBits;
    const bool set = bit == 13 || bit == 15;
    EXPECT_EQ(picture_.rows[row - 1],
              GoldenRow(StatusVariant::BatterySystem, english, row,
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
  GetSettings().monoDisplay = true;
  Show("|VKR|ERR:1|");
  EXPECT_EQ(picture_.textAttr, 0x07);
  EXPECT_EQ(picture_.starAttrs[5], 0x87);
}

struct RouteCase {
  const char* name;
  const char* context;
  bool vipHelp;
  std::vector<uint16_t> keys;
  int windows;  // times the status window was shown
  std::vector<std::string> topics;
};

class StatusRouting : public StatusHelpTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(StatusRouting, TopicFollowsTheContext) {
  const RouteCase& c = GetParam();
  GetSettings().vipHelp = c.vipHelp;
  Show(c.context, c.keys);
  EXPECT_EQ(windowShown_, c.windows);
  EXPECT_EQ(topics_, c.topics);
  EXPECT_TRUE(host::ScriptEmpty());
  EXPECT_TRUE(tk::Input().KeyQueue.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Help, StatusRouting,
    ::testing::Values(
        RouteCase{"status_then_params", "|VKR|ERR:5|", false, {keys::kEnter}, 1, {"<PARAMS>"}},
        RouteCase{"status_esc_ends", "|VKR|ERR:5|", false, {keys::kEsc}, 1, {}},
        RouteCase{"status_f10_still_params", "|VKR|ERR:5|", false, {keys::kF10}, 1,
                  {"<PARAMS>"}},
        RouteCase{"bare_status_then_params", "|ERR:7|", false, {'x'}, 1, {"<PARAMS>"}},
        RouteCase{"bare_status_esc", "|ERR:7|", false, {keys::kEsc}, 1, {}},
        RouteCase{"vip", "|PARAMS|VKR|", true, {}, 0, {"<VIP>"}},
        RouteCase{"whole_context", "|PARAMS|VKR|", false, {}, 0, {"<|PARAMS|VKR|>"}},
        RouteCase{"type_selection", "|ZTRTYP|", false, {}, 0, {"<ZTRTYP>"}},
        RouteCase{"vip_before_type_selection", "|PARAMS|ZTRTYP|", true, {}, 0, {"<VIP>"}},
        RouteCase{"type_selection_without_vip", "|PARAMS|ZTRTYP|", false, {}, 0,
                  {"<ZTRTYP>"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusHelpTest, BareStatusWordOpensAnEmptyWindow) {
  Show("|ERR:7|");
  ASSERT_EQ(windowShown_, 1);
  for (int row = 1; row <= host::kScreenRows; ++row)
    EXPECT_EQ(picture_.rows[row - 1], "") << "row " << row;
  EXPECT_EQ(picture_.textAttr, 0x20);
}

TEST_F(StatusHelpTest, CallerScreenAndWindowComeBack) {
  tk::DefineWindow(1, 1, 1, 80, 25, 0x1F, tk::kSingleFrame, 0x1F, "", 0x1F, 0, "", 0x1F, 0,
                   tk::ClearOnOpen | tk::SaveUnder | tk::TextOverFrame);
  tk::OpenWindow(1);
  Scr().Write("page");
  const auto before = Snap();
  Show("|VKR|ERR:40960|MORV|");
  EXPECT_TRUE(Snap() == before);
  EXPECT_EQ(tk::CurrentWindow(), 1);
  EXPECT_EQ(tk::WindowDescriptor(kStatusWindow), nullptr);
  EXPECT_EQ(Scr().Attr(), 0x1F);
}

TEST_F(StatusHelpTest, NoMemoryForTheWindowGoesOnWithoutWaiting) {
  // Room for the descriptor but not for the saved screen.
  tk::Windows().heapLimit = tk::Windows().heapUsed + tk::kWdrBytes;
  host::ScriptKeys({'x'});
  Show("|VKR|ERR:5|", {});
  EXPECT_EQ(windowShown_, 0);
  EXPECT_EQ(tk::WindowDescriptor(kStatusWindow), nullptr);
  EXPECT_EQ(tk::CurrentWindow(), 0);
  EXPECT_FALSE(host::ScriptEmpty());  // the key is left for the page
}

TEST_F(StatusHelpTest, TerminationEndsTheKeyWaitLikeEsc) {
  host::RequestTermination();
  Show("|VKR|ERR:5|", {});
  EXPECT_EQ(windowShown_, 1);
  EXPECT_TRUE(topics_.empty());
}

struct KeywordCase {
  const char* context;
  const char* name;
  bool present;
  const char* value;
};

class HelpKeywords : public pagetest::PageTest, public ::testing::WithParamInterface<KeywordCase> {};

TEST_P(HelpKeywords, NameAndValue) {
  const KeywordCase& c = GetParam();
  SetHelpContext(c.context);
  EXPECT_EQ(HasHelpKeyword(c.name), c.present);
  EXPECT_EQ(HelpKeywordValue(c.name), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Help, HelpKeywords,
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

TEST_P(AddKeyword, ClosesTheWordAndOpensTheText) {
  SetHelpContext(GetParam().before);
  AddHelpKeyword(GetParam().word);
  EXPECT_EQ(HelpContext(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Help, AddKeyword,
                         ::testing::Values(AddCase{"", "MORV", "|MORV|"},
                                           AddCase{"|VKR|ERR:5|", "MORV", "|VKR|ERR:5|MORV|"},
                                           AddCase{"|KDX|LADEN|", "ERR:1", "|KDX|LADEN|ERR:1|"},
                                           AddCase{"PARAMS", "VKR", "|PARAMSVKR|"}));

TEST_F(StatusHelpTest, ContextStaysWithin255Characters) {
  for (int i = 0; i < 60; ++i) AddHelpKeyword("WORD");
  EXPECT_EQ(HelpContext().size(), kMaxHelpContext);
  EXPECT_EQ(HelpContext().substr(0, 6), "|WORD|");
}

TEST(StatusTables, EveryLineFitsOneScreenRow) {
  for (bool english : {true, false}) {
    for (auto variant : {StatusVariant::Charger, StatusVariant::BatterySystem})
      for (std::string_view line : StatusBitLines(variant, english)) EXPECT_LE(line.size(), 79u);
    for (std::string_view line : ChargerHeadingLines(english)) EXPECT_LE(line.size(), 79u);
    for (std::string_view line : CounterLines(english)) EXPECT_LE(line.size(), 79u);
    EXPECT_EQ(BatteryHeadingLine(english).size(), 79u);
    EXPECT_EQ(CounterHeadingLine(english).size(), 79u);
    EXPECT_EQ(ChargerHeadingLines(english)[1], std::string(79, '-'));
  }
}

}  // namespace
}  // namespace mon
