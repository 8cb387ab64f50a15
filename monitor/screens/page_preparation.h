#pragma once
#include <vector>

#include "toolkit/hot_zones.h"

// The page preparation of the main loop: on the first page of a profile the user marks the
// tags for the data log and the banner (or a tag file does), then the page frame is drawn.
namespace mon {

constexpr uint16_t kFieldKeyBase = 256;  // zone key of slot s is 256 + s

struct PagePreparation {
  std::vector<int> tabOrder;       // shown slots by ascending order
  std::vector<bool> markingDone;   // by profile number; the marking runs once per profile
  tk::ZoneList zones;              // the page's zones while it is prepared
};

PagePreparation& ThePagePreparation();
void ResetPagePreparation();

// Slots 1..tagCount of the active table with order above 0, by ascending order (stable).
std::vector<int> TabOrder();
bool MarkingDone(int profile);

// Marking, tag file or neither, then the frame of the active profile.
void PreparePage();
// The interactive marking of the active table (the frame is already drawn).
void RunMarking();

}  // namespace mon
