#include <string>
#include <vector>

#include "monitor/screens/data_log.h"
#include "monitor/screens/help_document.h"
#include "platform/keys.h"
#include "tests/app/main_loop_test_support.h"
#include "tests/support/scripted_input.h"
#include "toolkit/input_events.h"
#include "toolkit/window_manager.h"

namespace mon::looptest {
namespace {

// Report words of the drive profile registered by RegisterDriveProfile.
constexpr int kKmzWord = 1;
constexpr int kUpmWord = 2;

class DriveLoopTest : public MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    UseProfile(RegisterDriveProfile(session.tags, DeviceKind::KdxFahren, 25));
  }
  std::vector<uint32_t> Kmz(uint32_t km) {
    std::vector<uint32_t> w = Words();
    w[kKmzWord] = km;
    return w;
  }
};

struct KeyRun {
  const char* name;
  std::vector<uint16_t> keys;  // one per pass; pass i carries KMZ 100 * i
  double dayBase;
  int stopwatchPass;    // pass whose time the stopwatch start holds, 0 none
  bool stopwatchShown;  // start at or above 0
  double stopwatchDistance;
};

TEST_F(DriveLoopTest, DistanceAndStopwatchKeys) {
  const KeyRun runs[] = {
      {"F2 twice restarts the trip", {keys::kF2, keys::kF2}, 200, 0, true, 0},
      {"F3 then F2 returns with the old base", {keys::kF2, keys::kF3, keys::kF2}, 100, 0, true, 0},
      {"F3 shows the total", {keys::kF2, keys::kF3}, -100, 0, true, 0},
      {"F3 with no trip keeps 0", {keys::kF3}, 0, 0, true, 0},
      {"F4 twice restarts the stopwatch", {keys::kF4, keys::kF4}, 0, 2, true, 200},
      {"F5 then F4 resumes without reset", {keys::kF4, keys::kF5, keys::kF4}, 0, 1, true, 100},
      {"F5 shows the time of day", {keys::kF4, keys::kF5}, 0, 1, false, 100},
  };
  for (const KeyRun& run : runs) {
    SCOPED_TRACE(run.name);
    RestartLoop();
    std::vector<int32_t> times;
    for (size_t i = 0; i < run.keys.size(); ++i) {
      hosttest::ScriptKeys({run.keys[i]});
      ASSERT_TRUE(Pass(Kmz(static_cast<uint32_t>(100 * (i + 1))), 1000));
      times.push_back(session.loop.now);
    }
    const MainLoop& loop = session.loop;
    EXPECT_EQ(session.loopDisplay.dayDistanceBase, run.dayBase);
    int32_t start = run.stopwatchPass ? times[run.stopwatchPass - 1] : 0;
    EXPECT_EQ(loop.stopwatchStart, run.stopwatchShown ? start : -start);
    EXPECT_EQ(loop.stopwatchDistance, run.stopwatchDistance);
  }
}

TEST_F(DriveLoopTest, ZeitReadsAsHoursMinutesSeconds) {
  host::UseFakeClock(At(14, 5, 8));
  session.receiver.timeoutBase = host::MillisOfDay();
  ASSERT_TRUE(Pass(Kmz(0), 1000));  // 14:05:09, no stopwatch
  EXPECT_EQ(GetTagValue(session.tags, "ZEIT"), 140509);

  hosttest::ScriptKeys({keys::kF4});
  ASSERT_TRUE(Pass(Kmz(0), 1000));
  ASSERT_TRUE(Pass(Kmz(0), 3723 * 1000));  // 1 h 2 min 3 s later
  EXPECT_EQ(GetTagValue(session.tags, "ZEIT"), 10203);

  hosttest::ScriptKeys({keys::kF5});
  ASSERT_TRUE(Pass(Kmz(0), 1000));  // F5 takes effect after this pass's values
  ASSERT_TRUE(Pass(Kmz(0), 1000));
  EXPECT_EQ(GetTagValue(session.tags, "ZEIT"), 150715);  // 14:05:09 + 1 s + 1:02:03 + 2 s

  struct {
    int32_t now, start, zeit;
  } cases[] = {
      {50409, 0, 140009},  // never started: the time of day
      {50409, 50409, 0},
      {50409, 46800, 10009},                  // 1:00:09 since the start
      {50409, -46800, 140009},                // F5: the time of day
      {86400 * 3 + 59, 86400 * 2, 59},        // elapsed counted within a day
      {86400 + 10, 365 * 86400 + 86390, 20},  // started on Dec 31 at 23:59:50, now New Year
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZeitValue(c.now, c.start), c.zeit) << c.now << " " << c.start;
}

