/*
 * Turns one tag's value into text at the tag's place and, while driving, into a bar in the same
 * row. ShowTag formats the value, has DrawBars choose a bar by tag name, and writes the text last.
 * CentredBarCells and TickBarCells compute the bars as plain strings in half-cell steps and the
 * Draw functions only place them, so the arithmetic needs no screen. Nothing is stored here;
 * settings, driving flags and loop values come from the session.
 */
#include "monitor/screens/tag_display.h"

#include "monitor/screens/screen_session.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "monitor/core/receiver.h"
#include "monitor/core/settings.h"
#include "platform/screen.h"
#include "toolkit/string_helpers.h"

namespace mon {

namespace {

constexpr char kFull = '\xDB';
constexpr char kHalfLeft = '\xDE';
constexpr char kHalfRight = '\xDD';
constexpr char kBlank = ' ';
constexpr char kZeroMark = '-';
constexpr char kBelow = '<';
constexpr char kAbove = '>';

// Tick bar cells: empty, half, full; the tick variants stand on cells 1, 6, 11, ...
constexpr std::array<char, 3> kTickPlain = {'\xD9', '\xBE', '\xCF'};
constexpr std::array<char, 3> kTickMarked = {'\xB4', '\xB5', '\xD8'};
constexpr char kTickStart = '\xC6';
constexpr int kTickEvery = 5;

constexpr int kBitColumnStep = 6;

constexpr std::array<std::string_view, 5> kCentredBarTags = {"FAHRPEDAL", "I_MOTOR_SOLL",
                                                             "I_MOTOR_IST", "DAMPFRAD", "I_BATT"};

using host::Scr;

// Halves away from zero, as the bars' arithmetic wants.
long Step(int steps, double low, double high, double value, int offset) {
  // Maps low to offset and high to steps + offset, so high must differ from low.
  return std::lround(steps * (value - low) / (high - low) + offset);
}

// A place outside the text area writes nothing (GotoXY leaves the cursor alone there).
void WriteAt(int column, int row, std::string_view text) {
  Scr().GotoXY(column, row);
  if (Scr().WhereX() == column && Scr().WhereY() == row) Scr().Write(text);
}

void DrawBars(const ScreenSession& session, const TagRecord& tag) {
  const Receiver& link = session.receiver;
  if (!session.settings.barsOn || !link.driving || session.loopDisplay.busyCounter != 0) return;
  if (std::find(kCentredBarTags.begin(), kCentredBarTags.end(), tag.name) !=
      kCentredBarTags.end()) {
    DrawCentredBar(kCentredBarColumn, tag.row, kCentredBarWidth, kCentredBarLow, kCentredBarHigh,
                   tag.value);
  } else if (link.drivingWithSpeed && tag.name == "T_END") {
    DrawTickBar(kTickBarColumn, tag.row, kTickBarWidth, kTickBarLow, kTickBarHigh, tag.value);
  }
}

// Runs between dots become columns, read downwards, kBitColumnStep cells apart.
void WriteBitPicture(const TagRecord& tag, const std::string& text) {
  int column = tag.column;
  int row = tag.row;
  for (std::size_t i = 0; i < tag.picture.size(); ++i) {
    if (tag.picture[i] == '.') {
      // The dot uses up an index in the text as well, so picture and text must match character by
      // character. From column 10, row 5, "bb.bb" fills rows 5 and 6 of columns 10 and 16.
      column += kBitColumnStep;
      row = tag.row;
      continue;
    }
    if (i < text.size()) WriteAt(column, row, text.substr(i, 1));
    ++row;
  }
}

}  // namespace

std::string CentredBarCells(int width, double low, double high, double value) {
  if (width <= 0) return {};
  const long n = 2L * width;
  const long p = Step(n, low, high, value, 1);
  // Held within 2..n so that zeroCell stays in 1..width even when the range leaves 0 out. For 43
  // cells over -250..250, n is 86, z is 44 and zeroCell is 22.
  const long z = std::clamp(Step(n, low, high, 0, 1), 2L, n);
  const long zeroCell = z / 2;
  std::string cells(width, kBlank);
  auto cell = [&cells](long i) -> char& { return cells[i - 1]; };
  if (p < 0) {
    cell(1) = kBelow;
    for (long i = 2; i <= zeroCell - 1; ++i) cell(i) = kFull;
  } else if (p > n) {
    for (long i = zeroCell; i <= width - 1; ++i) cell(i) = kFull;
    cell(width) = kAbove;
  } else if (p == z) {
    cell(zeroCell) = kZeroMark;
  } else {
    for (long i = 1; i <= width; ++i) {
      // Cell i owns the half steps 2i and 2i + 1. With z = 44, a value of 125 gives p = 66 and
      // fills cells 22 to 32; -125 gives p = 23, a half cell at 11 and full cells 12 to 21.
      const long k = 2 * i + 1;
      if (k >= z)
        cell(i) = p < k ? kBlank : (p > k ? kFull : kHalfRight);
      else
        cell(i) = p > k ? kBlank : (p < k ? kFull : kHalfLeft);
    }
  }
  return cells;
}

std::string TickBarCells(int width, double low, double high, double value) {
  if (width <= 0) return {};
  const long n = 2L * width;
  // For 33 cells over 40..106 a half step is one unit: 40 gives p = 3, a half first cell, 41 fills
  // it, and 104 gives 67, above n = 66, so the last cell becomes the overflow mark. A value below
  // the range leaves the cells empty, without a mark.
  const long p = Step(n, low, high, value, 3);
  std::string cells;
  for (long i = 1; i <= width; ++i) {
    const bool tick = i % kTickEvery == 1;
    const auto& set = tick ? kTickMarked : kTickPlain;
    const long k = 2 * i + 1;
    if (p > n)
      cells += i == width ? kAbove : set[2];
    else
      cells += set[p < k ? 0 : (p > k ? 2 : 1)];
  }
  return cells;
}

void DrawCentredBar(int column, int row, int width, double low, double high, double value) {
  WriteAt(column, row, CentredBarCells(width, low, high, value));
}

void DrawTickBar(int column, int row, int width, double low, double high, double value) {
  WriteAt(column, row, std::string(1, kTickStart) + TickBarCells(width, low, high, value));
}

void ShowTag(const ScreenSession& session, const TagRecord& tag) {
  double value = tag.value;
  const double base = session.loopDisplay.dayDistanceBase;
  // Only the local copy is reduced: 1250 with a base of 1200 shows 50 and the record still holds
  // 1250.
  if (tag.name == "KMZ" && base > 0) value -= base;
  const std::string text = tk::FormatPicture(value, tag.picture);
  // Drawn before the text, so that the text wins where both touch the same cells.
  DrawBars(session, tag);
  if (!tag.picture.empty() && tag.picture.front() == 'b')
    WriteBitPicture(tag, text);
  else
    WriteAt(tag.column, tag.row, text);
}

}  // namespace mon
