#pragma once
#include <string>
#include <vector>

#include "monitor/core/tag_table.h"
#include "tools/protdecode/offline_receiver.h"

// The decoded reports as the data log's CSV (";", ".", CR LF, a header of tag names first and
// again when the columns change, the report's number where the log has the time) or as
// JSON lines.
namespace protdecode {

// First word of the CSV header: the column of report numbers.
constexpr const char* kNumberColumn = "NR";

// The profile's name ("VKR", "MORV", a profile file's), or "profile N" without one.
std::string ProfileName(const mon::TagTableState& tags, int profile);
// Loads profile files (host paths) after the built-in profiles, as the monitor's PROFILE
// option does; "" or the first fault.
std::string LoadProfiles(mon::TagTableState& tags, const std::vector<std::string>& hostPaths);
// Loads profile files in place of the built-in profiles: they alone are tried.
std::string LoadOnlyProfiles(mon::TagTableState& tags, const std::vector<std::string>& hostPaths);

// Marks every named tag of every profile for the output.
void MarkAllTags(mon::TagTableState& tags);
// Marks the tags a tag file names, in every profile; "" or why the file cannot be read.
std::string MarkTagsFromFile(mon::TagTableState& tags, const std::string& hostPath);

struct ReportOutput {
  bool json = false;
  std::string header;  // the CSV header written last
};

// The text for one decoded report, whose values are in the active table: for CSV a header
// first when the columns differ from the last header's, then the row; or the JSON line.
std::string ReportText(const mon::TagTableState& tags, ReportOutput& output,
                       const DecodedReport& report);

}  // namespace protdecode