struct KmhCase {
  DeviceKind kind;
  int reportWords;
  int16_t kmConstant;
  uint32_t upm;
  double kmh;  // -1: not stored
};

TEST_F(MainLoopTest, KmhFromMotorSpeedOnDriveKinds) {
  const KmhCase cases[] = {
      {DeviceKind::KdxFahren, 25, 6000, 3000, 30},
      {DeviceKind::KdxFahralt, 24, 6000, 1500, 15},
      {DeviceKind::Ztr, 14, 3000, 3000, 60},
      {DeviceKind::KdxLaden, 76, 6000, 3000, -1},
  };
  for (const KmhCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    session.settings.kmConstant = c.kmConstant;
    UseProfile(RegisterDriveProfile(session.tags, c.kind, c.reportWords));
    SetTagValue(session.tags, "KMH", -1);
    std::vector<uint32_t> w = Words();
    w[kUpmWord] = c.upm;
    ASSERT_TRUE(Pass(w));
    EXPECT_EQ(GetTagValue(session.tags, "KMH"), c.kmh);
  }
}

TEST_F(DriveLoopTest, AverageSpeedSinceTheStopwatchStarted) {
  hosttest::ScriptKeys({keys::kF4});
  ASSERT_TRUE(Pass(Kmz(100)));
  EXPECT_EQ(GetTagValue(session.tags, "KMHMIT"), 0);  // no time has passed
  ASSERT_TRUE(Pass(Kmz(110), 1800 * 1000));
  EXPECT_DOUBLE_EQ(GetTagValue(session.tags, "KMHMIT"), 20);  // 10 km in half an hour

  EXPECT_EQ(KmhMitValue(1000, 0, 50, 0), 0);      // never started
  EXPECT_EQ(KmhMitValue(1000, 1000, 50, 0), 0);   // started now
  EXPECT_EQ(KmhMitValue(1000, -400, 10, 4), 36);  // shown as time of day: still averaged
  EXPECT_EQ(KmhMitValue(86400 + 10, 365 * 86400 + 86400 - 1790, 10, 0), 20);  // over New Year
}

TEST_F(MainLoopTest, AverageSpeedOnlyWhileDriving) {
  UseProfile(RegisterDriveProfile(session.tags, DeviceKind::Ztr, 14));
  hosttest::ScriptKeys({keys::kF4});
  ASSERT_TRUE(Pass(Words()));
  std::vector<uint32_t> w = Words();
  w[kKmzWord] = 10;
  SetTagValue(session.tags, "KMHMIT", 5);
  ASSERT_TRUE(Pass(w, 600 * 1000));
  EXPECT_EQ(GetTagValue(session.tags, "KMHMIT"), 0);
}

// A device of another report size shows what it sends: no trip, total or stopwatch keys, no
// computed tags, and F1 shows the help's start topic.
TEST_F(MainLoopTest, GenericKindHasNoDistanceKeysAndNoComputedTags) {
  UseProfile(RegisterDriveProfile(session.tags, DeviceKind::Generic, 10));
  std::vector<uint32_t> w = Words();
  w[kKmzWord] = 100;
  w[kUpmWord] = 3000;
  SetTagValue(session.tags, "ZEIT", 7);
  SetTagValue(session.tags, "KMHMIT", 8);
  for (uint16_t key : {keys::kF2, keys::kF4, keys::kF3, keys::kF5}) {
    SCOPED_TRACE(key);
    hosttest::ScriptKeys({key});
    ASSERT_TRUE(Pass(w, 1000));
    EXPECT_EQ(session.loopDisplay.dayDistanceBase, 0);
    EXPECT_EQ(session.loop.stopwatchStart, 0);
  }
  EXPECT_EQ(GetTagValue(session.tags, "KMZ"), 100);
  EXPECT_EQ(GetTagValue(session.tags, "ZEIT"), 7);
  EXPECT_EQ(GetTagValue(session.tags, "KMHMIT"), 8);
  EXPECT_EQ(GetTagValue(session.tags, "KMH"), 0);

  const std::string& doc = HelpDocument(true);
  tk::TheMarkup().HelpText = doc;
  std::string shown;
  tk::TheMarkup().onShown = [&shown](const std::string&, tk::ZoneList&) {
    for (int row = 1; row <= host::kScreenRows; ++row) shown += Row(row) + "\n";
    tk::PushKey(keys::kEsc);
  };
  hosttest::ScriptKeys({keys::kF1});
  ASSERT_TRUE(Pass(w));
  EXPECT_NE(shown.find("To leave the program press F10."), std::string::npos) << shown;
}

