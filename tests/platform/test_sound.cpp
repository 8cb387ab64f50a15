#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/sound.h"

namespace {

using host::ToneRecord;

bool operator==(const ToneRecord& a, const ToneRecord& b) { return a.hz == b.hz && a.ms == b.ms; }

class SoundTest : public testing::Test {
 protected:
  void SetUp() override {
    host::UseFakeClock({});
    host::ResetSound();
  }
  void TearDown() override {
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
  const std::vector<ToneRecord> expected = {{440, 100}, {0, 50}, {880, 20}, {990, 5}, {0, 0}};
  ASSERT_EQ(host::CapturedTones().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(host::CapturedTones()[i] == expected[i])
        << i << ": " << host::CapturedTones()[i].hz << " Hz " << host::CapturedTones()[i].ms << " ms";
}

TEST_F(SoundTest, RepeatsAreNoChange) {
  host::SetSoundBackend(host::SoundBackend::Capture);
  host::NoSound();  // already silent
  host::Sound(500);
  host::Delay(10);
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
  host::ResetSound();
  EXPECT_TRUE(host::CapturedTones().empty());
  EXPECT_EQ(host::CurrentSoundBackend(), host::SoundBackend::Silent);
}

TEST_F(SoundTest, SwitchingBackendsEndsATone) {
  host::SetSoundBackend(host::SoundBackend::Capture);
  host::Sound(700);
  host::Delay(40);
  host::SetSoundBackend(host::SoundBackend::Capture);
  ASSERT_EQ(host::CapturedTones().size(), 2u);
  EXPECT_EQ(host::CapturedTones()[0].ms, 40);
  EXPECT_EQ(host::CapturedTones()[1].hz, 0);
}

}  // namespace
