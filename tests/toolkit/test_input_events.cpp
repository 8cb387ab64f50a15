#include <deque>
#include <vector>

#include "platform/exit_hooks.h"
#include "tests/support/scripted_input.h"
#include "tests/toolkit/window_test_support.h"

namespace {

using tktest::ToolkitTest;
using namespace tk;

class KeyQueueTest : public ToolkitTest {
 protected:
  // Copies the queue as it stands, without polling for new keys.
  static std::vector<uint16_t> Queue() {
    const auto& q = TheInput().KeyQueue;
    return {q.begin(), q.end()};
  }
};

TEST_F(KeyQueueTest, SixteenKeysKeepTheFirst14AndTheNewest) {
  hosttest::ScriptText("ABCDEFGHIJKLMNOP");
  PollKeys();
  // The queue holds 15 keys. Once it is full, a new key overwrites the last place, so 'P' replaces
  // 'O'.
  EXPECT_EQ(Queue(), (std::vector<uint16_t>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K',
                                            'L', 'M', 'N', 'P'}));
  EXPECT_TRUE(hosttest::ScriptEmpty());
}

TEST_F(KeyQueueTest, NextKeyTakesTheOldestAndPushKeyGoesFirst) {
  hosttest::ScriptKeys({'a', keys::kF1});
  // NextKey fetches the scripted keys itself, with no PollKeys call before it.
  EXPECT_EQ(NextKey(), 'a');
  PushKey(keys::kEsc);
  EXPECT_EQ(NextKey(), keys::kEsc);
  EXPECT_EQ(NextKey(), keys::kF1);
  EXPECT_EQ(NextKey(), 0);
}

TEST_F(KeyQueueTest, PushKeyOnAFullQueueDropsTheLast) {
  hosttest::ScriptText("ABCDEFGHIJKLMNO");
  PollKeys();
  PushKey('z');
  const auto q = Queue();
  ASSERT_EQ(q.size(), kKeyQueueSize);
  EXPECT_EQ(q.front(), 'z');
  EXPECT_EQ(q[1], 'A');
  EXPECT_EQ(q.back(), 'N');
}

TEST_F(KeyQueueTest, AbortPendingSeesEscF10AndCtrlCWithoutTakingThem) {
  struct Case {
    std::initializer_list<uint16_t> keys;
    bool pending;
  };
  const Case cases[] = {
      {{keys::kEsc}, true},
      {{'a', keys::kF10}, true},
      {{'a', 'b', keys::kCtrlC}, true},
      {{'a', keys::kF1, keys::kEnter}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    SetUp();
    hosttest::ScriptKeys(c.keys);
    EXPECT_EQ(AbortPending(), c.pending);
    EXPECT_EQ(TheInput().KeyQueue.size(), c.keys.size());
    if (c.keys.size()) {
      // The oldest key must still be first in line.
      EXPECT_EQ(NextKey(), *c.keys.begin());
    }
  }
}

TEST_F(KeyQueueTest, QueuedCtrlCCountsAsF10AndTheFlagStays) {
  hosttest::ScriptKeys({'x', keys::kCtrlC});
  int passes = 0;
  while (!QuitRequested()) ++passes;  // a program's polling loop
  // The first call already finds Ctrl-C behind the 'x', so the loop body does not run.
  EXPECT_EQ(passes, 0);
  EXPECT_EQ(Queue(), (std::vector<uint16_t>{'x', keys::kF10}));
  EXPECT_EQ(NextKey(), 'x');
  EXPECT_EQ(NextKey(), keys::kF10);
  EXPECT_TRUE(QuitRequested());
  // Taking F10 does not clear the flag; it has to be reset by hand.
  TheInput().QuitFlag = false;
  EXPECT_FALSE(QuitRequested());
}

TEST_F(KeyQueueTest, QuitRequestedStaysFalseForOtherKeys) {
  hosttest::ScriptKeys({keys::kEsc, 'q', keys::kF1});
  EXPECT_FALSE(QuitRequested());
  EXPECT_EQ(Queue(), (std::vector<uint16_t>{keys::kEsc, 'q', keys::kF1}));
}

TEST_F(KeyQueueTest, TerminationRequestEndsWaitsAsF10) {
  host::RequestTermination();
  bool quit = QuitRequested();
  // Cleared before the checks, as the request would otherwise outlast this test.
  host::ClearTerminationRequest();
  EXPECT_TRUE(quit);
  EXPECT_TRUE(Queue().empty());
}

}  // namespace
