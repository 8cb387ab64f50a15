/*
 * Turns a screen into a text picture and back, and fails a test when a screen differs from its
 * stored picture. Picture writes the characters first, then a legend and one letter per cell for
 * the attributes; ParsePicture expects the same order and stops at the first line that does not
 * fit. ExpectScreen either writes the file and returns, or loads it into a second screen and
 * reports what Differences finds.
 */
#include "tests/support/golden_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"

namespace golden {
namespace {

constexpr char kLegendLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Two upper-case digits with a leading zero, so 7 gives "07"; the legend parser relies on this
// fixed width. The third byte of the buffer holds the terminator.
std::string Hex(uint8_t byte) {
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02X", byte);
  return buf;
}

// A cell holding 0 shows as a blank; the file keeps it apart from one as this sign.
constexpr char32_t kNulSign = 0x2400;

std::string RowGlyphs(const host::Screen& screen, int row) {
  std::string out;
  for (int col = 1; col <= host::kScreenCols; ++col) {
    const uint8_t ch = screen.Get(col, row).ch;
    host::AppendUtf8(out, ch == 0 ? kNulSign : host::Cp437ToUnicode(ch));
  }
  return out;
}

std::string RowAttrs(const host::Screen& screen, int row) {
  std::string out;
  for (int col = 1; col <= host::kScreenCols; ++col)
    out += (col > 1 ? " " : "") + Hex(screen.Get(col, row).attr);
  return out;
}

// The row between its "|" marks; false when the marks are missing.
bool Inner(const std::string& line, std::string& inner) {
  // A lone "|" is both first and last character, hence the size check; "||" passes with an empty
  // inner. Marks inside the row are plain content, as only the two ends are looked at.
  if (line.size() < 2 || line.front() != '|' || line.back() != '|') return false;
  inner = line.substr(1, line.size() - 2);
  return true;
}

// One text row back into CP437 cells: exactly 80 characters.
bool ParseTextRow(const std::string& glyphs, int row, host::Screen& screen) {
  std::string_view rest = glyphs;
  int col = 1;
  while (!rest.empty()) {
    host::Utf8Step step = host::DecodeUtf8(rest);
    // The column is checked before the cell is written, so an 81st character is refused rather
    // than put outside the row.
    if (step.status != host::Utf8Step::Ok || col > host::kScreenCols) return false;
    const int byte = step.cp == kNulSign ? 0 : host::UnicodeToCp437(step.cp);
    if (byte < 0) return false;
    // Only the character changes; the cell keeps the attribute it had.
    host::Cell cell = screen.Get(col, row);
    cell.ch = static_cast<uint8_t>(byte);
    screen.Put(col++, row, cell);
    rest.remove_prefix(step.length);
  }
  // col names the next free cell, so 80 characters leave it at 81; a shorter row stops lower and
  // is refused.
  return col == host::kScreenCols + 1;
}

// letters and attrs grow together, so a letter's index in one finds its attribute in the other:
// "a=07 b=70" gives "ab" and {0x07, 0x70}. A word of another shape or an empty legend fails.
bool ParseLegend(const std::string& line, std::string& letters, std::vector<uint8_t>& attrs) {
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    if (word.size() != 4 || word[1] != '=') return false;
    letters += word[0];
    attrs.push_back(static_cast<uint8_t>(std::strtoul(word.substr(2).c_str(), nullptr, 16)));
  }
  return !letters.empty();
}

bool ParseAttrRow(const std::string& row, int y, const std::string& letters,
                  const std::vector<uint8_t>& attrs, host::Screen& screen) {
  if (row.size() != static_cast<size_t>(host::kScreenCols)) return false;
  for (int col = 1; col <= host::kScreenCols; ++col) {
    const size_t at = letters.find(row[col - 1]);
    if (at == std::string::npos) return false;
    host::Cell cell = screen.Get(col, y);
    cell.attr = attrs[at];
    screen.Put(col, y, cell);
  }
  return true;
}

bool UpdateWanted() {
  const char* update = std::getenv("CM_UPDATE_GOLDEN");
  return update && std::string(update) == "1";
}

}  // namespace

// comment has to stay on one line: ParsePicture skips exactly one before it looks for "text".
std::string Picture(const host::Screen& screen, const std::string& comment) {
  std::string out = "# " + comment + "\ntext\n";
  for (int row = 1; row <= host::kScreenRows; ++row) out += "|" + RowGlyphs(screen, row) + "|\n";
  // Letters in the order the attributes first appear, row by row.
  std::string letters;
  std::vector<uint8_t> attrs;
  std::string rows;
  for (int row = 1; row <= host::kScreenRows; ++row) {
    rows += "|";
    for (int col = 1; col <= host::kScreenCols; ++col) {
      const uint8_t attr = screen.Get(col, row).attr;
      // A linear search gives each attribute the index of its first appearance: cells 07 07 70 at
      // the start become "aab", with the legend "a=07 b=70".
      size_t at = 0;
      while (at < attrs.size() && attrs[at] != attr) ++at;
      if (at == attrs.size()) {
        attrs.push_back(attr);
        // More than 62 attributes on one screen would need a wider legend.
        letters += at < sizeof kLegendLetters - 1 ? kLegendLetters[at] : '?';
      }
      rows += letters[at];
    }
    rows += "|\n";
  }
  out += "attributes\n";
  for (size_t i = 0; i < attrs.size(); ++i)
    out += (i ? " " : "") + std::string(1, letters[i]) + "=" + Hex(attrs[i]);
  return out + "\n" + rows;
}

