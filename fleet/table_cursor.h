#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The selected row and the first row shown of a table longer than the screen. The selection
// follows its charger (by name) when the order changes.
namespace fleet {

struct TableCursor {
  std::string selectedName;
  int selected = 0;  // index into the sorted rows
  int top = 0;       // index of the first row shown
};

// Puts the selection back on its charger in the new order (the same index when it is gone)
// and keeps it on the page of pageRows rows.
void FollowSelection(TableCursor& cursor, const std::vector<std::string>& names, int pageRows);
// Up, Down, Home, End, PgUp, PgDn; false for any other key.
bool MoveCursor(TableCursor& cursor, uint16_t key, const std::vector<std::string>& names,
                int pageRows);
// Selects the row shown on line `line` (0 = the first row of the page); false when no row is
// there.
bool SelectLine(TableCursor& cursor, int line, const std::vector<std::string>& names);

}  // namespace fleet
