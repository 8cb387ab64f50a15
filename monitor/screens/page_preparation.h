#pragma once
#include <vector>

#include "toolkit/hot_zones.h"

// The page preparation of the main loop: on the first page of a profile the user marks the
// tags for the data log and the banner (or a tag file does), then the page frame is drawn.
namespace mon {

struct ScreenSession;
struct TagTableState;

constexpr uint16_t kFieldKeyBase = 256;  // zone key of slot s is 256 + s

struct PagePreparation {
  std::vector<int> tabOrder;      // shown slots by ascending order
  std::vector<bool> markingDone;  // by profile number; the marking runs once per profile
  tk::ZoneList zones;             // the page's zones while it is prepared
};

// Slots 1..tagCount of the active table with order above 0, by ascending order (stable).
std::vector<int> TabOrder(const TagTableState& tags);
bool MarkingDone(const PagePreparation& prep, int profile);

// Marking, tag file or neither, then the frame of the active profile.
void PreparePage(ScreenSession& session);
// The interactive marking of the active table (the frame is already drawn).
void RunMarking(ScreenSession& session);

}  // namespace mon