struct PagingCase {
  int count;
  std::vector<int> shown;  // per pass: the first entry shown, -1 for the device page
  int pagesPrepared;
};

TEST_F(MainLoopTest, SpacePagesTheBanner) {
  const PagingCase cases[] = {
      {12, {0, 5, 7, -1, 0, 5}, 2},
      {5, {0, -1, 0, -1}, 3},
      {3, {0, -1, 0}, 3},
  };
  session.settings.bannerOn = true;
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.count);
    RestartLoop();
    session.tags.lockedProfile = 0;
    pagesPrepared = 0;
    session.hooks.bannerCount = [&c](const ScreenSession&) { return c.count; };
    for (int expected : c.shown) {
      bannerPages.clear();
      hosttest::ScriptKeys({' '});
      ASSERT_TRUE(Pass(Words()));
      if (expected < 0) {
        EXPECT_TRUE(bannerPages.empty());
        EXPECT_FALSE(session.loop.bannerShown);
      } else {
        ASSERT_EQ(bannerPages.size(), 1u);
        EXPECT_EQ(bannerPages[0], (BannerPage{expected, std::min(c.count, 5)}));
      }
    }
    EXPECT_EQ(pagesPrepared, c.pagesPrepared);
  }
}

TEST_F(MainLoopTest, BannerPageHasItsOwnKeyLabels) {
  session.settings.bannerOn = true;
  session.hooks.bannerCount = [](const ScreenSession&) { return 2; };
  ASSERT_TRUE(Pass(Words()));
  EXPECT_EQ(Row(20, 2, 11), "Hilfe <F1>");
  EXPECT_EQ(Row(21, 2, 11), "Ende <F10>");
  EXPECT_EQ(Row(20, 74, 77), "    ");

  session.hooks.bannerWide = [](const ScreenSession&) { return true; };
  host::ActiveScreen().ClrScr();
  ASSERT_TRUE(Pass(Words()));
  EXPECT_EQ(Row(20, 2, 11), std::string(10, ' '));
  EXPECT_EQ(Row(21, 2, 11), std::string(10, ' '));
}

TEST_F(MainLoopTest, ChargerPageKeyLabels) {
  ASSERT_TRUE(Pass(Words()));
  EXPECT_EQ(Row(20, 74, 77), "<F1>");
  EXPECT_EQ(Row(24, 73, 77), "<F10>");
}

struct KeyLabel {
  int x, y;
  std::string text;  // as registered, "~" around the key; empty: no label
};

struct LabelCase {
  const char* name;
  DeviceKind kind;
  int reportWords;
  bool banner, wide, english;
  KeyLabel f1, f10;
};

// The text a label shows: the "~" markers are not drawn.
std::string Shown(const std::string& label) {
  std::string out;
  for (char c : label)
    if (c != '~') out += c;
  return out;
}

