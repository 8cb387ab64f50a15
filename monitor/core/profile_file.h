#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "monitor/core/tag_table.h"

// Link profiles described in text files (docs/profiles.md): the line settings, the report
// size, the name, one line per slot and the fixed lines of the page. Loaded with the option
// PROFILE:file after the two built-in profiles.
namespace mon {

// A profile file gives any report size from 1 to kMaxReportWords but these: the charger's,
// which the built-in profiles decode.
struct ProfileFileRules {
  std::vector<int> refusedSizes = {kChargerReportWords};
};

// What went wrong, where: the file as the user named it and the line (0: the file itself).
struct ProfileFileError {
  std::string file;
  int line = 0;
  std::string english;  // the fault, without file and line
  std::string german;
  // One line: file, line and the fault in the chosen language.
  std::string Text(bool english) const;
};

// Reads the text of a profile file into `out`, which is touched only when the whole file
// is sound. False with the first fault found.
bool ParseProfileText(std::string_view text, std::string_view fileName, LinkProfile& out,
                      ProfileFileError& error, const ProfileFileRules& rules = {});
// The same for a file named by a DOS path (through the drive map).
bool ReadProfileFile(std::string_view dosPath, LinkProfile& out, ProfileFileError& error);
// Reads every file, in order, and registers them after the profiles already there: all of
// them, or none when one is faulty.
bool LoadProfileFiles(TagTableState& tags, const std::vector<std::string>& dosPaths,
                      ProfileFileError& error);

// A profile as the text of a profile file (UTF-8), which reads back to the same profile.
std::string ProfileFileText(const LinkProfile& profile);

}  // namespace mon
