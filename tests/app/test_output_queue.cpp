// The bounded queue between the headless monitor and a reader that may stall: it never
// blocks, drops whole lines only when full, and tells a reader that went away.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "monitor/app/output_queue.h"

namespace mon {
namespace {

constexpr int kPipeBytes = 4096;

// A pipe of one page; the test is its reader.
class OutputQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(pipe(fds_), 0);
    ASSERT_GE(fcntl(fds_[1], F_SETPIPE_SZ, kPipeBytes), kPipeBytes);
  }
  void TearDown() override {
    if (fds_[0] >= 0) close(fds_[0]);
    close(fds_[1]);
  }
  std::string ReadAll() {
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    std::string text;
    char buf[8192];
    for (ssize_t n; (n = read(fds_[0], buf, sizeof buf)) > 0;)
      text.append(buf, static_cast<size_t>(n));
    return text;
  }
  int fds_[2] = {-1, -1};
};

std::string Line(int i) { return std::to_string(i) + std::string(500, 'x') + "\n"; }

TEST_F(OutputQueueTest, AStalledReaderFillsTheQueueThenLinesAreDroppedWholeAndCounted) {
  OutputQueue queue(4 * Line(0).size());
  queue.Open(fds_[1]);
  // The pipe takes 8 lines, the queue 4 more (half of one may stand in the pipe).
  int pushed = 0;
  for (int i = 0; i < 20; ++i) {
    pushed += queue.Push(Line(i));
    EXPECT_EQ(queue.Flush(), OutputQueue::State::Open);
  }
  EXPECT_EQ(queue.Dropped(), 20 - pushed);
  EXPECT_GT(queue.Dropped(), 0);
  EXPECT_TRUE(queue.Pending());

  // The reader comes back: every line kept arrives whole and in order.
  std::string text = ReadAll();
  EXPECT_EQ(queue.Flush(), OutputQueue::State::Open);
  EXPECT_EQ(queue.Drain(1000), OutputQueue::State::Open);
  text += ReadAll();
  EXPECT_FALSE(queue.Pending());
  std::string expected;
  for (int i = 0; i < pushed; ++i) expected += Line(i);
  EXPECT_EQ(text, expected);
}

TEST_F(OutputQueueTest, NoWriteBlocksAndTheDescriptorGetsItsFlagsBack) {
  const int before = fcntl(fds_[1], F_GETFL);
  {
    OutputQueue queue(1 << 20);
    queue.Open(fds_[1]);
    EXPECT_NE(fcntl(fds_[1], F_GETFL) & O_NONBLOCK, 0);
    // Far more than the pipe takes: a blocking write would never come back.
    for (int i = 0; i < 100; ++i) queue.Push(Line(i));
    EXPECT_EQ(queue.Flush(), OutputQueue::State::Open);
    EXPECT_EQ(queue.Dropped(), 0);
    // The end waits only so long for a reader that does not read.
    EXPECT_EQ(queue.Drain(50), OutputQueue::State::Open);
    EXPECT_GT(queue.Dropped(), 80);
  }
  EXPECT_EQ(fcntl(fds_[1], F_GETFL), before);
}

TEST_F(OutputQueueTest, AReaderThatClosedItsEndIsGone) {
  OutputQueue queue(1 << 20);
  queue.Open(fds_[1]);
  close(fds_[0]);
  fds_[0] = -1;
  queue.Push(Line(1));
  EXPECT_EQ(queue.Flush(), OutputQueue::State::Gone);
  EXPECT_FALSE(queue.Pending());
  // Nothing more is queued for it.
  queue.Push(Line(2));
  EXPECT_FALSE(queue.Pending());
}

}  // namespace
}  // namespace mon
