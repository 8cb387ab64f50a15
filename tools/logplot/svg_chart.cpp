/*
 * Builds the chart as one string, from the title down to the time axis. RenderChart makes the x
 * scale first, because the height depends on its day labels and every panel shares it. AppendPanel
 * adds a value scale of its own, then draws grid, frame, labels and one line for each stretch
 * between breaks, thinned by ThinnedPoints. Grid lines, labels and values all take their x from
 * PixelColumn, which keeps them aligned. Text from the log or the user passes through XmlText
 * before it enters the string.
 */
#include "tools/logplot/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/cp437.h"
#include "tools/logplot/chart_scale.h"
#include "tools/logplot/pixel_columns.h"

namespace logplot {

namespace {

constexpr int kTitleHeight = 40;
constexpr int kPanelHeight = 150;  // one panel: name, plot area and gap
constexpr int kNameHeight = 22;
constexpr int kPlotHeight = 110;
constexpr int kAxisHeight = 44;    // time labels under the last panel
constexpr int kDayRowHeight = 14;  // the row of day labels under them, when there are some
constexpr double kCharWidth = 7;   // a wide guess for the 12 px font
constexpr int kEdgeMargin = 2;
constexpr const char* kColours[] = {"#1f5fa8", "#b03a2e", "#2e7d32",
                                    "#7b3fa0", "#c05800", "#00838f"};

// One decimal, without a trailing ".0", keeps the file small: 62.0 becomes "62". A value such as
// -0.04 prints as "-0.0", is cut to "-0" and ends as "0".
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  if (s == "-0") s = "0";
  return s;
}

double PlotY(double v, const Scale& s, int top) {
  return top + (1 - (v - s.low) / (s.high - s.low)) * kPlotHeight;
}

void AppendText(std::string& svg, const char* cls, double x, double y, const char* anchor,
                const std::string& text) {
  svg += "<text class=\"" + std::string(cls) + "\" x=\"" + Num(x) + "\" y=\"" + Num(y) +
         "\" text-anchor=\"" + anchor + "\">" + XmlText(text) + "</text>\n";
}

// One stretch of the line: the points from begin to end.
void AppendLine(std::string& svg, const Series& series, size_t begin, size_t end, const Scale& xs,
                const Scale& ys, int top, const std::string& colour) {
  std::string points;
  std::string x, y;
  // The indices are those of the whole series, not of the stretch, so they can be used on series.x
  // and series.y directly.
  const std::vector<size_t> kept = ThinnedPoints(series, xs.low, xs.high, begin, end);
  for (size_t i : kept) {
    x = std::to_string(kPlotLeft + PixelColumn(series.x[i], xs.low, xs.high));
    y = Num(PlotY(series.y[i], ys, top));
    if (!points.empty()) points += ' ';
    points += x + "," + y;
  }
  svg += "<polyline class=\"values\" points=\"" + points + "\" fill=\"none\" stroke=\"" + colour +
         "\" stroke-width=\"1.2\" stroke-linejoin=\"round\"/>\n";
  // A line of one point draws nothing.
  if (kept.size() == 1) {
    // After a single pass of the loop, x and y still hold that one point's position.
    svg += "<circle class=\"point\" cx=\"" + x + "\" cy=\"" + y + "\" r=\"2.5\" fill=\"" + colour +
           "\"/>\n";
  }
}

void AppendPanel(std::string& svg, const Series& series, int index, const Scale& xs) {
  // The top of the plot area, below the panel's name: 62 for the first panel, 40 + 150 + 22 = 212
  // for the second.
  const int top = kTitleHeight + index * kPanelHeight + kNameHeight;
  // The last pixel column, 80 + 900 - 1 = 979, which is also where PixelColumn puts the upper end
  // of the axis.
  const int right = kPlotLeft + kPlotWidth - 1;
  // The series must hold at least one point; on an empty one there is no element to dereference.
  const Scale ys = ValueScale(*std::min_element(series.y.begin(), series.y.end()),
                              *std::max_element(series.y.begin(), series.y.end()));
  svg += "<g class=\"panel\">\n";
  AppendText(svg, "name", kPlotLeft, top - 7, "start", host::Cp437ToUtf8(series.name));
  // All grid lines go into one path: "M x y H right" for each value tick, "M x top v height" for
  // each time tick.
  std::string grid;
  for (const Tick& t : ys.ticks)
    grid += "M" + std::to_string(kPlotLeft) + " " + Num(PlotY(t.value, ys, top)) + "H" +
            std::to_string(right);
  for (const Tick& t : xs.ticks) {
    grid += "M" + std::to_string(kPlotLeft + PixelColumn(t.value, xs.low, xs.high)) + " " +
            std::to_string(top) + "v" + std::to_string(kPlotHeight);
  }
  svg += "<path class=\"grid\" d=\"" + grid +
         "\" stroke=\"#d8d8d8\" stroke-width=\"1\" fill=\"none\"/>\n";
  svg += "<rect class=\"frame\" x=\"" + std::to_string(kPlotLeft) + "\" y=\"" +
         std::to_string(top) + "\" width=\"" + std::to_string(kPlotWidth - 1) + "\" height=\"" +
         std::to_string(kPlotHeight) + "\" fill=\"none\" stroke=\"#808080\"/>\n";
  for (const Tick& t : ys.ticks)
    AppendText(svg, "ytick", kPlotLeft - 6, PlotY(t.value, ys, top) + 4, "end", t.label);
  // The colours repeat after the sixth panel, so index 6 takes the first one again.
  const std::string colour = kColours[static_cast<size_t>(index) % std::size(kColours)];
  // Breaks are the indices where a new stretch begins. With breaks 3 and 7 in a series of 10
  // points the starts become 0, 3, 7, 10, and the lines cover 0 to 2, 3 to 6 and 7 to 9, with no
  // stroke across the gaps.
  std::vector<size_t> starts = series.breaks;
  starts.insert(starts.begin(), 0);
  starts.push_back(series.x.size());
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    AppendLine(svg, series, starts[k], starts[k + 1], xs, ys, top, colour);
  }
  svg += "</g>\n";
}