// Every row of the key-label table: text and place of both labels, and a click on the F10
// label ends the loop.
TEST_F(MainLoopTest, KeyLabelsOfEveryKindAndOfTheBanner) {
  // clang-format off
  const LabelCase cases[] = {
      {"banner", DeviceKind::Vkr, 67, true, false, true,
       {2, 20, "Help <~F1~>"}, {2, 21, "Exit <~F10~>"}},
      {"banner German", DeviceKind::Vkr, 67, true, false, false,
       {2, 20, "Hilfe <~F1~>"}, {2, 21, "Ende <~F10~>"}},
      {"wide banner", DeviceKind::Vkr, 67, true, true, true, {}, {}},
      {"Vkr", DeviceKind::Vkr, 67, false, false, true, {74, 20, "<~F1~>"}, {73, 24, "<~F10~>"}},
      {"KdxLaden", DeviceKind::KdxLaden, 76, false, false, false,
       {54, 4, " ~F1~,"}, {75, 4, " ~F10~"}},
      {"KdxFahren", DeviceKind::KdxFahren, 25, false, false, true,
       {57, 24, " ~F1~,"}, {74, 24, " ~F10~ "}},
      {"KdxFahralt", DeviceKind::KdxFahralt, 24, false, false, false,
       {57, 24, " ~F1~,"}, {74, 24, " ~F10~ "}},
      {"Ztr", DeviceKind::Ztr, 14, false, false, true,
       {52, 1, " help = ~F1~, "}, {75, 1, " ~F10~ "}},
      {"Generic", DeviceKind::Generic, 30, false, false, true,
       {52, 1, " help = ~F1~, "}, {75, 1, " ~F10~ "}},
  };
  // clang-format on
  tk::TheWaitSettings().ClickActivates = true;  // as start-up sets it
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    RestartLoop();
    tk::ResetInput();  // the F10 of the row before
    session.settings.english = c.english;
    session.settings.bannerOn = c.banner;
    session.hooks.bannerCount = [&c](const ScreenSession&) { return c.banner ? 2 : 0; };
    session.hooks.bannerWide = [&c](const ScreenSession&) { return c.wide; };
    if (c.kind == DeviceKind::Vkr) {
      UseProfile(1);
    } else {
      UseProfile(RegisterDriveProfile(session.tags, c.kind, c.reportWords));
    }
    host::ActiveScreen().ClrScr();
    ASSERT_TRUE(Pass(Words()));
    if (c.f1.text.empty()) {
      for (int row = 1; row <= host::kScreenRows; ++row)
        EXPECT_EQ(Row(row).find("F1"), std::string::npos) << "row " << row;
      continue;
    }
    for (const KeyLabel& label : {c.f1, c.f10}) {
      const std::string shown = Shown(label.text);
      EXPECT_EQ(Row(label.y, label.x, label.x + static_cast<int>(shown.size()) - 1), shown);
    }
    hosttest::ScriptClick(c.f10.x + static_cast<int>(Shown(c.f10.text).find("F10")), c.f10.y);
    EXPECT_FALSE(Pass(Words()));
  }
}

// The debug line: '|', 65 cells, then the busy counter or '|'.
std::string DebugLine(int cellsBefore, char first, char second, char end) {
  return "|" + std::string(cellsBefore, first) + std::string(65 - cellsBefore, second) + end;
}

TEST_F(MainLoopTest, BacklogMakesEveryOtherPassOnlyReceive) {
  session.settings.debugMode = true;
  ASSERT_TRUE(Pass(Words()));  // the page stands
  for (int i = 0; i < 24; ++i) Send(Words());
  source.countCap = 900;  // stays above 825 while reports are skipped
  const struct {
    char busy;
    bool drawn;
    bool keyTaken;
  } passes[] = {{'1', false, false}, {'2', true, false}, {'3', false, false}, {'|', true, true}};
  hosttest::ScriptKeys({'s'});
  for (const auto& p : passes) {
    SCOPED_TRACE(p.busy);
    host::ActiveScreen().Put(2, 2, host::Cell{'X', 7});
    starved = false;
    ASSERT_TRUE(RunPass(session));
    ASSERT_FALSE(starved);
    EXPECT_EQ(Row(25, 1, 67), DebugLine(900 / 64, '*', '-', p.busy));
    EXPECT_EQ(host::ActiveScreen().Get(2, 2).ch, p.drawn ? ' ' : 'X');
    EXPECT_EQ(session.settings.noSound, p.keyTaken);
  }
}

TEST_F(MainLoopTest, DebugLineShowsTheWaitingBytes) {
  struct {
    DeviceKind kind;
    int reportWords;
    int cap;
    int row;
  } cases[] = {
      {DeviceKind::Vkr, 67, 0, 25},
      {DeviceKind::Vkr, 67, 700, 25},
      {DeviceKind::Ztr, 14, 500, 2},
  };
  session.settings.debugMode = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    if (c.kind != DeviceKind::Vkr)
      UseProfile(RegisterDriveProfile(session.tags, c.kind, c.reportWords));
    source.countCap = 0;
    ASSERT_TRUE(Pass(Words()));
    for (int i = 0; i < 12; ++i) Send(Words());
    source.countCap = c.cap;
    starved = false;
    ASSERT_TRUE(RunPass(session));
    EXPECT_EQ(Row(c.row, 1, 67), DebugLine(c.cap / 64, '*', '-', '|'));
    source.data.resize(source.pos);  // the next report follows the last one taken
  }
}

