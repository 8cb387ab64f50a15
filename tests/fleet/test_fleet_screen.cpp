// Golden screens of the fleet table (English and German) with fixed reports: an alarm from
// the status bits, one from an event, an offline and a silent charger, a driving kind, a
// name too long for its column; and a long fleet on its second page.
#include <gtest/gtest.h>

#include <string>

#include "fleet/fleet_screen.h"
#include "fleet/fleet_table.h"
#include "fleet/table_cursor.h"
#include "platform/keys.h"
#include "tests/support/golden_screen.h"
#include "tests/support/toolkit_reset.h"

namespace {

// Fixed JSON messages are filed in a FleetTable, sorted, and drawn in the fleet window, and the
// resulting screen is compared with the expected one. Arrival times and the current time are plain
// numbers given by the test, so ages and states come out the same on each run. The cursor works on
// positions in the list of names, so names and rows must come from the same sort. The window has
// to be opened before drawing and is closed at the end.
std::string Report(int seq, const std::string& values, const char* profile = "VKR") {
  return R"({"time": "2027-01-01T22:54:22+00:00", "port": "COM1", "profile": ")" +
         std::string(profile) + R"(", "seq": )" + std::to_string(seq) + R"(, "values": {)" +
         values + "}}";
}

// Milliseconds, like the arrival times below. A message taken at 0 is thus 100 s old, well past
// the 10 s after which a charger counts as silent.
constexpr int64_t kNow = 100000;

// Keeps the order of the rows, so a position in the names is also the position of the row.
std::vector<std::string> Names(const std::vector<const fleet::ChargerRow*>& rows) {
  std::vector<std::string> names;
  for (const auto* r : rows) names.push_back(r->name);
  return names;
}

fleet::FleetTable FixedFleet() {
  fleet::FleetTable t;
  t.root = "site3";
  const auto take = [&](const std::string& topic, const std::string& payload, int64_t at) {
    fleet::TakeMessage(t, "site3/" + topic, payload, at);
  };
  // The status is old, but the report that follows is only 0.4 s old, and that keeps the charger
  // online.
  take("bay01/status", R"({"state": "online", "version": "2.44E"})", 0);
  take(
      "bay01/report",
      Report(5, R"("U_BATT": 144.81, "I_BATT": 12.5, "T_END": 41.25, "ABSCH_Nr": 2, "ERRBITS": 0)"),
      kNow - 400);
  // The nonzero ERRBITS alone make this the alarm from the status bits.
  take("bay02/report",
       Report(9, R"("U_BATT": 131.2, "I_BATT": 0, "T_END": 88.5, "ABSCH_Nr": 4, "ERRBITS": 16)"),
       kNow - 2500);
  take("bay03/report",
       Report(3, R"("U_BATT": 12.0, "I_BATT": 1.25, "T_END": 20, "ABSCH_Nr": 1, "ERRBITS": 0)"), 0);
  // Taken after the report on purpose: a report that follows an offline status would put the
  // charger online again.
  take("bay03/status", R"({"state": "offline"})", 0);
  // 15 s without a report makes it silent. It sends no ERRBITS at all.
  take("bay04/report",
       Report(7, R"("U_BATT": 150.02, "I_BATT": 30.75, "T_END": 60, "ABSCH_Nr": 3)", "MORV"),
       kNow - 15000);
  take("bay05/report",
       Report(2, R"("U_BATT": 140.5, "I_BATT": 22.5, "T_END": 116.2, "ABSCH_Nr": 5, "ERRBITS": 0)"),
       kNow - 900);
  // The report has ERRBITS 0, so the alarm comes from this event alone.
  take("bay05/event", R"({"time": "t", "kind": "alarm", "text": "alarm: siren, T_END 118.5 C"})",
       kNow - 900);
  take("cart7/report",
       Report(4, R"("KMH": 23.4, "KMZ": 1532.7, "U_BATT": 80.5, "I_BATT": -55.2)", "KDX1"),
       kNow - 1200);
  // Besides the long name, this row has a null value, shown as a dash, and an age of 70 s, shown
  // as "1 min".
  take("workshop-north-bay-17/report", Report(1, R"("U_BATT": null, "I_BATT": 0.5, "T_END": 25)"),
       kNow - 70000);
  return t;
}

class FleetScreens : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { tktest::ResetToolkit(); }
};

TEST_P(FleetScreens, MatchTheGoldenScreen) {
  const bool english = GetParam();
  // The sorted rows are pointers, not copies, so the table is kept in a local until the drawing is
  // done.
  const fleet::FleetTable t = FixedFleet();
  const auto rows = fleet::SortedRows(t, kNow);
  const std::vector<std::string> names = Names(rows);
  fleet::TableCursor cursor;
  // Puts the cursor on the first row before any key. The two Down keys then take it from position
  // 0 to 2, the third row.
  fleet::FollowSelection(cursor, names, fleet::kPageRows);
  fleet::MoveCursor(cursor, keys::kDown, names, fleet::kPageRows);
  fleet::MoveCursor(cursor, keys::kDown, names, fleet::kPageRows);
  fleet::OpenFleetWindow();
  fleet::DrawFleet({english, "mqtt://127.0.0.1:1883/site3", "", ""}, rows, cursor, kNow);
  const std::string language = english ? "english" : "german";
  golden::ExpectScreen("fleet_table_" + language, host::ActiveScreen(),
                       "fleet table, 7 chargers, the third selected, " + language);
  fleet::CloseFleetWindow();
}

INSTANTIATE_TEST_SUITE_P(Fleet, FleetScreens, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           // Gives the tests readable names in place of the index 0 or 1.
                           return info.param ? "English" : "German";
                         });

TEST(FleetScreen, ALongFleetShowsItsSecondPageAndTheRange) {
  tktest::ResetToolkit();
  fleet::FleetTable t;
  t.root = "r";
  // Numbers from 100 to 139 all have three digits, so the order by name is also the order by
  // number.
  for (int i = 0; i < 40; ++i)
    fleet::TakeMessage(t, "r/c" + std::to_string(100 + i) + "/report", Report(1, R"("U_BATT": 1)"),
                       kNow);
  const auto rows = fleet::SortedRows(t, kNow);
  const std::vector<std::string> names = Names(rows);
  fleet::TableCursor cursor;
  fleet::FollowSelection(cursor, names, fleet::kPageRows);
  // One page down moves from position 0 to 16, which is c116, and makes it the top row.
  fleet::MoveCursor(cursor, keys::kPgDn, names, fleet::kPageRows);
  fleet::OpenFleetWindow();
  fleet::DrawFleet({true, "mqtt://h:1883/r", "", ""}, rows, cursor, kNow);
  // Eight bytes: one for the frame, three spaces and the four of the name.
  EXPECT_EQ(golden::TrimmedRow(host::ActiveScreen(), fleet::kFirstRowLine).substr(0, 8),
            "\xB3   c116");
  // The range counts from one: top position 16 with 16 rows a page gives 17 to 32.
  EXPECT_NE(golden::TrimmedRow(host::ActiveScreen(), 23).find("17-32 of 40"), std::string::npos);
  EXPECT_EQ(host::ActiveScreen().Get(10, fleet::kFirstRowLine).attr, 0x70);  // the selection
  fleet::CloseFleetWindow();
}

}  // namespace
