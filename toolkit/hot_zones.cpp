/*
 * Keeps lists of labelled screen zones and runs the loop that lets the user pick one. WaitEvent
 * draws the list when Drawn is false, takes a key from the input queue and passes it to
 * HandleInput, which turns keys and clicks into either a new Selected index or the key of the
 * chosen zone. A key of 0 after an event means that only the selection moved, so the loop goes on.
 * Changes to zones clear Drawn to get them repainted. Selected is a 1-based index, not tied to a
 * particular zone, and is put right at the start of each wait.
 */
#include "toolkit/hot_zones.h"

#include <algorithm>

#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/wait.h"
#include "toolkit/input_events.h"
#include "toolkit/mouse.h"
#include "toolkit/string_helpers.h"
#include "toolkit/window_manager.h"

namespace tk {
namespace {

constexpr std::size_t kZoneBytes = 94;  // what a zone record needs from the heap
constexpr std::size_t kLabelMax = 80;
// Also the starting "best" in MoveArrow, so a zone must score below it to be reached.
constexpr int kNoDistance = 32767;
constexpr int kIdleWaitMs = 50;

using host::Scr;

// Foreground and background swapped; intensity and blink stay.
uint8_t Inverted(uint8_t attr) {
  // 0x1E becomes 0x08 | 0x60 | 0x01 = 0x69.
  return static_cast<uint8_t>((attr & 0x88) | ((attr & 0x07) << 4) | ((attr >> 4) & 0x07));
}

// An empty label has width 0, and Tab and the arrows pass over it.
bool Selectable(const HotZone& z) { return z.Enabled && z.Width > 0; }

int LastColumn(const HotZone& z) { return z.X + z.Width - 1; }

// One shown character of a label and whether it lies between markers.
struct Glyph {
  uint8_t ch;
  bool marked;
};

// Two passes: the first counts the single markers so that the second can recognise an unmatched
// last one. "~A~b~c" has three, so A is marked while b and c stay plain; "~~" yields one "~" and
// counts as no marker.
std::vector<Glyph> LabelGlyphs(std::string_view label) {
  int markers = 0;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '~') continue;
    if (i + 1 < label.size() && label[i + 1] == '~')
      ++i;
    else
      ++markers;
  }
  std::vector<Glyph> out;
  bool marked = false;
  int seen = 0;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const auto c = static_cast<uint8_t>(label[i]);
    if (c == '~' && i + 1 < label.size() && label[i + 1] == '~') {
      out.push_back({'~', marked});
      ++i;
    } else if (c == '~') {
      ++seen;
      // An unmatched last marker leaves the rest plain.
      marked = (markers % 2 == 1 && seen == markers) ? false : !marked;
    } else {
      out.push_back({c, marked});
    }
  }
  return out;
}

Rect CurrentArea() {
  const auto& s = Scr();
  return {s.winX1, s.winY1, s.winX2, s.winY2};
}

void DrawZone(const HotZone& z, bool selected, uint8_t baseAttr, const Rect& area) {
  const uint8_t attr = selected ? Inverted(baseAttr) : baseAttr;
  // Replaces only the foreground, so the highlight also fits the inverted selection; a disabled
  // zone shows its marked parts plain.
  const uint8_t highlight = z.Enabled ? static_cast<uint8_t>((attr & 0xF0) | kHighlightColour)
                                      : attr;
  const int row = area.y1 + z.Y - 1;
  if (row < area.y1 || row > area.y2) return;
  int col = area.x1 + z.X - 1;
  for (const Glyph& g : LabelGlyphs(z.Label)) {
    // Clips cell by cell; col advances for hidden glyphs too, which keeps the visible rest in
    // place.
    if (col >= area.x1 && col <= area.x2)
      Scr().Put(col, row, host::Cell{g.ch, g.marked ? highlight : attr});
    ++col;
  }
}