TEST_F(MainLoopTest, TimeModeBarShowsTheSpareTimeAndWaitsForIt) {
  Settings& settings = session.settings;
  settings.debugMode = true;
  settings.timeMode = true;
  ASSERT_TRUE(Pass(Words(), 300));  // period (300 + 0) / 3 = 100, free ring 409 / 2 = 204
  int64_t before = host::MonotonicMillis();
  int32_t passStart = host::MillisOfDay() + 3000;
  ASSERT_TRUE(Pass(Words(), 3000));
  // The time of day counts hundredths: the wait of 204 ms reads as 200. Period
  // (200 + 3000 + 2 * 100) / 3 = 1133, free ring (409 + 204) / 2 = 306,
  // spare ((1133 - 306) * 64 / 1133 + 0) / 2 = 23: cells 0..23 '-', the rest '*'.
  EXPECT_EQ(Row(25, 1, 67), DebugLine(24, '-', '*', '|'));
  EXPECT_EQ(session.loop.loopPeriod, 1133);
  EXPECT_EQ(host::MonotonicMillis() - before, 3000 + 306);
  EXPECT_EQ(session.receiver.timeoutBase, passStart);  // each pass restarts the timeout
}

struct EndCase {
  const char* name;
  uint16_t key;
  bool testMode;
  bool ends;
  int exitCode;
};

TEST_F(MainLoopTest, KeysThatEndTheLoop) {
  const EndCase cases[] = {
      {"F10", keys::kF10, false, true, 0},
      {"Ctrl-C", keys::kCtrlC, false, true, 0},
      {"N outside the test", 'N', false, false, 0},
      {"N in the test", 'N', true, true, kTestEndExitCode},
      {"n in the test", 'n', true, true, kTestEndExitCode},
      {"Esc", keys::kEsc, false, false, 0},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    RestartLoop();
    session.deviceEvents = DeviceEvents{};
    std::vector<int32_t> offs;
    SetDeviceEventHandlers(
        session.deviceEvents, [] {}, [&offs](int32_t since) { offs.push_back(since); });
    session.settings.testMode = c.testMode;
    source.calls.clear();
    ASSERT_TRUE(Pass(Words()));
    hosttest::ScriptKeys({c.key});
    EXPECT_EQ(Pass(Words()), !c.ends);
    const MainLoop& loop = session.loop;
    EXPECT_EQ(loop.ended, c.ends);
    EXPECT_EQ(loop.exitCode, c.exitCode);
    // The end logs the switch-off at the time of the last pass and closes the port.
    EXPECT_EQ(offs, c.ends ? std::vector<int32_t>{loop.now} : std::vector<int32_t>{});
    EXPECT_EQ(source.calls.size(), c.ends ? 1u : 0u);
    if (c.ends) {
      EXPECT_EQ(source.calls[0].kind, MemoryByteSource::CallKind::Close);
      EXPECT_EQ(tk::CurrentWindow(), 0);
    }
  }
}

TEST_F(MainLoopTest, F10WhileWaitingForConnectionEndsAfterOnePass) {
  for (uint16_t key : {keys::kF10, keys::kCtrlC}) {
    SCOPED_TRACE(key);
    RestartLoop();
    source.data.clear();
    source.pos = 0;
    hosttest::ScriptKeys({key});
    EXPECT_FALSE(RunPass(session));
    EXPECT_FALSE(starved);  // it ended on the key, not on a dry line
    EXPECT_FALSE(session.deviceEvents.deviceOn);
    EXPECT_TRUE(session.loop.ended);
    EXPECT_EQ(session.loop.exitCode, 0);
    EXPECT_FALSE(RunPass(session));
  }
}

TEST_F(MainLoopTest, LogRowEveryIntervalMarkedOnThePage) {
  Settings& settings = session.settings;
  settings.logOn = true;
  settings.logSeconds = 5;
  int rows = 0, headers = 0;
  session.hooks.writeLogHeader = [&headers](ScreenSession&) { ++headers; };
  session.hooks.writeLogTime = [&rows](ScreenSession&) { ++rows; };
  std::string marks;
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(Pass(Words(), 1000));
    marks += static_cast<char>(host::ActiveScreen().Get(2, 2).ch);
  }
  EXPECT_EQ(marks, "*    *    * ");
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(headers, 1);
}