// Centred under its tick, unless that would cut it at the chart's right edge.
const char* AnchorWithin(int x, const std::string& label) {
  // A label of 8 characters is taken as 56 pixels wide, so half is 28. At x = 979 it would reach
  // 1007, beyond the limit of 998, and is set to end at its tick instead.
  const double half = static_cast<double>(label.size()) * kCharWidth / 2;
  return x + half > kChartWidth - kEdgeMargin ? "end" : "middle";
}

bool HasDayLabels(const Scale& xs) {
  return std::any_of(xs.ticks.begin(), xs.ticks.end(),
                     [](const Tick& t) { return !t.day.empty(); });
}

void AppendTimeAxis(std::string& svg, const Scale& xs, int panels, Axis axis) {
  const double y = kTitleHeight + panels * kPanelHeight + 16;
  svg += "<g class=\"axis\">\n";
  for (const Tick& t : xs.ticks) {
    const int x = kPlotLeft + PixelColumn(t.value, xs.low, xs.high);
    AppendText(svg, "xtick", x, y, AnchorWithin(x, t.label), t.label);
    if (!t.day.empty())
      AppendText(svg, "xday", x, y + kDayRowHeight, AnchorWithin(x, t.day), t.day);
  }
  // The axis name moves down by one row when there are day labels, by the same test RenderChart
  // uses for the height; the two must agree or the name could leave the picture.
  AppendText(svg, "axisname", kPlotLeft + kPlotWidth / 2.0,
             y + 20 + (HasDayLabels(xs) ? kDayRowHeight : 0), "middle",
             axis == Axis::Clock ? "time" : "report");
  svg += "</g>\n";
}

void AppendEscaped(std::string& out, char32_t cp) {
  switch (cp) {
    case U'&': out += "&amp;"; return;
    case U'<': out += "&lt;"; return;
    case U'>': out += "&gt;"; return;
    case U'"': out += "&quot;"; return;
    case U'\'': out += "&apos;"; return;
    default: break;
  }
  // XML 1.0 forbids surrogates and most control characters even when escaped, and one of them
  // would make a parser reject the whole chart. Tab and newline become "?" here too.
  host::AppendUtf8(out, cp < 0x20 || cp == 0x7F || (cp >= 0xD800 && cp < 0xE000) ? U'?' : cp);
}

}  // namespace

std::string XmlText(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const host::Utf8Step step = host::DecodeUtf8(utf8);
    // At least one byte is taken, or a step of length 0 would loop for ever, and at most what is
    // left, since remove_prefix must not go past the end.
    const size_t length = std::max<size_t>(1, std::min(step.length, utf8.size()));
    AppendEscaped(out, step.status == host::Utf8Step::Ok ? step.cp : U'?');
    utf8.remove_prefix(length);
  }
  return out;
}

std::vector<size_t> ThinnedPoints(const Series& series, double xLow, double xHigh, size_t begin,
                                  size_t end) {
  ColumnThinner thinner(xLow, xHigh);
  std::vector<ThinPoint> points;
  // Lets the default end, the largest size_t, mean the end of the series. A begin at or after it
  // gives an empty result.
  end = std::min(end, series.x.size());
  for (size_t i = begin; i < end; ++i) thinner.Add({series.x[i], series.y[i], i}, points);
  thinner.Flush(points);
  std::vector<size_t> kept;
  for (const ThinPoint& p : points) kept.push_back(p.id);
  return kept;
}

Scale AxisScale(const DataLog& log, const std::vector<const Series*>& columns) {
  // Needs at least one column. The ranges come from xMin and xMax, not from the points held, so
  // the axis does not depend on which points thinning kept.
  double xMin = columns[0]->xMin, xMax = columns[0]->xMax;
  for (const Series* s : columns) {
    xMin = std::min(xMin, s->xMin);
    xMax = std::max(xMax, s->xMax);
  }
  return log.axis == Axis::Clock ? ClockScale(xMin, xMax) : NumberScale(xMin, xMax);
}

std::string RenderChart(const DataLog& log, const std::vector<const Series*>& columns,
                        const ChartOptions& options) {
  const Scale xs = AxisScale(log, columns);
  const int panels = static_cast<int>(columns.size());
  // Two panels need 40 + 2 * 150 + 44 = 384 pixels, or 398 with a row of day labels.
  const int height = kTitleHeight + panels * kPanelHeight + kAxisHeight +
                     (HasDayLabels(xs) ? kDayRowHeight : 0);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kChartWidth) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
         std::to_string(kChartWidth) + " " + std::to_string(height) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<title>" + XmlText(options.title) + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<g font-size=\"16\" font-weight=\"bold\">\n";
  AppendText(svg, "title", kChartWidth / 2.0, 26, "middle", options.title);
  svg += "</g>\n";
  for (int i = 0; i < panels; ++i) AppendPanel(svg, *columns[static_cast<size_t>(i)], i, xs);
  AppendTimeAxis(svg, xs, panels, log.axis);
  svg += "</svg>\n";
  return svg;
}

}  // namespace logplot
