#include <algorithm>
#include <vector>

#include "monitor/app/test_mode.h"
#include "platform/keys.h"
#include "tests/app/main_loop_test_support.h"
#include "tests/support/scripted_input.h"

namespace mon::looptest {
namespace {

class TestModeTest : public MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    session.settings.testMode = true;
  }

  std::vector<uint32_t> Charger(double tEnd, double fOut) {
    std::vector<uint32_t> w = Words();
    w[kTEndSlot] = TEndWord(tEnd);
    w[kFOutSlot] = FOutWord(fOut);
    return w;
  }

  // A charger at normal temperature and full output until the average has settled.
  void WarmUp() {
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(Pass(Charger(60, 59000), 1000));
    host::ClearCapturedTones();
  }

  // Passes of one second until the loop ends or `limit` passes have run; the passes run.
  int RunUntilEnd(double tEnd, double fOut, int limit, int sKeyAt = 0) {
    for (int n = 1; n <= limit; ++n) {
      if (n == sKeyAt) hosttest::ScriptKeys({'S'});
      if (!Pass(Charger(tEnd, fOut), 1000)) return n;
    }
    return limit;
  }

  static std::vector<host::ToneRecord> Sounded() {
    std::vector<host::ToneRecord> tones;
    for (const host::ToneRecord& t : host::CapturedTones())
      if (t.hz != 0) tones.push_back(t);
    return tones;
  }
};

struct AlarmCase {
  const char* name;
  bool noSoundOption;
  int sKeyAt;  // pass of the hot phase at which 'S' is typed, 0 never
  bool tones;
};

TEST_F(TestModeTest, DeratingForMoreThan30sEndsTheTest) {
  const AlarmCase cases[] = {
      {"with sound", false, 0, true},
      {"NOSOUND", true, 0, false},
      {"S typed", false, 5, false},
  };
  for (const AlarmCase& c : cases) {
    SCOPED_TRACE(c.name);
    RestartLoop();
    session.settings.noSound = c.noSoundOption;
    ASSERT_NO_FATAL_FAILURE(WarmUp());
    // The alarm starts at the first hot pass; 31 s later it is more than 30 s old.
    EXPECT_EQ(RunUntilEnd(116, 45000, 40, c.sKeyAt), 32);
    const MainLoop& loop = session.loop;
    EXPECT_TRUE(loop.ended);
    EXPECT_EQ(loop.exitCode, kTestEndExitCode);
    std::vector<host::ToneRecord> tones = Sounded();
    if (!c.tones) {
      EXPECT_TRUE(tones.empty());
      continue;
    }
    const int expected[] = {440, 494, 554, 622, 698, 784, 880, 988, 1109, 1245, 1397, 1568, 1760};
    ASSERT_EQ(tones.size(), std::size(expected));
    for (size_t i = 0; i < tones.size(); ++i) {
      EXPECT_EQ(tones[i].hz, expected[i]) << i;
      EXPECT_EQ(tones[i].ms, 30) << i;
    }
    EXPECT_EQ(host::CapturedTones().back().hz, 0);  // silence at the end
    session.settings.noSound = false;
  }
}

TEST_F(TestModeTest, AlarmOverMidnightEndsTheTest) {
  host::UseFakeClock(At(23, 59, 10));
  session.receiver.timeoutBase = host::MillisOfDay();
  ASSERT_NO_FATAL_FAILURE(WarmUp());           // until 23:59:40
  EXPECT_EQ(RunUntilEnd(116, 45000, 40), 32);  // 23:59:41 to 00:00:12
  EXPECT_EQ(session.loop.exitCode, kTestEndExitCode);
}

TEST_F(TestModeTest, NoEndWithoutDeratingOrWhenItStops) {
  ASSERT_NO_FATAL_FAILURE(WarmUp());
  // Hot but only 3 % down: no alarm.
  EXPECT_EQ(RunUntilEnd(117, 57230, 40), 40);
  EXPECT_EQ(session.loop.alarmStart, 0);
  // 20 s of derating, one pass below the limit, then the 30 s start again.
  EXPECT_EQ(RunUntilEnd(116, 45000, 20), 20);
  EXPECT_NE(session.loop.alarmStart, 0);
  ASSERT_TRUE(Pass(Charger(115, 50000), 1000));
  EXPECT_EQ(session.loop.alarmStart, 0);
  EXPECT_EQ(RunUntilEnd(116, 45000, 40), 32);
  EXPECT_TRUE(Sounded().size() == 13u);
}

TEST_F(TestModeTest, ReferenceFollowsTheOutputWhileCool) {
  // A charger whose normal output is 50 kHz: 2 % down when hot is no derating.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(Pass(Charger(60, 50000), 1000));
  EXPECT_EQ(RunUntilEnd(116, 49000, 40), 40);
  // Between 110 and 115 the reference stays: far below it the test ends.
  EXPECT_EQ(RunUntilEnd(112, 50000, 20), 20);
  EXPECT_EQ(RunUntilEnd(116, 40000, 40), 32);
}

TEST_F(TestModeTest, WithoutTheTestModeNothingIsSupervised) {
  session.settings.testMode = false;
  ASSERT_NO_FATAL_FAILURE(WarmUp());
  EXPECT_EQ(RunUntilEnd(116, 45000, 40), 40);
  EXPECT_EQ(RunUntilEnd(119, 59000, 3), 3);
  EXPECT_TRUE(host::CapturedTones().empty());
}

TEST_F(TestModeTest, OverheatingSoundsTheSirenAndRedrawsEachPass) {
  for (bool noSound : {false, true}) {
    SCOPED_TRACE(noSound);
    RestartLoop();
    session.settings.noSound = noSound;
    ASSERT_NO_FATAL_FAILURE(WarmUp());
    pagesPrepared = 0;
    for (int pass = 1; pass <= 3; ++pass) {
      host::ClearCapturedTones();
      host::ActiveScreen().Put(40, 12, host::Cell{'X', 7});
      ASSERT_TRUE(Pass(Charger(119, 59000), 1000));
      EXPECT_EQ(pagesPrepared, pass);
      EXPECT_EQ(host::ActiveScreen().Get(40, 12).ch, ' ');  // cleared
      std::vector<host::ToneRecord> tones = Sounded();
      if (noSound) {
        EXPECT_TRUE(tones.empty());
        continue;
      }
      // 6 Hz steps: up from 1320 to 3960 Hz, down to 1200 Hz, 1 ms each.
      ASSERT_EQ(tones.size(), 441u + 461u);
      EXPECT_EQ(tones.front().hz, 1320);
      EXPECT_EQ(tones[440].hz, 3960);
      EXPECT_EQ(tones[441].hz, 3960);
      EXPECT_EQ(tones.back().hz, 1200);
      EXPECT_TRUE(std::all_of(tones.begin(), tones.end(),
                              [](const host::ToneRecord& t) { return t.ms == 1; }));
      EXPECT_EQ(host::CapturedTones().back().hz, 0);
    }
    EXPECT_FALSE(session.loop.ended);
  }
}

}  // namespace
}  // namespace mon::looptest
