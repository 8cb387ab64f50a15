#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "monitor/core/tag_table.h"

// The fixed frame of the charger page (profile 1, VKR) and of its battery-system variant
// (profile 2, MORV), in both languages. The values are drawn into it by ShowTag.
namespace mon {

// Rows 1..25 of the frame of a profile; empty for a profile other than 1 or 2.
std::vector<std::string> ChargerFrameLines(int profile, bool english, int comPort,
                                           std::string_view versionText);

// Clears the screen and writes the frame of ActiveProfile in the language of the settings
// (row 25 without a line end, so nothing scrolls); a profile from a file gets its fixed
// page lines. Then LockedProfile = ActiveProfile and the receiver's nextProfile = the
// profile after it in the chain (with the two built-in ones alone: the other one of the
// pair; an unknown index keeps itself).
void DrawChargerFrame(std::string_view versionText);
// Writes fixed page lines cell by cell (nothing scrolls, the cursor stays).
void DrawPageLines(const std::vector<PageLine>& pageLines);

}  // namespace mon