// The fault a user met: with a MORV charger the first row was all zeros, the first
// report having gone into the VKR table while the page and log were set up for MORV.
TEST_F(MainLoopTest, AMorvLogStartsWithMorvValues) {
  Settings& settings = session.settings;
  settings.logOn = true;
  settings.logSeconds = 0;
  std::vector<int> headers;
  std::vector<double> rows;
  session.hooks.writeLogHeader = [&headers](ScreenSession& session) {
    headers.push_back(session.tags.activeProfile);
  };
  session.hooks.writeLogValues = [&rows](ScreenSession& session) {
    rows.push_back(ActiveLinkProfile(session.tags).table[kPenerSlot].value);
  };
  std::vector<uint32_t> words = Words();
  words[kPenerSlot] =
      288;  // a MORV charger: 288 / 3600 in the MORV table, 288 / 28.8 in the VKR one
  ASSERT_TRUE(Pass(words, 1000));
  EXPECT_EQ(session.tags.activeProfile, 2);
  EXPECT_EQ(headers, std::vector<int>{2});
  EXPECT_EQ(rows, std::vector<double>{288 / 3600.0});
  framedProfile = session.tags.activeProfile;  // the charger's stream goes on: no new marker first
  ASSERT_TRUE(Pass(words, 1000));
  EXPECT_EQ(rows, (std::vector<double>{288 / 3600.0, 288 / 3600.0}));
  EXPECT_EQ(headers, std::vector<int>{2});
}

// A chosen table that cannot read the report (here a word its encoding refuses) gets its
// values from the next report; until then nothing of the other table is drawn or logged.
TEST_F(MainLoopTest, ATableThatCannotReadTheReportWaitsForTheNext) {
  session.settings.logOn = true;
  std::vector<double> rows;
  session.hooks.writeLogValues = [&rows](ScreenSession& session) {
    rows.push_back(ActiveLinkProfile(session.tags).table[kUBattSlot].value);
  };
  Profile(session.tags, 2).table[kUBattSlot].encoding = 3;  // non-negative 16 bits only
  std::vector<uint32_t> words = Words();
  words[kPenerSlot] = 288;
  words[kUBattSlot] = 0x9000;
  ASSERT_TRUE(Pass(words, 1000));
  EXPECT_EQ(session.tags.activeProfile, 2);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(host::ActiveScreen().Get(2, 2).ch, ' ');
  framedProfile = session.tags.activeProfile;
  words[kUBattSlot] = 18980;
  ASSERT_TRUE(Pass(words, 1000));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_DOUBLE_EQ(rows[0], 18980 / 131.072);
}

TEST_F(MainLoopTest, LostRowsAreMarkedOnTheTitleRow) {
  ASSERT_TRUE(Pass(Words()));
  EXPECT_EQ(host::ActiveScreen().Get(78, 2).ch, ' ');
  session.dataLog.rowsLost = 1;
  ASSERT_TRUE(Pass(Words()));
  EXPECT_EQ(host::ActiveScreen().Get(78, 2).ch, '!');
  session.dataLog.rowsLost = 0;
  session.protocol.rowsLost = 2;
  host::ActiveScreen().ClrScr();
  ASSERT_TRUE(Pass(Words()));
  EXPECT_EQ(host::ActiveScreen().Get(78, 2).ch, '!');
  session.dataLog = DataLog{};
}

TEST_F(MainLoopTest, LogTimeCountsFromTheEndOfTheMarking) {
  Settings& settings = session.settings;
  settings.logOn = true;
  settings.logSeconds = 1;
  session.hooks.preparePage = [](ScreenSession& session) {
    host::AdvanceFakeClock(7000);  // the user marks fields for seven seconds
    session.tags.lockedProfile = session.tags.activeProfile;
  };
  std::vector<int32_t> stamps;
  session.hooks.writeLogTime = [&stamps](ScreenSession&) {
    stamps.push_back(host::SecondsOfYear());
  };
  ASSERT_TRUE(Pass(Words(), 1000));
  EXPECT_EQ(session.loop.lastLogTime, host::SecondsOfYear());
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Pass(Words(), 300));
  ASSERT_EQ(stamps.size(), 2u);  // 7.0 s and 8.2 s after the marking began
  EXPECT_EQ(stamps[1] - stamps[0], 1);
}

}  // namespace
}  // namespace mon::looptest
