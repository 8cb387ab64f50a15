#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fleet/fleet_table.h"
#include "fleet/table_cursor.h"

// The fleet table on the 80 x 25 screen, in the look of the charger page: a frame with the
// title, a head line, a page of rows, the summary and the key labels.
namespace fleet {

constexpr int kPageRows = 16;
constexpr int kFirstRowLine = 6;  // screen row of the page's first row
constexpr int kKeyLine = 24;      // screen row of the key labels

struct ScreenTexts {
  bool english = true;
  std::string title;       // e.g. "mqtt://broker:1883/site3"
  std::string brokerNote;  // "" while connected, else why not (CP437)
  std::string notice;      // the end of a charger's pages that went wrong, until the next key
};

// Opens the frame window (window 1) and registers the key labels as hot zones.
void OpenFleetWindow();
void CloseFleetWindow();
// Draws the whole table for the rows in their order.
void DrawFleet(const ScreenTexts& texts, const std::vector<const ChargerRow*>& rows,
               const TableCursor& cursor, int64_t nowMs);
// The key of the label at a screen cell (mouse), 0 when none.
uint16_t KeyLabelAt(int col, int row);

// One cell's text, as the table shows it (for tests of the picture's parts).
std::string AgeText(std::optional<int64_t> ageMs);
std::string ValueText(const ChargerRow& row, const char* tag, int decimals);
std::string StateText(ChargerState state, bool english);

}  // namespace fleet
