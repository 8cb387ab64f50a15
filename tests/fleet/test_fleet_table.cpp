// The table model: rows from the topics under the root, online/offline/silent, alarms from
// the status bits and the events, the order, the selection across new orders and pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fleet/fleet_screen.h"
#include "fleet/fleet_table.h"
#include "fleet/main_values.h"
#include "fleet/table_cursor.h"
#include "platform/keys.h"

namespace {

using fleet::ChargerState;
using fleet::FleetTable;

// The table model is tested here with neither broker nor screen: messages go in through
// TakeMessage, and states, alarms, order and the next timed change are read back. Time is a number
// of milliseconds passed to each call, so a limit can be checked to the millisecond without
// waiting. The later tests cover the choice of columns, the texts for ages and values, and the
// cursor, which remembers its charger by name while the order changes.
std::string Report(double ubatt, double errbits = 0, int seq = 1, const char* profile = "VKR") {
  // std::to_string writes six decimals, so ERRBITS 4 goes in as 4.000000, which is still a valid
  // JSON number.
  return std::string(R"({"time": "t", "port": "COM1", "profile": ")") + profile + R"(", "seq": )" +
         std::to_string(seq) + R"(, "values": {"U_BATT": )" + std::to_string(ubatt) +
         R"(, "ERRBITS": )" + std::to_string(errbits) + "}}";
}

constexpr char kOnline[] = R"({"state": "online", "version": "2.44E"})";
constexpr char kOffline[] = R"({"state": "offline"})";

// The root has to be set before the first message, because topics are measured against it.
FleetTable Table() {
  FleetTable t;
  t.root = "site3";
  return t;
}

// The order depends on the time as well, since an alarm raised by an event runs out.
std::vector<std::string> SortedNames(const FleetTable& t, int64_t now) {
  std::vector<std::string> names;
  for (const auto* row : fleet::SortedRows(t, now)) names.push_back(row->name);
  return names;
}

struct TopicCase {
  const char* topic;
  bool taken;
};

class FleetTopics : public testing::TestWithParam<TopicCase> {};

TEST_P(FleetTopics, OnlyOneLevelBelowTheRootMakesARow) {
  FleetTable t = Table();
  // The payload is a good report in each case, so the topic alone decides. A refused topic must
  // not leave an empty row behind.
  EXPECT_EQ(fleet::TakeMessage(t, GetParam().topic, Report(1), 0), GetParam().taken);
  EXPECT_EQ(t.rows.size(), GetParam().taken ? 1u : 0u);
}

// site30 begins with the same letters as the root but is another level, site3//report has an empty
// name, and site3/a/b/report lies one level too deep.
INSTANTIATE_TEST_SUITE_P(
    Fleet, FleetTopics,
    testing::Values(TopicCase{"site3/bay1/report", true}, TopicCase{"site3/bay1/other", false},
                    TopicCase{"site3/a/b/report", false}, TopicCase{"site3//report", false},
                    TopicCase{"site30/bay1/report", false}, TopicCase{"site3/report", false},
                    TopicCase{"other/bay1/report", false}));

TEST(FleetTable, ARowIsNamedByThePrefixsLastSegmentAndKeepsThePrefix) {
  FleetTable t = Table();
  ASSERT_TRUE(fleet::TakeMessage(t, "site3/bay12/report", Report(144.5), 5));
  const auto& row = t.rows.at("bay12");
  // The row is found by its short name, while the prefix keeps the whole topic path without the
  // leaf.
  EXPECT_EQ(row.prefix, "site3/bay12");
  EXPECT_EQ(row.profile, "VKR");
  EXPECT_EQ(row.values.at("U_BATT"), 144.5);
}

struct StateCase {
  const char* name;
  // The list order is the order of arrival, and it matters: offline after a report ends as
  // Offline, a report after offline as Online. As all arrive at 0, now is also their age.
  std::vector<std::pair<const char*, std::string>> messages;  // at time 0
  int64_t now;
  ChargerState state;
};

class FleetStates : public testing::TestWithParam<StateCase> {};

TEST_P(FleetStates, FollowStatusAndReports) {
  FleetTable t = Table();
  for (const auto& [leaf, payload] : GetParam().messages)
    fleet::TakeMessage(t, std::string("site3/bay1/") + leaf, payload, 0);
  ASSERT_EQ(t.rows.size(), 1u);
  EXPECT_EQ(fleet::StateOf(t.rows.at("bay1"), GetParam().now), GetParam().state);
}

// The limit belongs to silence: 9999 ms is still online, 10000 ms is silent. An online status
// without a report is measured the same way, an offline charger never turns silent, and an event
// alone makes a row whose state is unknown.
INSTANTIATE_TEST_SUITE_P(
    Fleet, FleetStates,
    testing::Values(
        StateCase{"ReportJustIn", {{"report", Report(1)}}, 0, ChargerState::Online},
        StateCase{"ReportBelowTen", {{"report", Report(1)}}, 9999, ChargerState::Online},
        StateCase{"ReportAtTen", {{"report", Report(1)}}, 10000, ChargerState::Silent},
        StateCase{"OnlineNoReportBelowTen", {{"status", kOnline}}, 9999, ChargerState::Online},
        StateCase{"OnlineNoReportAtTen", {{"status", kOnline}}, 10000, ChargerState::Silent},
        StateCase{"LastWill",
                  {{"status", kOnline}, {"report", Report(1)}, {"status", kOffline}},
                  0,
                  ChargerState::Offline},
        StateCase{"OfflineStaysOfflineWhenOld",
                  {{"status", kOffline}},
                  60000,
                  ChargerState::Offline},
        StateCase{"ReportAfterOffline",
                  {{"status", kOffline}, {"report", Report(1)}},
                  0,
                  ChargerState::Online},
        StateCase{"EventOnly",
                  {{"event", R"({"kind": "device", "text": "device on"})"}},
                  0,
                  ChargerState::Unknown}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST(FleetTable, PayloadsThatAreNoObjectOrNoStateChangeNothing) {
  FleetTable t = Table();
  fleet::TakeMessage(t, "site3/bay1/status", kOnline, 0);
  // Each payload is tried on both topics. The last one has no state for the status topic, and for
  // a report its values are a number instead of an object.
  for (const char* payload : {"", "online", "[1]", R"({"state": "maybe"})", R"({"values": 3})"}) {
    EXPECT_FALSE(fleet::TakeMessage(t, "site3/bay1/status", payload, 0)) << payload;
    EXPECT_FALSE(fleet::TakeMessage(t, "site3/bay1/report", payload, 0)) << payload;
  }
  // The row still has the state from the first, valid status.
  EXPECT_EQ(fleet::StateOf(t.rows.at("bay1"), 0), ChargerState::Online);
}

TEST(FleetTable, ARepeatedSeqIsNoNewReport) {
  FleetTable t = Table();
  ASSERT_TRUE(fleet::TakeMessage(t, "site3/bay1/report", Report(1, 0, 7), 0));
  // QoS 1 may bring it again later: its age must not start again.
  EXPECT_FALSE(fleet::TakeMessage(t, "site3/bay1/report", Report(1, 0, 7), 9000));
  // Had the repeat at 9000 counted, the report would be only 1000 ms old here and the charger
  // online.
  EXPECT_EQ(fleet::StateOf(t.rows.at("bay1"), 10000), ChargerState::Silent);
  EXPECT_TRUE(fleet::TakeMessage(t, "site3/bay1/report", Report(1, 0, 8), 10000));
}

TEST(FleetTable, AlarmsFromStatusBitsAndEventsComeFirstThenByName) {
  FleetTable t = Table();
  // Put in out of order, so the order by name can only come from the sort.
  for (const char* name : {"delta", "alpha", "charlie", "bravo"})
    fleet::TakeMessage(t, std::string("site3/") + name + "/report", Report(1), 0);
  EXPECT_EQ(SortedNames(t, 0), (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
  // The sequence number must differ from the first report's 1, or this would be taken for a repeat
  // and the alarm bits lost.
  fleet::TakeMessage(t, "site3/delta/report", Report(1, 4, 2), 1000);
  fleet::TakeMessage(t, "site3/charlie/event",
                     R"({"time": "t", "kind": "alarm", "text": "alarm: siren"})", 1000);
  // An event of another kind raises no alarm, so bravo stays among the quiet rows.
  fleet::TakeMessage(t, "site3/bravo/event",
                     R"({"time": "t", "kind": "device", "text": "device off"})", 1000);
  // Alarms stand first whatever their source, and both groups are in order by name.
  EXPECT_EQ(SortedNames(t, 1000), (std::vector<std::string>{"charlie", "delta", "alpha", "bravo"}));
  // The event's mark runs out; the status bits stay until a report clears them.
  EXPECT_TRUE(fleet::HasAlarm(t.rows.at("charlie"), 1000 + fleet::kAlarmEventHoldMs - 1));
  // The mark holds up to the last millisecond before the hold time and is gone exactly at its end,
  // when charlie drops back to its place by name.
  EXPECT_EQ(SortedNames(t, 1000 + fleet::kAlarmEventHoldMs),
            (std::vector<std::string>{"delta", "alpha", "bravo", "charlie"}));
  fleet::TakeMessage(t, "site3/delta/report", Report(1, 0, 3), 2000);
  EXPECT_FALSE(fleet::HasAlarm(t.rows.at("delta"), 2000));
}

TEST(FleetTable, TheNextTimedChangeIsTheEarliestSilenceOrAlarmEnd) {
  FleetTable t = Table();
  // An empty table has no next change: the result is empty, not a time of 0.
  EXPECT_FALSE(fleet::NextTimedChange(t, 0));
  fleet::TakeMessage(t, "site3/a/report", Report(1), 3000);
  fleet::TakeMessage(t, "site3/b/report", Report(1), 1000);
  // Row b falls silent at 1000 + 10000 = 11000, before a at 13000. The order in which the rows
  // came in does not matter.
  EXPECT_EQ(fleet::NextTimedChange(t, 5000), 11000);
  // A change due exactly now has already happened, so b no longer counts and a is next. At 13000
  // nothing is left to wait for.
  EXPECT_EQ(fleet::NextTimedChange(t, 11000), 13000);
  EXPECT_FALSE(fleet::NextTimedChange(t, 13000));
}

TEST(FleetTable, TheFiltersFindEveryChargerUnderTheRoot) {
  // The plus sign stands for exactly one topic level, the same depth at which TakeMessage makes a
  // row.
  EXPECT_EQ(fleet::TopicFilters("site3"),
            (std::vector<std::string>{"site3/+/report", "site3/+/status", "site3/+/event"}));
}

TEST(MainValues, TheChoiceFollowsTheProfileAndFallsBackToTheChargers) {
  EXPECT_STREQ(fleet::MainValuesOf("VKR").columns[3].tag, "ABSCH_Nr");
  EXPECT_STREQ(fleet::MainValuesOf("MORV").columns[0].tag, "U_BATT");
  EXPECT_STREQ(fleet::MainValuesOf("KDX1").columns[0].tag, "KMH");
  EXPECT_STREQ(fleet::MainValuesOf("ZTR").columns[2].tag, "UPM_FEIN");
  // An unknown profile is no error: it gets the same first column as the chargers.
  EXPECT_FALSE(fleet::KnownProfile("MYDEV"));
  EXPECT_STREQ(fleet::MainValuesOf("MYDEV").columns[0].tag, "U_BATT");
}

struct AgeCase {
  // Empty stands for no age at all and is shown as a dash.
  std::optional<int64_t> ms;
  const char* text;
};

class FleetAges : public testing::TestWithParam<AgeCase> {};

TEST_P(FleetAges, CountSecondsThenMinutesThenHours) {
  EXPECT_EQ(fleet::AgeText(GetParam().ms), GetParam().text);
}

// Ages are cut down, not rounded: 59999 ms is still "59 s" and 3599999 ms still "59 min".
INSTANTIATE_TEST_SUITE_P(Fleet, FleetAges,
                         testing::Values(AgeCase{std::nullopt, "-"}, AgeCase{999, "0 s"},
                                         AgeCase{59999, "59 s"}, AgeCase{60000, "1 min"},
                                         AgeCase{3599999, "59 min"}, AgeCase{3600000, "1 h"}));

TEST(FleetValues, NullShowsADashAMissingTagNothingAnOverflowStars) {
  fleet::ChargerRow row;
  // Rounded to two decimals; plain cutting would give 144.81.
  row.values["U_BATT"] = 144.816;
  // A tag that is present without a value is a null and gives a dash. ABSCH_Nr is not put in at
  // all and gives an empty text.
  row.values["I_BATT"] = std::nullopt;
  // With one decimal this needs eleven characters, too many for the column, so stars stand in
  // place of a shortened and misleading number.
  row.values["T_END"] = 123456789.0;
  EXPECT_EQ(fleet::ValueText(row, "U_BATT", 2), "144.82");
  EXPECT_EQ(fleet::ValueText(row, "I_BATT", 2), "-");
  EXPECT_EQ(fleet::ValueText(row, "T_END", 1), "********");
  EXPECT_EQ(fleet::ValueText(row, "ABSCH_Nr", 0), "");
}

std::vector<std::string> ManyNames(int n) {
  std::vector<std::string> names;
  // Starting at 1000 keeps the numbers at four digits, so position and order by name agree.
  for (int i = 0; i < n; ++i) names.push_back("c" + std::to_string(1000 + i));
  return names;
}

struct MoveCase {
  std::vector<uint16_t> keys;
  int selected, top;
};

class CursorMoves : public testing::TestWithParam<MoveCase> {};

TEST_P(CursorMoves, KeepTheSelectionOnItsPage) {
  const auto names = ManyNames(40);
  fleet::TableCursor c;
  fleet::FollowSelection(c, names, 16);
  // MoveCursor reports true for a key it knows even when the cursor cannot move, as with Up on the
  // first row.
  for (uint16_t key : GetParam().keys) EXPECT_TRUE(fleet::MoveCursor(c, key, names, 16));
  EXPECT_EQ(c.selected, GetParam().selected);
  EXPECT_EQ(c.top, GetParam().top);
  // The name has to move along with the position, because FollowSelection finds the charger again
  // by it.
  EXPECT_EQ(c.selectedName, names[c.selected]);
}

// With 40 names and 16 on a page, the top can be 24 at most. Sixteen Downs reach position 16, one
// past the first page, so the top moves to 1. Two PgDn select 32 but stop the top at 24, and a
// third stops at the last name, 39. End and PgUp go back 16 in both: 39 to 23 and 24 to 8.
INSTANTIATE_TEST_SUITE_P(Fleet, CursorMoves,
                         testing::Values(MoveCase{{keys::kUp}, 0, 0}, MoveCase{{keys::kDown}, 1, 0},
                                         MoveCase{std::vector<uint16_t>(16, keys::kDown), 16, 1},
                                         MoveCase{{keys::kPgDn}, 16, 16},
                                         MoveCase{{keys::kPgDn, keys::kPgDn}, 32, 24},
                                         MoveCase{{keys::kPgDn, keys::kPgDn, keys::kPgDn}, 39, 24},
                                         MoveCase{{keys::kEnd}, 39, 24},
                                         MoveCase{{keys::kEnd, keys::kPgUp}, 23, 8},
                                         MoveCase{{keys::kEnd, keys::kHome}, 0, 0}));

TEST(TableCursor, TheSelectionFollowsItsChargerIntoTheNewOrder) {
  std::vector<std::string> names{"a", "b", "c"};
  fleet::TableCursor c;
  fleet::FollowSelection(c, names, 16);
  fleet::MoveCursor(c, keys::kDown, names, 16);
  ASSERT_EQ(c.selectedName, "b");
  names = {"c", "a", "b"};  // c has an alarm now
  fleet::FollowSelection(c, names, 16);
  // b moved from position 1 to 2, and the selection went with it by name.
  EXPECT_EQ(c.selected, 2);
  names = {"a", "c"};  // b is gone: the same place
  fleet::FollowSelection(c, names, 16);
  // Position 2 no longer exists in a list of two, so the selection falls on the last name.
  EXPECT_EQ(c.selectedName, "c");
  EXPECT_TRUE(fleet::SelectLine(c, 0, names));
  EXPECT_EQ(c.selectedName, "a");
  EXPECT_FALSE(fleet::SelectLine(c, 2, names));
  // A key that does not move the cursor gives false.
  EXPECT_FALSE(fleet::MoveCursor(c, 'x', names, 16));
}

}  // namespace
