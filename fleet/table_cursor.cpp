/*
 * Keeps the selection's index, its name and the first row shown in step. FollowSelection and
 * MoveCursor work out an index and leave clamping and scrolling to Place; SelectLine sets the row
 * itself and leaves the page where it is.
 */
#include "fleet/table_cursor.h"

#include <algorithm>

#include "platform/keys.h"

namespace fleet {
namespace {

void Place(TableCursor& cursor, int index, const std::vector<std::string>& names, int pageRows) {
  const int count = static_cast<int>(names.size());
  cursor.selected = count == 0 ? 0 : std::clamp(index, 0, count - 1);
  cursor.selectedName = count == 0 ? std::string() : names[cursor.selected];
  if (cursor.selected < cursor.top) cursor.top = cursor.selected;
  if (cursor.selected >= cursor.top + pageRows) cursor.top = cursor.selected - pageRows + 1;
  // No empty lines below the last row while earlier rows would fill them.
  cursor.top = std::clamp(cursor.top, 0, std::max(0, count - pageRows));
}

}  // namespace

void FollowSelection(TableCursor& cursor, const std::vector<std::string>& names, int pageRows) {
  const auto it = std::find(names.begin(), names.end(), cursor.selectedName);
  // When the name is gone the old index stays, so the row that moved up gets selected; Place
  // clamps it if the list became shorter.
  Place(cursor, it != names.end() ? static_cast<int>(it - names.begin()) : cursor.selected, names,
        pageRows);
}

bool MoveCursor(TableCursor& cursor, uint16_t key, const std::vector<std::string>& names,
                int pageRows) {
  const int last = static_cast<int>(names.size()) - 1;
  int index = cursor.selected;
  switch (key) {
    case keys::kUp: index -= 1; break;
    case keys::kDown: index += 1; break;
    case keys::kHome: index = 0; break;
    case keys::kEnd: index = last; break;
    case keys::kPgUp:
      index -= pageRows;
      // The page moves along with the index, so the selection keeps its screen line: with 30 rows,
      // 10 to a page, top 0 and row 3 become top 10 and row 13.
      cursor.top -= pageRows;
      break;
    case keys::kPgDn:
      index += pageRows;
      cursor.top += pageRows;
      break;
    default: return false;
  }
  cursor.top = std::max(0, cursor.top);
  Place(cursor, index, names, pageRows);
  return true;
}

bool SelectLine(TableCursor& cursor, int line, const std::vector<std::string>& names) {
  const int index = cursor.top + line;
  if (line < 0 || index >= static_cast<int>(names.size())) return false;
  cursor.selected = index;
  cursor.selectedName = names[index];
  return true;
}

}  // namespace fleet
