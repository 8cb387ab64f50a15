#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "monitor/core/tag_table.h"

// The fixed frame of the charger page (profile 1, VKR) and of its battery-system variant
// (profile 2, MORV), in both languages. The values are drawn into it by ShowTag.
namespace mon {

struct CoreSession;

// Rows 1..25 of the frame of a profile; empty for a profile other than 1 or 2.
std::vector<std::string> ChargerFrameLines(int profile, bool english, int comPort,
                                           std::string_view versionText);

// Clears the screen and writes the frame of the active profile in the language of the
// settings (row 25 without a line end, so nothing scrolls); a profile from a file gets its
// fixed page lines. Drawing locks nothing: that is LockPageProfile's step.
void DrawChargerFrame(const CoreSession& session, std::string_view versionText);
// Writes fixed page lines cell by cell (nothing scrolls, the cursor stays).
void DrawPageLines(const std::vector<PageLine>& pageLines);

}  // namespace mon
