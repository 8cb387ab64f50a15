#pragma once
#include <vector>

#include "log_test_support.h"
#include "monitor/core/tag_table.h"
#include "monitor/screens/banner_entries.h"

namespace marktest {

// The log fixture (temporary drive C:) with an empty banner list.
class MarkingTest : public logtest::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    session.banner = mon::BannerEntries{};
  }
};

// Slots 1..tagCount of the active table that are marked.
inline std::vector<int> MarkedSlots(mon::ScreenSession& session) {
  std::vector<int> slots;
  for (int s = 1; s <= mon::ActiveLinkProfile(session.tags).tagCount; ++s)
    if (mon::ActiveSlot(session.tags, s).marked) slots.push_back(s);
  return slots;
}

// The slots of the banner entries in order.
inline std::vector<int> EntrySlots(mon::ScreenSession& session) {
  std::vector<int> slots;
  for (int n = 1; n <= session.banner.count; ++n)
    slots.push_back(mon::BannerEntryAt(session.banner, n).slot);
  return slots;
}

}  // namespace marktest
