/*
 * Marks the active profile as the page's and sets the receiver's next candidate.
 */
#include "monitor/core/profile_lock.h"

#include "monitor/core/receiver.h"
#include "monitor/core/tag_table.h"

namespace mon {

void LockPageProfile(TagTableState& tags, Receiver& rx) {
  const int16_t profile = tags.activeProfile;
  const bool known = profile >= 1 && profile <= ProfileCount(tags);
  tags.lockedProfile = profile;
  // NextInChain would turn an out-of-range index into 1.
  rx.nextProfile = known ? NextInChain(tags, profile) : profile;
}

void UnlockPageProfile(TagTableState& tags) { tags.lockedProfile = 0; }

}  // namespace mon
