#pragma once
#include <span>

#include "monitor/core/tag_table.h"

// What sets the device kinds apart, one row per kind: the page, the keys, the help and the
// values the loop derives read it instead of asking which kind it is.
namespace mon {

// A key label of the page: where it stands and its text; no text, no label.
struct KeyLabelPlace {
  int x = 0, y = 0;
  const char* text = nullptr;
};

struct DeviceKindRow {
  DeviceKind kind = DeviceKind::None;
  int reportWords = 0;  // data words of its reports; 0: any other size
  // Its page has title and debug line at the top (row 1 and 2) instead of rows 2 and 25.
  bool topRows = false;
  bool driving = false;           // a vehicle's: KMH from the motor's speed, bars on the page
  bool drivingWithSpeed = false;  // and a tick bar of T_END
  bool tripAverage = false;       // KMHMIT from the stopwatch's distance
  bool derivedTags = false;       // ZEIT and KMHMIT are stored (its slots are named as ours)
  bool distanceKeys = false;      // F2..F5: trip, total, stopwatch, time of day
  bool profileKey = false;        // its PENER word chooses between the VKR and MORV tables
  KeyLabelPlace f1, f10;          // the key labels of the page
  // The kind whose key labels of the marking it shares; None: its own.
  DeviceKind markingLabelsOf = DeviceKind::None;
  // F1: the status help with this context, or else the help topic of that name.
  const char* statusContext = nullptr;
  const char* helpTopic = nullptr;
};

// Every kind that has a page; None has no row.
std::span<const DeviceKindRow> DeviceKindRows();
// The row of a kind; a row of defaults (no labels, no help) for None.
const DeviceKindRow& DeviceKindRowOf(DeviceKind kind);
// The row of the kind the active profile's device is (as UpdateDeviceKind last set it).
const DeviceKindRow& CurrentKindRow(const TagTableState& tags);

}  // namespace mon
