#include <gtest/gtest.h>

#include "monitor/core/profile_lock.h"
#include "monitor/core/receiver.h"
#include "monitor/core/tag_table.h"

namespace mon {
namespace {

// The page's profile and the next one of the automatic switch, as the page preparation and
// the offline decoder lock them.
TEST(LockPageProfile, LocksTheActiveProfileAndChoosesTheNextOfTheChain) {
  struct Case {
    int active;
    int locked;
    int next;
  } cases[] = {{1, 1, 2}, {2, 2, 1}, {3, 3, 3}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active);
    TagTableState tags;
    Receiver rx;
    rx.nextProfile = 7;
    tags.activeProfile = static_cast<int16_t>(c.active);
    LockPageProfile(tags, rx);
    EXPECT_EQ(tags.lockedProfile, c.locked);
    EXPECT_EQ(rx.nextProfile, c.next);
  }
}

}  // namespace
}  // namespace mon
