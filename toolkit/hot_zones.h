#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Hot zones: clickable and selectable labels, each standing for a key code, and the event
// wait that draws a zone list and lets the user choose with keys or the mouse.
namespace tk {

struct HotZone {
  uint16_t Key = 0;
  int X = 1, Y = 1;  // label's first cell, in the current window's text area (1-based)
  int Width = 0;     // shown characters (tilde markers excluded)
  bool Enabled = true;
  std::string Label;  // at most 80 characters; "~" marks highlighted parts, "~~" is a "~"
};

struct ZoneList {
  std::vector<HotZone> zones;  // in the order added
  int Selected = 1;            // 1-based; Count() + 1 when nothing can be selected
  bool Drawn = false;          // false: drawn again at the next wait
  int Count() const { return static_cast<int>(zones.size()); }
};

// Settings read by the event wait.
struct EventWaitSettings {
  int ZoneLimit = 32767;          // only these first zones are drawn; moving beyond ends the wait
  bool ReturnOnAnyEvent = false;  // one pass, then return (polling)
  bool ClickActivates = false;    // a click chooses at once instead of selecting first
};
EventWaitSettings& TheWaitSettings();
void ResetWaitSettings();

inline constexpr std::string_view kNoMemoryForMenu = "Kein Speicher f\x81r Menu !";
constexpr int kOtherAxisWeight = 4;
constexpr int kHighlightColour = 14;  // yellow on the current background

// Characters a label shows.
int LabelWidth(std::string_view label);

void InitZones(ZoneList& list);
void AddZone(int x, int y, uint16_t key, std::string_view label, ZoneList& list);
void RemoveZone(uint16_t key, ZoneList& list);
void FreeZones(ZoneList& list);  // keeps Selected
HotZone* ZoneAt(int index, ZoneList& list);
// Exact key first; else for keys below 256 the first such zone whose character matches
// ignoring case.
HotZone* ZoneByKey(uint16_t key, ZoneList& list);
void SetZoneEnabled(uint16_t key, bool enabled, ZoneList& list);
void SelectZoneByKey(uint16_t key, ZoneList& list);
uint16_t SelectedZoneKey(const ZoneList& list);
void RelabelZone(uint16_t key, std::string_view label, ZoneList& list);

// Appends copies of `behind`'s zones to `list` (the input fields' surroundings), and cuts
// `list` back to its first `count` zones.
void LinkZones(ZoneList& list, const ZoneList& behind);
void UnlinkZones(int count, ZoneList& list);

// Draws the first ZoneLimit zones in the current window (selection inverted, marked parts
// highlighted) and marks the list drawn.
void DrawZones(ZoneList& list);

// Draws the list, waits for a choice, and leaves the chosen key (or 0) in `key`.
void WaitEvent(uint16_t& key, ZoneList& list);

}  // namespace tk
