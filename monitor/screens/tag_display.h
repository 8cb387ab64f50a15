#pragma once
#include <cstdint>

#include "monitor/core/tag_table.h"

// One tag's value at its place on the page, through its picture, with a bar next to the
// drive values; and the two bar drawers the banner uses.
namespace mon {

struct ScreenSession;

// Main-loop values the display depends on. The main loop keeps them here (it owns them;
// the display only reads them).
struct LoopDisplayState {
  uint8_t busyCounter = 0;     // 0..3; not 0 while a backlog is worked off: no bars
  double dayDistanceBase = 0;  // above 0: KMZ is shown minus this (trip distance)
};

// Bar layout of the drive pages.
constexpr int kCentredBarColumn = 36;
constexpr int kCentredBarWidth = 43;
constexpr double kCentredBarLow = -250;
constexpr double kCentredBarHigh = 250;
constexpr int kTickBarColumn = 42;
constexpr int kTickBarWidth = 33;
constexpr double kTickBarLow = 40;
constexpr double kTickBarHigh = 106;

// Draws one tag. Reads the settings' barsOn, the receiver's driving flags and the loop display.
void ShowTag(const ScreenSession& session, const TagRecord& tag);

// Exactly `width` cells at column/row: a bar from the zero position, half-cell steps.
void DrawCentredBar(int column, int row, int width, double low, double high, double value);
// "\xC6" and `width` cells at column/row: a thermometer with ticks on cells 1, 6, 11, ...
void DrawTickBar(int column, int row, int width, double low, double high, double value);

// The cells the drawers write (for the banner and tests).
std::string CentredBarCells(int width, double low, double high, double value);
std::string TickBarCells(int width, double low, double high, double value);

}  // namespace mon
