#pragma once
#include <string>

#include "tools/protdecode/offline_receiver.h"

// The decoded reports as the data log's CSV (";", ".", CR LF, a header of tag names first and
// again when the columns change, the report's number where the log has the time) or as
// JSON lines.
namespace protdecode {

// First word of the CSV header: the column of report numbers.
constexpr const char* kNumberColumn = "NR";

// "VKR", "MORV", or "profile N" for others.
std::string ProfileName(int profile);

// Marks every named tag of every profile for the output.
void MarkAllTags();
// Marks the tags a tag file names, in every profile; "" or why the file cannot be read.
std::string MarkTagsFromFile(const std::string& hostPath);

struct ReportOutput {
  bool json = false;
  std::string header;  // the CSV header written last
};

// The text for one decoded report, whose values are in the active table: for CSV a header
// first when the columns differ from the last header's, then the row; or the JSON line.
std::string ReportText(ReportOutput& output, const DecodedReport& report);

}  // namespace protdecode