// Keeps one press from being taken as several clicks.
void WaitForRelease() {
  while (GetMouse().buttons != 0) {
    PollKeys();  // keys typed meanwhile are kept, and the wait below really blocks
    host::WaitForInput(kIdleWaitMs);
  }
}

void SelectStartZone(ZoneList& list) {
  const HotZone* sel = ZoneAt(list.Selected, list);
  if (sel && sel->Enabled) return;
  auto it = std::find_if(list.zones.begin(), list.zones.end(),
                         [](const HotZone& z) { return z.Enabled; });
  // With no enabled zone the search stops at end(), which gives Count() + 1.
  list.Selected = static_cast<int>(it - list.zones.begin()) + 1;
}

bool MoveTab(ZoneList& list, bool forward) {
  const int n = list.Count();
  for (int i = 1; i <= n; ++i) {
    const int step = forward ? i : -i;
    // Wraps at both ends; adding n keeps the remainder from going negative. With n = 3 and
    // Selected = 1, one step back gives -1, then 2, then index 3. The last step, i = n, comes back
    // to the starting zone, so a lone selectable zone still counts as a move.
    const int idx = (((list.Selected - 1 + step) % n) + n) % n + 1;
    if (Selectable(list.zones[idx - 1])) {
      list.Selected = idx;
      return true;
    }
  }
  return false;
}

// Squared distance from the selected zone `s` to `z` in the arrow's direction, or
// kNoDistance when `z` does not lie that way.
long ArrowDistance(uint16_t key, const HotZone& s, const HotZone& z) {
  const long dy = z.Y - s.Y;
  switch (key) {
    case keys::kDown:
    case keys::kUp: {
      if (key == keys::kDown ? z.Y <= s.Y : z.Y >= s.Y) return kNoDistance;
      const long dx = z.X - s.X;
      // Sideways offset weighs four times as much, so Down favours the same column: a zone five
      // rows straight below scores 25 and beats one a single row down but three columns aside, at
      // 1 + 36 = 37.
      return dy * dy + kOtherAxisWeight * dx * dx;
    }
    case keys::kRight: {
      // Sideways moves measure the gap between facing edges, so a zone overlapping the selected
      // one's columns is not a candidate.
      if (z.X <= LastColumn(s)) return kNoDistance;
      const long dx = z.X - LastColumn(s);
      return kOtherAxisWeight * dy * dy + 4 * dx * dx;
    }
    default: {
      if (LastColumn(z) >= s.X) return kNoDistance;
      const long dx = s.X - LastColumn(z);
      return kOtherAxisWeight * dy * dy + 4 * dx * dx;
    }
  }
}

void MoveArrow(ZoneList& list, uint16_t key) {
  const HotZone* s = ZoneAt(list.Selected, list);
  if (!s) return;
  long best = kNoDistance;
  int bestIdx = 0;
  for (int i = 1; i <= list.Count(); ++i) {
    const HotZone& z = list.zones[i - 1];
    if (!Selectable(z)) continue;
    const long d = ArrowDistance(key, *s, z);
    // The strict comparison lets the earlier zone win a tie. The selected zone never lies in its
    // own direction, so it cannot win.
    if (d < best) {
      best = d;
      bestIdx = i;
    }
  }
  if (bestIdx) list.Selected = bestIdx;
}

bool IsArrow(uint16_t key) {
  return key == keys::kUp || key == keys::kDown || key == keys::kLeft || key == keys::kRight;
}

// The cell just before the text area's first one; subtracting it turns screen cells into 1-based
// zone coordinates. With the area starting at column 10, x is 9, and mouse x 88 gives 88 / 8 + 1 -
// 9 = 3.
struct Origin {
  int x, y;
};

