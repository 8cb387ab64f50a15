#pragma once
#include <cstdint>
#include <string_view>

#include "toolkit/hot_zones.h"

// Lays a topic of TheMarkup().HelpText out in the current window's text area, from the cursor
// at its top-left cell: margins, word wrap with hyphen split, tabs, includes, colours, and
// the hot zones of links and buttons.
namespace tk {

// Layout of one topic (with brackets, as FindTopic takes it) in a dialog of DialogWidth x
// DialogHeight; "<:C:>" goes back to windowColour. Zones are appended to `zones`.
void RenderTopic(std::string_view topic, uint8_t windowColour, ZoneList& zones);

// A button at the cursor: open + param + close shown, tildes removed. With a "~" the zone
// key is the character after it; otherwise the position key (column * 256 + row) and the
// brackets are highlighted.
void DrawButton(std::string_view param, char open, char close, ZoneList& zones);

// Includes laid out per dialog at most; beyond it (or for a topic that is already being
// laid out, which would never end) an include shows nothing.
constexpr int kMaxIncludes = 64;

}  // namespace tk