bool ParsePicture(const std::string& text, host::Screen& screen, std::string& error) {
  std::istringstream in(text);
  std::string line, inner;
  std::getline(in, line);  // the comment
  if (!std::getline(in, line) || line != "text") {
    error = "no \"text\" line after the comment";
    return false;
  }
  // The screen is filled as the rows are read, so a failure further down leaves the earlier rows
  // already changed.
  for (int row = 1; row <= host::kScreenRows; ++row) {
    if (!std::getline(in, line) || !Inner(line, inner) || !ParseTextRow(inner, row, screen)) {
      error = "text row " + std::to_string(row) + " is not 80 CP437 characters between \"|\"";
      return false;
    }
  }
  std::string letters;
  std::vector<uint8_t> attrs;
  if (!std::getline(in, line) || line != "attributes" || !std::getline(in, line) ||
      !ParseLegend(line, letters, attrs)) {
    error = "no \"attributes\" line with a legend after the text";
    return false;
  }
  for (int row = 1; row <= host::kScreenRows; ++row) {
    if (!std::getline(in, line) || !Inner(line, inner) ||
        !ParseAttrRow(inner, row, letters, attrs, screen)) {
      error = "attribute row " + std::to_string(row) + " is not 80 legend letters between \"|\"";
      return false;
    }
  }
  return true;
}

std::string Differences(const host::Screen& expected, const host::Screen& actual) {
  std::string out;
  for (int row = 1; row <= host::kScreenRows; ++row) {
    std::string marks;
    bool textDiffers = false, attrDiffers = false;
    for (int col = 1; col <= host::kScreenCols; ++col) {
      const host::Cell e = expected.Get(col, row), a = actual.Get(col, row);
      textDiffers |= e.ch != a.ch;
      attrDiffers |= e.attr != a.attr;
      marks += e.ch != a.ch || e.attr != a.attr ? '^' : ' ';
    }
    // Past this line at least one column is marked, so stripping the trailing blanks below ends at
    // a "^" and cannot empty the string.
    if (!textDiffers && !attrDiffers) continue;
    while (marks.back() == ' ') marks.pop_back();
    out += "row " + std::to_string(row) + ":\n";
    out += "  expected |" + RowGlyphs(expected, row) + "|\n";
    out += "  actual   |" + RowGlyphs(actual, row) + "|\n";
    // Twelve blanks match the width of "  expected |", so a difference in column 3 has its "^"
    // right under the third character.
    out += "            " + marks + "\n";
    if (attrDiffers) {
      out += "  expected attributes " + RowAttrs(expected, row) + "\n";
      out += "  actual attributes   " + RowAttrs(actual, row) + "\n";
    }
  }
  return out;
}

std::string GoldenPath(const std::string& name) {
  return std::string(CM_GOLDEN_DIR) + "/" + name + ".txt";
}

bool LoadScreen(const std::string& name, host::Screen& screen, std::string& error) {
  const std::string path = GoldenPath(name);
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "golden screen missing: " + path;
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  if (ParsePicture(text, screen, error)) return true;
  error = path + ": " + error;
  return false;
}

// Bytes are kept as they are, without UTF-8 conversion. Only spaces are cut, so a trailing cell of
// 0 stays; a blank row gives an empty string.
std::string TrimmedRow(const host::Screen& screen, int row) {
  std::string out;
  for (int col = 1; col <= host::kScreenCols; ++col)
    out += static_cast<char>(screen.Get(col, row).ch);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void ExpectScreen(const std::string& name, const host::Screen& screen, const std::string& comment) {
  const std::string path = GoldenPath(name);
  // Checked before the file is read, so a golden file that does not exist yet can be created. The
  // screen is not compared in this mode.
  if (UpdateWanted()) {
    std::ofstream(path, std::ios::binary) << Picture(screen, comment);
    std::printf("golden screen written: %s\n", path.c_str());
    return;
  }
  host::Screen expected;
  std::string error;
  if (!LoadScreen(name, expected, error)) {
    ADD_FAILURE() << error
                  << "\n(scripts/update_golden.sh writes it; check it by eye before committing)\n"
                  << Picture(screen, comment);
    return;
  }
  const std::string diff = Differences(expected, screen);
  if (!diff.empty())
    ADD_FAILURE() << "screen differs from " << path << " (scripts/update_golden.sh rewrites it)\n"
                  << diff;
}

}  // namespace golden
