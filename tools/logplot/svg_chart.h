#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/logplot/chart_scale.h"
#include "tools/logplot/data_log_reader.h"
#include "tools/logplot/pixel_columns.h"

// A data log as one self-contained SVG chart: a panel per column, stacked, on one shared
// axis of time (or report numbers); each panel with its tag name, its own value scale,
// grid lines and the line of values. Points that fall on the same pixel column are
// thinned to that column's minimum and maximum, so a day at one row a second stays small
// and its peaks stay visible.
namespace logplot {

constexpr int kChartWidth = 1000;
constexpr int kPlotLeft = 80;
constexpr int kPlotWidth = kPixelColumns;

struct ChartOptions {
  std::string title;  // UTF-8
};

// The points of a series that stay: per pixel column the minimum and the maximum, in the
// order they came. Indices into the series, of the points from begin to end.
std::vector<size_t> ThinnedPoints(const Series& series, double xLow, double xHigh, size_t begin = 0,
                                  size_t end = static_cast<size_t>(-1));

// The time (or number) axis of the columns: over the ranges of every number they read.
Scale AxisScale(const DataLog& log, const std::vector<const Series*>& columns);

// The chart of the columns (all must have points), each line broken at its breaks.
std::string RenderChart(const DataLog& log, const std::vector<const Series*>& columns,
                        const ChartOptions& options);

// Text for XML content and attributes: UTF-8 with & < > " ' escaped; invalid sequences and
// control characters become "?".
std::string XmlText(std::string_view utf8);

}  // namespace logplot
