#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/tty_backend.h"

namespace {

// The tty backend on a pseudo-terminal put in place of stdin and stdout for the test.
class TtyInputTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    host::UseFakeClock({});
    started_ = host::TtyStart(true);
  }
  void TearDown() override {
    host::TtyStop();
    host::UseRealClock();
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    for (int fd : {savedIn_, savedOut_, slave_, master_}) close(fd);
  }
  void Type(const char* bytes) { ASSERT_GT(write(master_, bytes, strlen(bytes)), 0); }
  // Polls as the toolkit does until the key arrives (the pty passes it on at its own pace).
  uint16_t NextKey() {
    auto& input = host::TtyInput();
    for (int i = 0; i < 1000 && !input.KeyWaiting(); ++i) usleep(1000);
    return input.KeyWaiting() ? input.ReadKey() : 0;
  }

  int master_ = -1, slave_ = -1, savedIn_ = -1, savedOut_ = -1;
  bool started_ = false;
};

TEST_F(TtyInputTest, KeyPollsReadNothingWhileTheTerminalIsSilent) {
  ASSERT_TRUE(started_);
  uint64_t before = host::TtyInputReads();
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(host::TtyInput().KeyWaiting());
  EXPECT_EQ(host::TtyInputReads(), before);

  Type("a");
  EXPECT_EQ(NextKey(), 'a');
  EXPECT_GT(host::TtyInputReads(), before);
}

// Another program may leave VMIN above one on the terminal; a key still comes at once.
TEST_F(TtyInputTest, AKeyArrivesWhateverVminAnotherProgramSets) {
  ASSERT_TRUE(started_);
  termios t{};
  ASSERT_EQ(tcgetattr(slave_, &t), 0);
  t.c_cc[VMIN] = 5;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
  Type("a");
  EXPECT_EQ(NextKey(), 'a');
}

TEST_F(TtyInputTest, ALoneEscIsTheEscKeyWhenItsTimerRunsOutWithNothingMoreToRead) {
  ASSERT_TRUE(started_);
  Type("\x1b");
  auto& input = host::TtyInput();
  for (int i = 0; i < 1000 && host::TtyEscapeTimerMillis() < 0; ++i) {
    usleep(1000);
    input.KeyWaiting();
  }
  ASSERT_GT(host::TtyEscapeTimerMillis(), 0);
  EXPECT_FALSE(input.KeyWaiting());
  uint64_t reads = host::TtyInputReads();
  host::AdvanceFakeClock(30);
  EXPECT_EQ(host::TtyEscapeTimerMillis(), 0);
  ASSERT_TRUE(input.KeyWaiting());
  EXPECT_EQ(input.ReadKey(), keys::kEsc);
  EXPECT_EQ(host::TtyInputReads(), reads);
}

}  // namespace