// A left click on an enabled zone selects it, and chooses it when clicks activate or it
// was already selected. True when a zone was hit.
bool HandleClick(ZoneList& list, uint16_t& key, Origin origin) {
  const host::MouseState m = GetMouse();
  if (!(m.buttons & host::kMouseLeft)) return false;
  const int col = m.x / 8 + 1 - origin.x;
  const int row = m.y / 8 + 1 - origin.y;
  // Searches the whole list, not just the first ZoneLimit zones, so a click can select one beyond
  // the limit and thereby end the wait.
  for (int i = 1; i <= list.Count(); ++i) {
    const HotZone& z = list.zones[i - 1];
    if (!z.Enabled || z.Y != row || col < z.X || col >= z.X + z.Width) continue;
    // Must be read before Selected changes, or every hit would look like a second click.
    const bool wasSelected = list.Selected == i;
    list.Selected = i;
    key = (TheWaitSettings().ClickActivates || wasSelected) ? z.Key : 0;
    return true;
  }
  return false;
}

// One key or mouse reading; returns whether it was an event.
bool HandleInput(ZoneList& list, uint16_t& key, Origin origin) {
  const int limit = TheWaitSettings().ZoneLimit;
  // Zone keys come before navigation, so an enabled zone may claim Tab, Enter or an arrow. The
  // zone's own code replaces the typed one: "a" typed for a zone with key "A" returns "A".
  if (HotZone* z = key ? ZoneByKey(key, list) : nullptr; z && z->Enabled) {
    key = z->Key;
    return true;
  }
  if (key == keys::kTab || key == keys::kShiftTab) {
    if (!MoveTab(list, key == keys::kTab)) return false;
    // Inside the limit the move is finished and the wait goes on; beyond it the key is kept,
    // telling the caller which key left the list.
    if (list.Selected <= limit) key = 0;
    return true;
  }
  if (IsArrow(key)) {
    MoveArrow(list, key);
    if (list.Selected <= limit) key = 0;
    return true;
  }
  if (key == keys::kEnter) {
    const HotZone* sel = ZoneAt(list.Selected, list);
    if (sel && sel->Enabled) {
      key = sel->Key;
      return true;
    }
    key = 0;
    return false;
  }
  if (key == 0) return HandleClick(list, key, origin);
  return false;  // dropped; only ReturnOnAnyEvent hands it back
}

}  // namespace

EventWaitSettings& TheWaitSettings() {
  static EventWaitSettings state;
  return state;
}

void ResetWaitSettings() { TheWaitSettings() = EventWaitSettings{}; }

int LabelWidth(std::string_view label) { return static_cast<int>(LabelGlyphs(label).size()); }

void InitZones(ZoneList& list) { list = ZoneList{}; }

void AddZone(int x, int y, uint16_t key, std::string_view label, ZoneList& list) {
  if (MemAvail() <= kZoneBytes) {
    Scr().WriteLn(kNoMemoryForMenu);
    return;
  }
  HotZone z;
  z.Key = key;
  z.X = x;
  z.Y = y;
  // Markers count towards the 80 characters, and the width is measured after the cut so that it
  // matches what is drawn.
  z.Label = std::string(label.substr(0, kLabelMax));
  z.Width = LabelWidth(z.Label);
  list.zones.push_back(std::move(z));
  list.Drawn = false;
}

void RemoveZone(uint16_t key, ZoneList& list) {
  // Matches the exact code only, unlike ZoneByKey. Selected is not adjusted, so it may then point
  // at the zone that moved up.
  auto it = std::find_if(list.zones.begin(), list.zones.end(),
                         [key](const HotZone& z) { return z.Key == key; });
  if (it == list.zones.end()) return;
  list.zones.erase(it);
  list.Drawn = false;
}

void FreeZones(ZoneList& list) {
  list.zones.clear();
  list.Drawn = false;
}

// The pointer goes into the vector, so adding or removing zones can invalidate it.
HotZone* ZoneAt(int index, ZoneList& list) {
  if (index < 1 || index > list.Count()) return nullptr;
  return &list.zones[index - 1];
}

