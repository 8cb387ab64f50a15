/*
 * Runs the sound layer on a fake clock, so that tones and pauses take no real time and durations
 * are exact. The capture backend is checked through its list of pitch changes, the bell backend
 * through a display that counts its rings. The fixtures reset the sound state around each test,
 * because backend, running tone and records are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/headless_backend.h"
#include "platform/sound.h"
#include "platform/terminal.h"

namespace {

using host::ToneRecord;

// Argument lookup from inside gtest would not find an operator in this unnamed namespace, so the
// tests compare record by record with EXPECT_TRUE.
bool operator==(const ToneRecord& a, const ToneRecord& b) { return a.hz == b.hz && a.ms == b.ms; }

class SoundTest : public testing::Test {
 protected:
  void SetUp() override {
    host::UseFakeClock({});
    host::ResetSound();
  }
  void TearDown() override {
    // Ends the sound state while the fake clock that timed it still runs.
    host::ResetSound();
    host::UseRealClock();
  }
};

TEST_F(SoundTest, CaptureRecordsEveryChangeWithItsDuration) {
  host::SetSoundBackend(host::SoundBackend::Capture);
  host::Tone(440, 100);
  host::Delay(50);
  host::Sound(880);
  host::Delay(20);
  host::Sound(990);  // a new pitch ends the previous one
  host::Delay(5);
  host::NoSound();
  // A record gets its duration when the next change comes. Tone falls silent by itself after 100
  // ms, so the pause of 50 ms has its own entry, and the final silence still stands at 0.
  const std::vector<ToneRecord> expected = {{440, 100}, {0, 50}, {880, 20}, {990, 5}, {0, 0}};
  ASSERT_EQ(host::CapturedTones().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(host::CapturedTones()[i] == expected[i])
        << i << ": " << host::CapturedTones()[i].hz << " Hz " << host::CapturedTones()[i].ms
        << " ms";
}

TEST_F(SoundTest, RepeatsAreNoChange) {
  host::SetSoundBackend(host::SoundBackend::Capture);
  host::NoSound();  // already silent
  host::Sound(500);
  host::Delay(10);
  // The same pitch again continues the tone: one record of 10 + 10 = 20 ms, then the silence.
  host::Sound(500);
  host::Delay(10);
  host::NoSound();
  ASSERT_EQ(host::CapturedTones().size(), 2u);
  EXPECT_EQ(host::CapturedTones()[0].hz, 500);
  EXPECT_EQ(host::CapturedTones()[0].ms, 20);
  host::ClearCapturedTones();
  EXPECT_TRUE(host::CapturedTones().empty());
}

TEST_F(SoundTest, SilentAndResetRecordNothing) {
  EXPECT_EQ(host::CurrentSoundBackend(), host::SoundBackend::Silent);
  host::Tone(1000, 30);
  EXPECT_TRUE(host::CapturedTones().empty());
  host::SetSoundBackend(host::SoundBackend::Capture);
  host::Sound(300);
  // Drops the records and also returns to the silent backend.
  host::ResetSound();
  EXPECT_TRUE(host::CapturedTones().empty());
  EXPECT_EQ(host::CurrentSoundBackend(), host::SoundBackend::Silent);
}

TEST_F(SoundTest, SwitchingBackendsEndsATone) {
  host::SetSoundBackend(host::SoundBackend::Capture);
  host::Sound(700);
  host::Delay(40);
  // Even choosing the backend already in use ends the tone: its 40 ms are recorded and a silence
  // follows.
  host::SetSoundBackend(host::SoundBackend::Capture);
  ASSERT_EQ(host::CapturedTones().size(), 2u);
  EXPECT_EQ(host::CapturedTones()[0].ms, 40);
  EXPECT_EQ(host::CapturedTones()[1].hz, 0);
}

class BellCounter final : public host::DisplayAdapter {
 public:
  void Present(const host::Screen&) override {}
  void Bell() override { ++bells; }
  int bells = 0;
};

// Puts the counting display in place of the terminal and selects the bell.
class BellTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    host::UseDisplay(display);
    host::SetSoundBackend(host::SoundBackend::Bell);
  }
  void TearDown() override {
    // The layer refers to the member display, so it must be given another one before the fixture
    // is destroyed.
    host::UseDisplay(host::HeadlessDisplay());
    SoundTest::TearDown();
  }
  BellCounter display;
};

// Without a console that takes the tone ioctl (a pty, a pipe) the terminal bell rings.
TEST_F(SoundTest, WithoutAConsoleTheBellIsChosen) {
  host::SoundInit();
  EXPECT_EQ(host::CurrentSoundBackend(), host::SoundBackend::Bell);
}

// A tone that starts rings once; a tone within 200 ms of the last bell rings not at all.
TEST_F(BellTest, AtMostOneBellIn200Ms) {
  // The 200 ms count from bell to bell, and the first tone uses 10 of them: a pause of 189 puts
  // the second tone at 199 ms, too early, and 190 puts it at exactly 200, which rings.
  struct Case {
    int pauseMs;  // silence before the second tone, after a first tone of 10 ms
    int bells;
  } cases[] = {{189, 1}, {190, 2}, {0, 1}, {500, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pauseMs);
    // Moves past the bell of the previous case, which could otherwise swallow the first ring of
    // this one.
    host::Delay(1000);
    display.bells = 0;
    host::Tone(440, 10);
    host::Delay(c.pauseMs);
    host::Tone(880, 10);
    EXPECT_EQ(display.bells, c.bells);
  }
}

// The test mode's siren: 881 tones of 1 ms, about 0.9 s, rings at 0, 200, 400, 600, 800 ms.
TEST_F(BellTest, ASirenRingsFiveTimesNot881) {
  host::Delay(1000);
  for (int i = 220; i <= 660; ++i) host::Tone(6 * i, 1);
  for (int i = 660; i >= 200; --i) host::Tone(6 * i, 1);
  host::NoSound();
  EXPECT_EQ(display.bells, 5);
}

TEST_F(BellTest, SilentAndCaptureRingNothing) {
  for (auto backend : {host::SoundBackend::Silent, host::SoundBackend::Capture}) {
    host::SetSoundBackend(backend);
    // Long enough that the limit between bells cannot be the reason for the silence.
    host::Delay(1000);
    host::Tone(440, 30);
  }
  EXPECT_EQ(display.bells, 0);
}

}  // namespace
