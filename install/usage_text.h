#pragma once
#include <string>
#include <vector>

// The text that "/?", "?" or "HELP" shows.
namespace inst {

std::vector<std::string> UsageLines(bool english, const std::string& title);
// Writes the lines, each with a line end, at the cursor.
void WriteUsage(bool english, const std::string& title);

}  // namespace inst
