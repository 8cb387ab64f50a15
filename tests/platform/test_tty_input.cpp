#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/screen.h"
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

// What the terminal has received so far.
std::string Received(int master) {
  std::string out;
  char buf[8192];
  pollfd p{master, POLLIN, 0};
  while (poll(&p, 1, out.empty() ? 100 : 20) > 0) {
    const ssize_t got = read(master, buf, sizeof buf);
    if (got <= 0) break;
    out.append(buf, static_cast<size_t>(got));
  }
  return out;
}

using TtyOutputTest = TtyInputTest;

// The alternate screen and the mouse modes go out with the first frame, in front of it.
TEST_F(TtyOutputTest, TheEnterSequenceComesWithTheFirstFrame) {
  ASSERT_TRUE(started_);
  EXPECT_EQ(Received(master_), "");
  host::ActiveScreen().Reset();
  host::TtyPresent(host::ActiveScreen());
  const std::string first = Received(master_);
  EXPECT_EQ(first.rfind("\x1b[?1049h", 0), 0u) << first.substr(0, 40);
  EXPECT_GT(first.size(), 1000u);  // the whole screen
  host::TtyStop();
  const std::string leave = Received(master_);
  EXPECT_NE(leave.find("\x1b[?1049l"), std::string::npos);
}

// A program that ends before it has drawn leaves the terminal as it found it: no leave
// sequence, which would restore a cursor nobody saved.
TEST_F(TtyOutputTest, AStopBeforeAnyFrameWritesNothing) {
  ASSERT_TRUE(started_);
  host::TtyStop();
  EXPECT_EQ(Received(master_), "");
}

}  // namespace