HotZone* ZoneByKey(uint16_t key, ZoneList& list) {
  for (HotZone& z : list.zones)
    if (z.Key == key) return &z;
  // Without this, narrowing to a byte would make an extended code such as 0x4441 match "A".
  if (key >= 256) return nullptr;
  const uint8_t want = UpperChar(static_cast<uint8_t>(key));
  for (HotZone& z : list.zones)
    if (z.Key < 256 && UpperChar(static_cast<uint8_t>(z.Key)) == want) return &z;
  return nullptr;
}

void SetZoneEnabled(uint16_t key, bool enabled, ZoneList& list) {
  if (HotZone* z = ZoneByKey(key, list)) {
    z->Enabled = enabled;
    list.Drawn = false;
  }
}

void SelectZoneByKey(uint16_t key, ZoneList& list) {
  for (int i = 1; i <= list.Count(); ++i) {
    if (list.zones[i - 1].Key == key) {
      list.Selected = i;
      return;
    }
  }
}

uint16_t SelectedZoneKey(const ZoneList& list) {
  if (list.Selected < 1 || list.Selected > list.Count()) return 0;
  return list.zones[list.Selected - 1].Key;
}

void RelabelZone(uint16_t key, std::string_view label, ZoneList& list) {
  if (HotZone* z = ZoneByKey(key, list)) {
    z->Label = std::string(label.substr(0, kLabelMax));
    z->Width = LabelWidth(z->Label);
    list.Drawn = false;
  }
}

// With ZoneLimit set to the list's former count, the copies stay undrawn, yet Tab, arrows and
// clicks can reach them, which ends WaitEvent. `behind` must be a different list, since insert may
// not take its range from the vector it grows.
void LinkZones(ZoneList& list, const ZoneList& behind) {
  list.zones.insert(list.zones.end(), behind.zones.begin(), behind.zones.end());
}

void UnlinkZones(int count, ZoneList& list) {
  // Only ever shortens; a count at or above the current size leaves the list alone.
  if (count >= 0 && count < list.Count()) list.zones.resize(static_cast<std::size_t>(count));
}

void DrawZones(ZoneList& list) {
  const Rect area = CurrentArea();
  const uint8_t attr = Scr().Attr();
  const int shown = std::min(list.Count(), TheWaitSettings().ZoneLimit);
  for (int i = 1; i <= shown; ++i) DrawZone(list.zones[i - 1], i == list.Selected, attr, area);
  list.Drawn = true;
}

void WaitEvent(uint16_t& key, ZoneList& list) {
  const EventWaitSettings& settings = TheWaitSettings();
  ShowMouse();
  // Mouse cells count from the current text area, as the zones do.
  const Rect area = CurrentArea();
  const Origin origin{area.x1 - 1, area.y1 - 1};
  // A polling caller waits out only a button it already saw held: a click that came since
  // its last poll is the event this poll is for.
  if (!settings.ReturnOnAnyEvent || TheMouse().last.buttons != 0) WaitForRelease();
  key = 0;
  SelectStartZone(list);
  for (;;) {
    if (!list.Drawn) {
      HideMouse();
      DrawZones(list);
      ShowMouse();
    }
    key = NextKey();
    if (key == keys::kCtrlC) key = keys::kF10;
    bool event = false;
    // Once quitting is requested the key is no longer interpreted, and the loop ends below.
    if (!QuitRequested()) event = HandleInput(list, key, origin);
    // Comes after HandleInput so that choosing a zone whose key is F10, by click or Enter, raises
    // the flag too.
    if (key == keys::kF10) TheInput().QuitFlag = true;
    // The click only selected; if the button were still held on the next pass, the zone would
    // count as already selected and be chosen.
    if (event && key == 0) WaitForRelease();
    if (event || key != 0) list.Drawn = false;
    if (QuitRequested() || (event && key != 0) || list.Selected > settings.ZoneLimit ||
        settings.ReturnOnAnyEvent)
      break;
    if (key == 0 && !event) host::WaitForInput(kIdleWaitMs);
  }
  // A poll that found no key leaves the pointer visible between calls.
  if (!(settings.ReturnOnAnyEvent && key == 0)) HideMouse();
}

}  // namespace tk
