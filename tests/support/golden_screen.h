#pragma once
#include <string>
#include <vector>

#include "platform/screen.h"

// Golden screens: whole 80 x 25 pictures of the headless screen, kept as text files under
// tests/golden/ and compared cell by cell, character and attribute.
//
// A file holds a comment line, then "text" and the 25 rows as UTF-8 between "|" marks (a
// cell holding 0 as "\u2400"), then
// "attributes", a legend line ("a=07 b=70 ...": letter = attribute byte in hex, background
// digit first) and the 25 rows of letters, one per cell. With CM_UPDATE_GOLDEN=1 in the
// environment the comparison writes the file instead (scripts/update_golden.sh).
namespace golden {

// The file's text for the screen.
std::string Picture(const host::Screen& screen, const std::string& comment);

// Reads a file's text back into cells; false (and why) when it is not a whole picture.
bool ParsePicture(const std::string& text, host::Screen& screen, std::string& error);

// Differences of two screens, one block per row that differs: the row of each side, and a
// line that marks the columns whose character or attribute differ. Empty when equal.
std::string Differences(const host::Screen& expected, const host::Screen& actual);

// The golden file's path for a name ("status_help_vkr_english" -> .../status_help_vkr_english.txt).
std::string GoldenPath(const std::string& name);

// Reads the golden file of that name; false (and why) when it is missing or no picture.
bool LoadScreen(const std::string& name, host::Screen& screen, std::string& error);
// Row `row` of a screen as CP437 text without its trailing blanks.
std::string TrimmedRow(const host::Screen& screen, int row);

// Compares the screen with the golden file of that name (a gtest failure with the
// differences), or rewrites the file when CM_UPDATE_GOLDEN=1.
void ExpectScreen(const std::string& name, const host::Screen& screen, const std::string& comment);

}  // namespace golden
