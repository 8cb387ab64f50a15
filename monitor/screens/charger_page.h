#pragma once
#include <string>
#include <string_view>
#include <vector>

// The fixed frame of the charger page (profile 1, VKR) and of its battery-system variant
// (profile 2, MORV), in both languages. The values are drawn into it by ShowTag.
namespace mon {

// Rows 1..25 of the frame of a profile; empty for a profile other than 1 or 2.
std::vector<std::string> ChargerFrameLines(int profile, bool english, int comPort,
                                           std::string_view versionText);

// Clears the screen and writes the frame of ActiveProfile in the language of the settings
// (row 25 without a line end, so nothing scrolls). Then LockedProfile = ActiveProfile and
// the receiver's nextProfile = the other profile of the pair (the same one for others).
void DrawChargerFrame(std::string_view versionText);

}  // namespace mon
