/*
 * Tests the log of who switched the device on and for how long, down to the exact file contents. A
 * switch-on event asks for a name and writes the first half of a line; the switch-off event adds
 * the second half and ends the line. The fixture ties the device events to the log, fixes the
 * clock and supplies known tag values, so that whole files can be compared as strings. Further
 * tests cover the name question with its window and timeout, time stamps across midnight and New
 * Year, the stopwatch correction, and the exits on file errors.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "log_test_support.h"
#include "monitor/app/loop_hooks.h"
#include "monitor/app/main_loop.h"
#include "monitor/core/device_events.h"
#include "monitor/screens/onoff_log.h"
#include "platform/keys.h"
#include "tests/support/scripted_input.h"

namespace mon {
namespace {

using logtest::UseTags;

// One file line covers a whole period: name, switch-on time and ten values, then the word Off, the
// switch-off time and the same ten values again.
const std::string kHeader =
    "Name;TOn;U_BATT;AHZ;T_BATT;T_K\x9AHL;KMZ;LADU4;GENER;RECUP;TLADU;TENER;Off;TOff;"
    "U_BATT;AHZ;T_BATT;T_K\x9AHL;KMZ;LADU4;GENER;RECUP;TLADU;TENER;";

host::DateTime At(int year, int month, int day, int hour, int minute, int second) {
  return host::DateTime{year, month, day, 0, hour, minute, second, 0};
}

// The cast through uint8_t keeps characters above 0x7F in one byte: with a signed char, 0x81 would
// otherwise be widened to 0xFF81 and match no typed character.
std::vector<uint16_t> Typed(const std::string& text) {
  std::vector<uint16_t> keys;
  for (char c : text) keys.push_back(static_cast<uint8_t>(c));
  return keys;
}
std::vector<uint16_t> Then(std::vector<uint16_t> keys, std::initializer_list<uint16_t> more) {
  keys.insert(keys.end(), more);
  return keys;
}

class OnOffLogTest : public logtest::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    host::UseFakeClock(At(2026, 12, 22, 14, 5, 9));
    session.settings.checkUser = true;
    // Wires the events directly to the log, so tests that never call InstallOnOffLog can still
    // switch the device on and off.
    SetDeviceEventHandlers(
        session.deviceEvents, [this] { LogDeviceOn(session); },
        [this](int32_t offSince) { LogDeviceOff(session, offSince); });
    // No RECUP: its columns stay empty.
    UseTags(session, {{"U_BATT", "###.##", 48.5},
                      {"AHZ", "####", 12},
                      {"T_BATT", "###", 25},
                      {"T_K\x9AHL", "###.#", 30.5},
                      {"KMZ", "#####.#", 1234.5},
                      {"LADU4", "##", 3},
                      {"GENER", "####", 100},
                      {"TLADU", "###", 5},
                      {"TENER", "#####", 7}});
  }
  void TearDown() override {
    // The event handlers and the onNameKey hook capture this fixture, so they are dropped before
    // it is destroyed.
    session.onOff = OnOffLog{};
    session.deviceEvents = DeviceEvents{};
    session.loop = MainLoop{};
    LogTest::TearDown();
  }

  void SetValue(const char* name, double value) {
    ActiveSlot(session.tags, FindTagSlot(session.tags, name)).value = value;
  }
  // Keys as a user types them: the next one arrives once the question has shown the last.
  void TypeSlowly(const std::vector<uint16_t>& keys) {
    // Only the first key is scripted here. The others follow one at a time from the onNameKey
    // hook, which lets a test look at the screen between two keys.
    typing_ = keys;
    next_ = 0;
    // With nothing to type no hook is installed, and the question runs into its timeout.
    if (typing_.empty()) return;
    hosttest::ScriptKeys({typing_[next_++]});
    session.onOff.onNameKey = [this](uint16_t) {
      if (next_ < typing_.size()) hosttest::ScriptKeys({typing_[next_++]});
    };
  }
  std::vector<uint16_t> typing_;
  size_t next_ = 0;

  // A switch-on with the name typed and Enter.
  void SwitchOn(const std::string& typed) {
    // The whole name is queued beforehand, because DeviceOnEvent returns only after the question
    // has been answered.
    hosttest::ScriptText(typed + "\r");
    DeviceOnEvent(session.deviceEvents);
    // A key left over would mean that the question ended early or was not asked at all.
    EXPECT_TRUE(hosttest::ScriptEmpty());
  }
};

// The fixture's values in header order, each in its tag's own format: 48.5 with "###.##" gives
// 48.50. The empty place between 100 and 5 is RECUP.
constexpr const char* kValues = "48.50;12;25;30.5;1234.5;3;100;;5;7;";

// ---- the file over several periods and runs --------------------------------------------

TEST_F(OnOffLogTest, TwoPeriodsThenANewRun) {
  InstallOnOffLog(session);
  EXPECT_EQ(ReadFile(kOnOffLogName), kHeader + "\r\n");

  SwitchOn("Anna");
  EXPECT_TRUE(session.deviceEvents.deviceOn);
  EXPECT_EQ(session.onOff.userName, "Anna");
  host::AdvanceFakeClock(3600 * 1000);
  // Changed while the device is on: the first Off half and both halves of Bob's line show the new
  // value, rounded from 50.126 to 50.13, while Anna's first half keeps 48.50.
  SetValue("U_BATT", 50.126);
  // The event carries the second at which the silence began, not the present one. The clock stands
  // at 15:05:09, so the log must show 15:05:03.
  DeviceOffEvent(session.deviceEvents, host::SecondsOfYear() - 6);
  EXPECT_FALSE(session.deviceEvents.deviceOn);

  host::AdvanceFakeClock(60 * 1000);
  SwitchOn("Bob");
  host::AdvanceFakeClock(30 * 1000);
  DeviceOffEvent(session.deviceEvents, host::SecondsOfYear());

  // Bob's line is already ended, so the new start adds a CR LF of its own, which shows up as an
  // empty line between two runs.
  InitOnOffLog(session.settings);  // the next run
  EXPECT_EQ(ReadFile(kOnOffLogName),
            kHeader + "\r\n" + "Anna;22.12.26 14:05:09;" + kValues +
                "Off;22.12.26 15:05:03;50.13;12;25;30.5;1234.5;3;100;;5;7;\r\n" +
                "Bob;22.12.26 15:06:09;50.13;12;25;30.5;1234.5;3;100;;5;7;" +
                "Off;22.12.26 15:06:39;50.13;12;25;30.5;1234.5;3;100;;5;7;\r\n" + "\r\n");
  EXPECT_EQ(Scr().bellCount, 4u);  // each question and each switch-off
}

// A start appends CR LF to a file with contents without looking at how the last line ends: a
// finished line is followed by an empty one, an unfinished one is closed. A missing or empty file
// gets the header instead.
TEST_F(OnOffLogTest, StartEndsWhatTheLastRunLeft) {
  const std::string unfinished = "Anna;22.12.26 14:05:09;" + std::string(kValues);
  const struct {
    const char* name;
    // Tells a missing file from an empty one, since both have an empty text in before.
    bool exists;
    std::string before;
    std::string after;
  } cases[] = {
      {"no file yet", false, "", kHeader + "\r\n"},
      {"finished lines get an empty line", true, kHeader + "\r\n", kHeader + "\r\n\r\n"},
      {"an unfinished line is ended", true, kHeader + "\r\n" + unfinished,
       kHeader + "\r\n" + unfinished + "\r\n"},
      // Emptied by a rotation (copytruncate): a file as new.
      {"an empty file gets the header", true, "", kHeader + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case leaves its file behind; without the removal the "no file yet" condition
    // would depend on the order of the cases.
    std::filesystem::remove(HostPath(kOnOffLogName));
    if (c.exists) WriteFile(kOnOffLogName, c.before);
    InitOnOffLog(session.settings);
    EXPECT_EQ(ReadFile(kOnOffLogName), c.after);
  }
}

TEST_F(OnOffLogTest, AFileMovedAwayDuringTheRunStartsWithAWholeHeaderLine) {
  InstallOnOffLog(session);
  SwitchOn("Anna");
  // Anna's half line goes away with the old file. The switch-off then creates a new one and has to
  // write the header first, so its Off half stands on a line of its own without a name.
  std::filesystem::rename(HostPath(kOnOffLogName), HostPath("OLD.CSV"));
  DeviceOffEvent(session.deviceEvents, host::SecondsOfYear());
  SwitchOn("Bob");
  EXPECT_EQ(ReadFile(kOnOffLogName), kHeader + "\r\nOff;22.12.26 14:05:09;" + kValues +
                                         "\r\nBob;22.12.26 14:05:09;" + kValues);
}

TEST_F(OnOffLogTest, TheProgramEndLogsTheSwitchOff) {
  InstallOnOffLog(session);
  SwitchOn("Anna");
  host::AdvanceFakeClock(125 * 1000);
  // No loop runs here to keep its time current, so the test sets it to the clock's second:
  // 14:05:09 plus 125 s is 14:07:14.
  session.loop.now = host::SecondsOfYear();
  // Leaving with the device still on counts as a switch-off: the open line gets its Off half and
  // the state is cleared.
  ExitSequence(session, LoopHooks{});
  EXPECT_FALSE(session.deviceEvents.deviceOn);
  EXPECT_EQ(ReadFile(kOnOffLogName), kHeader + "\r\nAnna;22.12.26 14:05:09;" + kValues +
                                         "Off;22.12.26 14:07:14;" + kValues + "\r\n");
}

TEST_F(OnOffLogTest, WithoutCheckUserOnlyTheStateIsKept) {
  session.settings.checkUser = false;
  InstallOnOffLog(session);
  // A bait: if the name question came up after all, it would take this key and the ScriptEmpty
  // check below would fail.
  hosttest::ScriptText("x");
  DeviceOnEvent(session.deviceEvents);
  EXPECT_TRUE(session.deviceEvents.deviceOn);
  DeviceOffEvent(session.deviceEvents, host::SecondsOfYear());
  EXPECT_FALSE(session.deviceEvents.deviceOn);
  EXPECT_FALSE(Exists(kOnOffLogName));
  EXPECT_FALSE(hosttest::ScriptEmpty());  // nobody asked for a name
  EXPECT_EQ(Scr().bellCount, 0u);
}

// ---- the name question ------------------------------------------------------------------

struct NameCase {
  const char* name;
  std::vector<uint16_t> keys;
  std::string userName;
  // True if the question ends by waiting; what was typed until then is still taken as the name.
  bool timesOut;
};
// googletest finds this overload by the argument's type and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameQuestion : public OnOffLogTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameQuestion, TakesTheTypedName) {
  const NameCase& c = GetParam();
  // Covers the screen with a pattern, so that a cell the window fails to restore shows up in the
  // comparison with the snapshot.
  FillPattern();
  const Snapshot before = Snap();
  const int caller = tk::CurrentWindow();
  TypeSlowly(c.keys);
  const int64_t start = host::MonotonicMillis();

  AskUserName(session.onOff);

  const int64_t waited = host::MonotonicMillis() - start;
  EXPECT_EQ(session.onOff.userName, c.userName);
  if (c.timesOut) {
    // The clock is fake and typing takes no time on it, so a case either waits just over the
    // timeout or exactly 0 ms.
    EXPECT_GT(waited, kNameTimeoutMs);
    EXPECT_LT(waited, kNameTimeoutMs + 100);
  } else {
    EXPECT_EQ(waited, 0);
  }
  EXPECT_TRUE(hosttest::ScriptEmpty());
  EXPECT_TRUE(tk::TheInput().KeyQueue.empty());
  // The question must leave no trace: its window is closed, the caller's window is current again
  // and the screen is as before.
  EXPECT_EQ(tk::WindowDescriptor(2), nullptr);
  EXPECT_EQ(tk::CurrentWindow(), caller);
  EXPECT_TRUE(Snap() == before);
  EXPECT_EQ(Scr().bellCount, 1u);
}

// In "backspace" the first two \b meet an empty name and do nothing; then A, n, x, one x removed
// and a give "Ana". Of 85 characters the last five are dropped, yet Enter still ends the question.
// Esc or F10 as the first key gives an empty name at once. The case names become test names, where
// googletest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    OnOffLog, NameQuestion,
    ::testing::Values(NameCase{"nothing_typed_times_out", {}, "", true},
                      NameCase{"enter", Typed("Anna\r"), "Anna", false},
                      NameCase{"no_enter_times_out_with_the_name", Typed("Ann"), "Ann", true},
                      NameCase{"esc_alone", {keys::kEsc}, "", false},
                      NameCase{"f10_alone", {keys::kF10}, "", false},
                      NameCase{"backspace", Typed("\b\bAnx\ba\r"), "Ana", false},
                      NameCase{"eighty_characters_kept", Typed(std::string(85, 'x') + "\r"),
                               std::string(80, 'x'), false},
                      NameCase{"umlaut", Typed("J\x81rg\r"), "J\x81rg", false},
                      NameCase{"control_and_function_keys_ignored",
                               Then(Typed("A\x01\x1A"), {keys::kF5, 'b', keys::kTab, keys::kEnter}),
                               "Ab", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnOffLogTest, NameWindowShowsTitleAndTheNameAsTyped) {
  std::vector<std::string> rows;
  // 42 characters for a row of 39, from column 21 to 59, so the last three no longer fit.
  const std::string longName = "A" + std::string(38, 'a') + "bcd";
  TypeSlowly(Typed("An\b" + longName.substr(1) + "\r"));
  // Keeps the hook set by TypeSlowly. The wrapper has to call it after reading the row, or no
  // further key would arrive and the question would time out.
  auto feed = session.onOff.onNameKey;
  session.onOff.onNameKey = [&rows, feed](uint16_t key) {
    rows.push_back(RowText(11, 21, 59));
    feed(key);
  };
  AskUserName(session.onOff);
  // The hook refers to the local rows and must not outlive this test.
  session.onOff.onNameKey = nullptr;
  // One row per key: "An" and the backspace make 3, then 41 more characters and Enter, together
  // 45, which is 42 + 3.
  ASSERT_EQ(rows.size(), longName.size() + 3);
  EXPECT_EQ(rows[0], "A" + std::string(38, ' '));
  EXPECT_EQ(rows[1], "An" + std::string(37, ' '));
  EXPECT_EQ(rows[2], "A" + std::string(38, ' '));
  // A name wider than the row scrolls it: the row shows the part typed last.
  EXPECT_EQ(rows.back(), "bcd" + std::string(36, ' '));
  EXPECT_EQ(session.onOff.userName, longName);
}

TEST_F(OnOffLogTest, NameWindowFrameAndTitle) {
  std::string top, bottom;
  // Reads the frame while the question is still open; once AskUserName returns, the window is
  // gone.
  session.onOff.onNameKey = [&](uint16_t) {
    top = RowText(10, 20, 60);
    bottom = RowText(12, 20, 60);
  };
  hosttest::ScriptText("\r");
  AskUserName(session.onOff);
  session.onOff.onNameKey = nullptr;
  // The CP437 corners and lines of a single frame, 41 columns wide with 39 inside.
  EXPECT_EQ(top.front(), '\xDA');
  EXPECT_EQ(top.back(), '\xBF');
  EXPECT_NE(top.find("Geben Sie Ihren Namen ein"), std::string::npos);
  EXPECT_EQ(bottom, "\xC0" + std::string(39, '\xC4') + "\xD9");
}

// ---- time stamps ------------------------------------------------------------------------

TEST(OnOffStamps, TheEndRecordCarriesTheDateTheSilenceBegan) {
  const struct {
    const char* name;
    host::DateTime now;
    host::DateTime began;
    const char* stamp;
  } cases[] = {
      {"same day", At(2026, 12, 22, 15, 5, 9), At(2026, 12, 22, 15, 5, 3), "22.12.26 15:05:03"},
      {"after midnight", At(2026, 12, 22, 0, 0, 4), At(2026, 12, 21, 23, 59, 58),
       "21.12.26 23:59:58"},
      {"turn of the year", At(2027, 1, 1, 0, 0, 4), At(2026, 12, 31, 23, 59, 58),
       "31.12.26 23:59:58"},
      {"into a leap day", At(2028, 2, 29, 0, 0, 3), At(2028, 2, 28, 23, 59, 59),
       "28.02.28 23:59:59"},
      {"into March", At(2027, 3, 1, 0, 0, 2), At(2027, 2, 28, 23, 59, 58), "28.02.27 23:59:58"},
      {"a year 2000 stamp", At(2000, 1, 2, 9, 5, 7), At(2000, 1, 2, 9, 5, 1), "02.01.00 09:05:01"},
  };
  // OffMomentDate gets the start of the silence only as a second of the year and has to find the
  // date from it. On 1 January 2027 a second from the end of December must belong to 2026, so the
  // stamp reads 31.12.26.
  for (const auto& c : cases) {
    EXPECT_EQ(OnOffTimeStamp(OffMomentDate(c.now, host::SecondsOfYear(c.began))), c.stamp)
        << c.name;
  }
}

TEST_F(OnOffLogTest, ASilenceBeforeMidnightIsLoggedWithItsOwnDate) {
  host::UseFakeClock(At(2026, 12, 21, 23, 59, 0));
  SwitchOn("Anna");
  const int32_t began = host::SecondsOfYear(At(2026, 12, 21, 23, 59, 58));
  // The silence lasts from 23:59:58 to 00:00:04, six seconds, and the Off half must carry the day
  // on which it began.
  host::AdvanceFakeClock(64 * 1000);  // 00:00:04 on the 22nd
  DeviceOffEvent(session.deviceEvents, began);
  EXPECT_EQ(ReadFile(kOnOffLogName), kHeader + "\r\nAnna;21.12.26 23:59:00;" + kValues +
                                         "Off;21.12.26 23:59:58;" + kValues + "\r\n");
}

TEST(OnOffStamps, OffTimeCountsAcrossTheTurnOfTheYear) {
  const int32_t lastSecond = host::SecondsOfYear(At(2026, 12, 31, 23, 59, 58));
  const int32_t firstSecond = host::SecondsOfYear(At(2027, 1, 1, 0, 0, 4));
  // Two seconds up to midnight and four after it; a plain difference would be negative, as the
  // count starts again with the year.
  EXPECT_EQ(SecondsBetween(lastSecond, firstSecond), 6);
  EXPECT_EQ(SecondsBetween(firstSecond, firstSecond + 90), 90);
  EXPECT_EQ(SecondsBetween(firstSecond, firstSecond), 0);
}

// ---- the stopwatch ----------------------------------------------------------------------

TEST_F(OnOffLogTest, TheStopwatchSkipsTheTimeTheDeviceWasOff) {
  session.settings.checkUser = false;
  InstallOnOffLog(session);
  // The time off is added away from zero: 50000 becomes 50100, -50000 becomes -50100, and 0 stays
  // 0.
  const struct {
    int32_t start;
    int32_t expected;  // after 100 s off
  } cases[] = {{50000, 50100}, {-50000, -50100}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    DeviceOnEvent(session.deviceEvents);  // the first switch-on has no off time to skip
    session.loop.stopwatchStart = c.start;
    host::AdvanceFakeClock(20 * 1000);
    // The time off counts from the start of the silence: these 6 s and the 94 s below make the 100
    // s.
    const int32_t began = host::SecondsOfYear() - 6;
    DeviceOffEvent(session.deviceEvents, began);
    // The switch-off itself leaves the start alone; the correction comes with the next switch-on.
    EXPECT_EQ(session.loop.stopwatchStart, c.start);
    host::AdvanceFakeClock(94 * 1000);
    DeviceOnEvent(session.deviceEvents);
    EXPECT_EQ(session.loop.stopwatchStart, c.expected);
    DeviceOffEvent(session.deviceEvents, host::SecondsOfYear());
    // Clears the remembered switch-off, so that the next case again begins with a first switch-on.
    session.onOff = OnOffLog{};
  }
}

// ---- failures ---------------------------------------------------------------------------

TEST_F(OnOffLogTest, AFileThatCannotBeOpenedEndsWithCodeOne) {
  // In this style the child process runs the test again from its beginning, so the directory and
  // the settings it needs must be made inside this test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A directory under the log's name makes opening the file fail.
  std::filesystem::create_directory(HostPath(kOnOffLogName));
  EXPECT_EXIT(InitOnOffLog(session.settings), ::testing::ExitedWithCode(kOnOffOpenFailCode),
              "ONOFFLOG.CSV kann nicht ge");
  session.settings.english = true;
  EXPECT_EXIT(InitOnOffLog(session.settings), ::testing::ExitedWithCode(kOnOffOpenFailCode),
              "ONOFFLOG.CSV cannot be opened");
}

TEST_F(OnOffLogTest, AFailedWriteEndsWithTheIoErrorReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FullDiskFile(kOnOffLogName);
  // Each statement exits in its own child process, so one test can cover the start, the switch-on
  // and the switch-off one after the other.
  EXPECT_EXIT(InitOnOffLog(session.settings), ::testing::ExitedWithCode(101), "Runtime error 101");
  EXPECT_EXIT(SwitchOn("Anna"), ::testing::ExitedWithCode(101), "Runtime error 101");
  EXPECT_EXIT(LogDeviceOff(session, host::SecondsOfYear()), ::testing::ExitedWithCode(101),
              "Runtime error 101");
}

}  // namespace
}  // namespace mon
