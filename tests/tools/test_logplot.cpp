#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/xml_reader.h"
#include "tests/tools/tools_test_support.h"
#include "tools/logplot/log_input.h"

namespace tools_test {
namespace {

using xml_test::XmlElement;

struct Point {
  double x, y;
};

// Splits the attribute at blanks and reads each piece as "x,y", so "10,20 30,40" gives two points.
// A malformed piece fails the test but is still added, with 0 for what could not be read, so the
// count stays that of the pieces. The polyline must have a points attribute.
std::vector<Point> PolylinePoints(const XmlElement& polyline) {
  std::vector<Point> points;
  std::istringstream in(*polyline.Attribute("points"));
  std::string pair;
  while (in >> pair) {
    Point p{};
    EXPECT_EQ(std::sscanf(pair.c_str(), "%lf,%lf", &p.x, &p.y), 2) << pair;
    points.push_back(p);
  }
  return points;
}

std::string ClassOf(const XmlElement& e) {
  const std::string* c = e.Attribute("class");
  return c == nullptr ? "" : *c;
}

std::vector<const XmlElement*> WithClass(const XmlElement& root, const char* element,
                                         const char* cls) {
  std::vector<const XmlElement*> found;
  for (const XmlElement* e : root.Descendants(element)) {
    if (ClassOf(*e) == cls) found.push_back(e);
  }
  return found;
}

struct PanelView {
  std::string name;
  std::vector<Point> points;         // of every stretch of the line
  std::vector<size_t> stretchSizes;  // points per polyline
  double top = 0, bottom = 0;        // of its plot area
};

// What a reader of the chart sees: the panels with their names and lines, the axis labels.
struct ChartView {
  std::vector<PanelView> panels;
  std::vector<std::string> timeLabels;
  std::vector<std::string> dayLabels;  // under the time labels, where a day starts
  double lowestLabelY = 0;             // of the time and day labels
  double axisNameY = 0;
  double height = 0;
  std::string axisName;
  std::string title;
};

constexpr double kChartWidth = 1000;
constexpr double kFontSize = 12;

// The width of a label in a sans-serif font of its size: digits and most letters are
// about 0.56 em wide, a colon or a blank 0.28 em.
double LabelWidth(const std::string& text) {
  double em = 0;
  for (char c : text) em += c == ':' || c == ' ' ? 0.278 : 0.556;
  return em * kFontSize;
}

// A label drawn at x with its anchor stays within the chart's width.
void ExpectInsideTheChart(const XmlElement& text) {
  const double x = std::stod(*text.Attribute("x"));
  const std::string anchor = *text.Attribute("text-anchor");
  const double width = LabelWidth(text.text);
  const double right = anchor == "end" ? x : anchor == "middle" ? x + width / 2 : x + width;
  const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2 : x;
  EXPECT_LE(right, kChartWidth) << text.text << " at " << x << " " << anchor;
  EXPECT_GE(left, 0) << text.text;
}

ChartView ReadChart(const std::string& svg) {
  ChartView view;
  XmlElement root;
  std::string error;
  EXPECT_TRUE(xml_test::ParseXml(svg, root, error)) << error;
  EXPECT_EQ(root.name, "svg");
  EXPECT_NE(root.Attribute("xmlns"), nullptr);
  // Self-contained: nothing to run, nothing to fetch.
  EXPECT_TRUE(root.Descendants("script").empty());
  EXPECT_EQ(svg.find("href"), std::string::npos);
  EXPECT_EQ(svg.find("url("), std::string::npos);
  for (const XmlElement* g : WithClass(root, "g", "panel")) {
    PanelView panel;
    const auto names = WithClass(*g, "text", "name");
    const auto lines = WithClass(*g, "polyline", "values");
    const auto frames = WithClass(*g, "rect", "frame");
    EXPECT_EQ(names.size(), 1u);
    EXPECT_GE(lines.size(), 1u);
    EXPECT_EQ(frames.size(), 1u);
    if (names.size() != 1 || lines.empty() || frames.size() != 1) continue;
    panel.name = names[0]->text;
    for (const XmlElement* line : lines) {
      const std::vector<Point> stretch = PolylinePoints(*line);
      panel.points.insert(panel.points.end(), stretch.begin(), stretch.end());
      panel.stretchSizes.push_back(stretch.size());
    }
    panel.top = std::stod(*frames[0]->Attribute("y"));
    panel.bottom = panel.top + std::stod(*frames[0]->Attribute("height"));
    EXPECT_GE(WithClass(*g, "text", "ytick").size(), 2u) << panel.name;
    view.panels.push_back(std::move(panel));
  }
  for (const char* cls : {"xtick", "xday"}) {
    for (const XmlElement* t : WithClass(root, "text", cls)) {
      (std::string(cls) == "xtick" ? view.timeLabels : view.dayLabels).push_back(t->text);
      ExpectInsideTheChart(*t);
      view.lowestLabelY = std::max(view.lowestLabelY, std::stod(*t->Attribute("y")));
    }
  }
  view.height = std::stod(*root.Attribute("height"));
  for (const XmlElement* t : WithClass(root, "text", "axisname")) {
    view.axisName = t->text;
    view.axisNameY = std::stod(*t->Attribute("y"));
  }
  // The axis name is a line of its own under the labels, inside the chart.
  EXPECT_GE(view.axisNameY, view.lowestLabelY + kFontSize);
  EXPECT_LE(view.axisNameY, view.height);
  for (const XmlElement* t : WithClass(root, "text", "title")) view.title = t->text;
  return view;
}

// The expected points are those drawn, so an empty or non-numeric cell does not count.
struct PanelExpect {
  std::string name;
  size_t points;
};

struct LogCase {
  const char* what;
  std::string csv;
  std::string args;
  std::vector<PanelExpect> panels;
  std::vector<std::string> timeLabels;
  const char* axisName;
  const char* leftOut;  // the stderr line about left-out points, "" when none
};

TEST_F(ToolTest, SmallLogsGiveTheirPanelsPointsAndAxis) {
  // clang-format off
  const LogCase cases[] = {
      {"one column", "ZEIT;U_BATT\r\n12:00:00;140.00\r\n12:00:10;141.00\r\n12:00:20;142.50\r\n", "",
       {{"U_BATT", 3}},
       {"12:00:00", "12:00:05", "12:00:10", "12:00:15", "12:00:20"}, "time", ""},
      {"several columns",
       "ZEIT;U_BATT;I_BATT;T_END\r\n08:00:00;120.00;42.000;45.00\r\n08:10:00;130.00;30.500;50.00\r\n"
       "08:20:00;140.00;20.250;55.00\r\n08:30:00;150.00;10.125;60.00\r\n", "",
       {{"U_BATT", 4}, {"I_BATT", 4}, {"T_END", 4}},
       {"08:00", "08:05", "08:10", "08:15", "08:20", "08:25", "08:30"}, "time", ""},
      {"chosen columns", "ZEIT;U_BATT;I_BATT;T_END\r\n08:00:00;1;2;3\r\n08:00:01;4;5;6\r\n",
       "--columns T_END,U_BATT", {{"T_END", 2}, {"U_BATT", 2}}, {"08:00:00", "08:00:01"}, "time", ""},
      {"over midnight",
       "ZEIT;U_BATT\r\n23:50:00;150.00\r\n23:55:00;151.00\r\n00:00:00;152.00\r\n00:05:00;153.00\r\n"
       "00:10:00;154.00\r\n", "",
       {{"U_BATT", 5}}, {"23:50", "23:55", "00:00", "00:05", "00:10"}, "time", ""},
      {"text fields",
       "ZEIT;U_BATT;I_BATT\n10:00:00;140.00;#####.###\n10:00:01;;20.000\n10:00:02;141.00;21.000\n", "",
       {{"U_BATT", 2}, {"I_BATT", 2}}, {"10:00:00", "10:00:01", "10:00:02"}, "time",
       "logplot: 2 points left out (empty or not a number)\n"},
      {"two headers",
       "ZEIT;U_BATT\r\n09:00:00;140.00\r\n09:00:02;141.00\r\nZEIT;U_BATT;PENER\r\n09:00:04;142.00;5310.0\r\n"
       "09:00:06;143.00;5311.0\r\n", "",
       {{"U_BATT", 4}, {"PENER", 2}},
       {"09:00:00", "09:00:01", "09:00:02", "09:00:03", "09:00:04", "09:00:05", "09:00:06"}, "time", ""},
      {"report numbers", "NR;U_BATT\r\n1;140.00\r\n2;141.00\r\n3;142.00\r\n4;143.00\r\n5;144.00\r\n", "",
       {{"U_BATT", 5}}, {"1", "2", "3", "4", "5"}, "report", ""},
  };
  // clang-format on
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(dir / "log.csv", c.csv);
    ASSERT_EQ(Run(Logplot(), c.args + " " + P("log.csv") + " -o " + P("chart.svg")), 0) << err;
    EXPECT_EQ(err, c.leftOut);
    const ChartView view = ReadChart(ReadAll(dir / "chart.svg"));
    EXPECT_EQ(view.title, "log.csv");
    EXPECT_EQ(view.axisName, c.axisName);
    EXPECT_EQ(view.timeLabels, c.timeLabels);
    ASSERT_EQ(view.panels.size(), c.panels.size());
    for (size_t i = 0; i < c.panels.size(); ++i) {
      const PanelView& panel = view.panels[i];
      EXPECT_EQ(panel.name, c.panels[i].name);
      EXPECT_EQ(panel.points.size(), c.panels[i].points) << panel.name;
      EXPECT_EQ(panel.stretchSizes.size(), 1u) << panel.name;  // no outage in these
      for (size_t k = 1; k < panel.points.size(); ++k) {
        EXPECT_GT(panel.points[k].x, panel.points[k - 1].x) << panel.name << " point " << k;
      }
      for (const Point& p : panel.points) {
        EXPECT_GE(p.y, panel.top);
        EXPECT_LE(p.y, panel.bottom);
      }
    }
  }
}

// A day at one row a second: each pixel column keeps its minimum and maximum, so a single
// high and a single low row still reach the top and the bottom of their panel.
TEST_F(ToolTest, ThinningKeepsThePeaksAndTheFileSmall) {
  constexpr int kRows = 100000;
  std::string csv = "ZEIT;U_BATT;I_BATT;T_END\r\n";
  char row[96];
  for (int i = 0; i < kRows; ++i) {
    const int t = (43200 + i) % 86400;  // from noon over midnight
    double u = 130 + 10 * std::sin(i / 5000.0);
    if (i == 12345) u = 400;
    if (i == 54321) u = 0;
    std::snprintf(row, sizeof row, "%02d:%02d:%02d;%.2f;%.3f;%.2f\r\n", t / 3600, t / 60 % 60,
                  t % 60, u, 40 - i / 2500.0, 45 + (i % 600) / 60.0);
    csv += row;
  }
  WriteAll(dir / "day.csv", csv);
  ASSERT_EQ(Run(Logplot(), "--title 'A day' " + P("day.csv") + " -o " + P("day.svg")), 0) << err;
  const std::string svg = ReadAll(dir / "day.svg");
  EXPECT_LT(svg.size(), 2u * 1024 * 1024);
  const ChartView view = ReadChart(svg);
  EXPECT_EQ(view.title, "A day");
  ASSERT_EQ(view.panels.size(), 3u);
  for (const PanelView& panel : view.panels) {
    EXPECT_LE(panel.points.size(), 2u * 900) << panel.name;
    EXPECT_GE(panel.points.size(), 900u) << panel.name;
  }
  const PanelView& u = view.panels[0];
  const auto [low, high] = std::minmax_element(
      u.points.begin(), u.points.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
  EXPECT_DOUBLE_EQ(low->y, u.top);      // the 400 V row, the top of a 0..400 scale
  EXPECT_DOUBLE_EQ(high->y, u.bottom);  // the 0 V row
  EXPECT_LT(low->x, high->x);
  EXPECT_EQ(view.timeLabels.front(), "12:00");
  EXPECT_NE(std::find(view.timeLabels.begin(), view.timeLabels.end(), "00:00"),
            view.timeLabels.end());
}

// A log through a pipe, read twice as a file is (through a temporary copy), gives the same
// chart as the file.
TEST_F(ToolTest, LogThroughAPipeDrawsAsTheFile) {
  std::string csv = "ZEIT;U_BATT;I_BATT\r\n";
  char row[64];
  for (int i = 0; i < 5000; ++i) {
    const int t = 36000 + i;
    std::snprintf(row, sizeof row, "%02d:%02d:%02d;%d;%d\r\n", t / 3600, t / 60 % 60, t % 60,
                  100 + i % 37, i % 11);
    csv += row;
  }
  WriteAll(dir / "log.csv", csv);
  ASSERT_EQ(Run(Logplot(), "--title T " + P("log.csv") + " -o " + P("file.svg")), 0) << err;
  ASSERT_EQ(Run("cat", P("log.csv") + " | " + Logplot() + " --title T - -o " + P("pipe.svg")), 0)
      << err;
  EXPECT_EQ(ReadAll(dir / "pipe.svg"), ReadAll(dir / "file.svg"));
  EXPECT_EQ(ReadChart(ReadAll(dir / "pipe.svg")).panels.size(), 2u);
}

// A line far longer than any data log's (a file that is no log, or damage) is left out and
// told, without being held: the rows around it are drawn.
TEST_F(ToolTest, AnOverlongLineIsLeftOut) {
  WriteAll(dir / "log.csv", "ZEIT;U_BATT\r\n10:00:00;1\r\n10:00:01;" + std::string(3 << 20, '9') +
                                "\r\n10:00:02;3\r\n" + std::string(2 << 20, 'x'));
  ASSERT_EQ(Run(Logplot(), P("log.csv") + " -o " + P("c.svg")), 0) << err;
  EXPECT_EQ(err, "logplot: 2 lines longer than 1048576 bytes left out\n");
  const ChartView view = ReadChart(ReadAll(dir / "c.svg"));
  ASSERT_EQ(view.panels.size(), 1u);
  EXPECT_EQ(view.panels[0].points.size(), 2u);
}

// The chart reads the log twice; a live log that the monitor writes to meanwhile gives the
// second reading the lines of the first, not the rows added since (whose times would fall
// off the axis).
TEST_F(ToolTest, ALogThatGrowsIsReadAgainAsFarAsAtFirst) {
  WriteAll(dir / "live.csv", "ZEIT;U_BATT\r\n10:00:00;1\r\n10:00:01;2\r\n10:00:0");
  logplot::LogInput input;
  std::string error;
  ASSERT_TRUE(input.Open(P("live.csv"), error)) << error;
  std::vector<std::string> first, second;
  ASSERT_TRUE(input.Walk([&](std::string_view line) { first.emplace_back(line); }, error)) << error;
  std::ofstream(dir / "live.csv", std::ios::app) << "2;3\r\n10:00:03;4\r\n";
  ASSERT_TRUE(input.Walk([&](std::string_view line) { second.emplace_back(line); }, error))
      << error;
  EXPECT_EQ(first,
            (std::vector<std::string>{"ZEIT;U_BATT\r", "10:00:00;1\r", "10:00:01;2\r", "10:00:0"}));
  EXPECT_EQ(second, first);
}

// A real SVG renderer draws the chart: it is well-formed for a viewer, not only for our reader.
TEST_F(ToolTest, ChartRendersWithARealSvgRenderer) {
  ASSERT_EQ(std::system("command -v rsvg-convert >/dev/null"), 0)
      << "rsvg-convert is missing: scripts/deps.sh installs librsvg2-bin";
  WriteAll(dir / "log.csv",
           "ZEIT;U_BATT;I_BATT;T_K\x9AHL\r\n23:59:58;140.00;20.000;30.00\r\n"
           "23:59:59;141.00;#####.###;31.00\r\n00:00:01;142.00;19.000;33.00\r\n");
  ASSERT_EQ(Run(Logplot(), "--title 'Ladung <1> & \"2\"' " + P("log.csv") + " -o " + P("c.svg")), 0)
      << err;
  ASSERT_EQ(Run("rsvg-convert", P("c.svg") + " -o " + P("c.png")), 0) << err;
  const std::string png = ReadAll(dir / "c.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
  const auto byte = [&png](size_t i) {
    return static_cast<unsigned>(static_cast<uint8_t>(png[i]));
  };
  EXPECT_EQ((byte(16) << 24) | (byte(17) << 16) | (byte(18) << 8) | byte(19), 1000u);  // IHDR width
  const ChartView view = ReadChart(ReadAll(dir / "c.svg"));
  EXPECT_EQ(view.title, "Ladung <1> & \"2\"");
  ASSERT_EQ(view.panels.size(), 3u);
  EXPECT_EQ(view.panels[2].name, "T_K\xC3\x9CHL");  // CP437 in the log, UTF-8 in the chart
}

// Rows that share a time stamp (two reports in one second) share the place on the axis.
TEST_F(ToolTest, RowsOfOneTimeStampGetTheSameX) {
  WriteAll(dir / "log.csv",
           "ZEIT;U_BATT\r\n10:00:00;1\r\n10:00:00;5\r\n10:00:01;3\r\n10:00:01;2\r\n10:00:02;4\r\n");
  ASSERT_EQ(Run(Logplot(), P("log.csv") + " -o " + P("c.svg")), 0) << err;
  const ChartView view = ReadChart(ReadAll(dir / "c.svg"));
  EXPECT_EQ(view.timeLabels, (std::vector<std::string>{"10:00:00", "10:00:01", "10:00:02"}));
  ASSERT_EQ(view.panels.size(), 1u);
  const std::vector<Point>& p = view.panels[0].points;
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0].x, 80);  // the left edge
  EXPECT_EQ(p[1].x, p[0].x);
  EXPECT_EQ(p[2].x, p[3].x);
  EXPECT_GT(p[2].x, p[1].x);
  EXPECT_EQ(p[4].x, 979);  // the right edge
}

std::string ClockRows(int from, int step, int count, int day = 0) {
  std::string rows;
  char row[48];
  for (int i = 0; i < count; ++i) {
    const int t = (from + i * step) % 86400;
    std::snprintf(row, sizeof row, "%02d:%02d:%02d;%d\r\n", t / 3600, t / 60 % 60, t % 60,
                  100 + (i + day) % 7);
    rows += row;
  }
  return rows;
}

// A step far above the log's usual one is the device off or the line down: the line stops
// there and starts again after it, instead of a straight line across the hole. More than
// 10 times the median step (at least 10 s) counts.
TEST_F(ToolTest, AnOutageBreaksTheLine) {
  struct OutageCase {
    const char* what;
    std::string rows;
    size_t stretches;
    bool single;  // a stretch of one point among them
  } cases[] = {
      {"steady at 1 s", ClockRows(36000, 1, 60), 1, false},
      {"a step of 10 times the median", ClockRows(36000, 1, 30) + ClockRows(36039, 1, 30), 1,
       false},
      {"a step of 11 times the median", ClockRows(36000, 1, 30) + ClockRows(36040, 1, 30), 2,
       false},
      {"an hour off at 10 s", ClockRows(36000, 10, 40) + ClockRows(36390 + 3600, 10, 40), 2, false},
      {"two outages", ClockRows(36000, 5, 20) + ClockRows(40000, 5, 20) + ClockRows(50000, 5, 20),
       3, false},
      {"a single row between outages",
       ClockRows(36000, 2, 20) + ClockRows(40000, 2, 1) + ClockRows(45000, 2, 20), 3, true},
  };
  for (const OutageCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(dir / "log.csv", "ZEIT;U_BATT\r\n" + c.rows);
    ASSERT_EQ(Run(Logplot(), P("log.csv") + " -o " + P("c.svg")), 0) << err;
    const std::string svg = ReadAll(dir / "c.svg");
    const ChartView view = ReadChart(svg);
    ASSERT_EQ(view.panels.size(), 1u);
    const std::vector<size_t>& sizes = view.panels[0].stretchSizes;
    EXPECT_EQ(sizes.size(), c.stretches);
    // A stretch of one point is drawn as a dot.
    EXPECT_EQ(std::find(sizes.begin(), sizes.end(), 1u) != sizes.end(), c.single);
    EXPECT_EQ(svg.find("class=\"point\"") != std::string::npos, c.single);
  }
}

// The monitor's log has no dates: each midnight passed starts the next day. Labels tell the
// days apart: "day N" under the first tick and where a day starts; for steps of days the
// labels are the days themselves (an 11-day log read "00:00" at every tick).
TEST_F(ToolTest, LogsOfSeveralDaysGetDayLabels) {
  std::string elevenDays;
  for (int day = 0; day < 11; ++day) elevenDays += ClockRows(0, 600, 144, day);
  struct DayCase {
    const char* what;
    std::string rows;
    std::vector<std::string> timeLabels, dayLabels;
  } cases[] = {
      {"one day",
       ClockRows(36000, 600, 10),
       {"10:00", "10:15", "10:30", "10:45", "11:00", "11:15", "11:30"},
       {}},
      {"over midnight",
       ClockRows(85800, 300, 5),
       {"23:50", "23:55", "00:00", "00:05", "00:10"},
       {"day 1", "day 2"}},
      {"eleven days", elevenDays, {"day 1", "day 3", "day 5", "day 7", "day 9", "day 11"}, {}},
  };
  for (const DayCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(dir / "log.csv", "ZEIT;U_BATT\r\n" + c.rows);
    ASSERT_EQ(Run(Logplot(), P("log.csv") + " -o " + P("c.svg")), 0) << err;
    const ChartView view = ReadChart(ReadAll(dir / "c.svg"));
    EXPECT_EQ(view.timeLabels, c.timeLabels);
    EXPECT_EQ(view.dayLabels, c.dayLabels);
  }
}

// --from and --to take the rows of a time range, both ends included: a time of the log, on
// a later day with the day's number as the labels count.
TEST_F(ToolTest, FromAndToSelectATimeRange) {
  // 22:00 to 02:00 at one row a minute: day 1 up to 23:59, day 2 from 00:00.
  WriteAll(dir / "log.csv", "ZEIT;U_BATT\r\n" + ClockRows(79200, 60, 241));
  WriteAll(dir / "nr.csv", "NR;U_BATT\r\n1;5\r\n2;6\r\n3;7\r\n4;8\r\n");
  struct RangeCase {
    const char* what;
    std::string args;
    size_t points;
    std::string firstLabel, lastLabel;
  } cases[] = {
      {"from", "--from 23:30 " + P("log.csv"), 151, "23:30", "02:00"},
      {"to", "--to 22:30 " + P("log.csv"), 31, "22:00", "22:30"},
      {"seconds", "--from 22:10:00 --to 22:10:59 " + P("log.csv"), 1, "22:09:59", "22:10:01"},
      {"a later day", "--from 2/00:30 --to 2/01:00 " + P("log.csv"), 31, "00:30", "01:00"},
      {"over midnight", "--from 23:45 --to 2/00:15 " + P("log.csv"), 31, "23:45", "00:15"},
      {"report numbers", "--from 2 --to 3 " + P("nr.csv"), 2, "2", "3"},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Run(Logplot(), c.args + " -o " + P("c.svg")), 0) << err;
    const ChartView view = ReadChart(ReadAll(dir / "c.svg"));
    ASSERT_EQ(view.panels.size(), 1u);
    EXPECT_EQ(view.panels[0].points.size(), c.points);
    ASSERT_FALSE(view.timeLabels.empty());
    EXPECT_EQ(view.timeLabels.front(), c.firstLabel);
    EXPECT_EQ(view.timeLabels.back(), c.lastLabel);
  }
  struct RefusedCase {
    const char* what;
    std::string args;
    std::string message;
  } refused[] = {
      {"no rows in the range", "--from 2/03:00 " + P("log.csv"),
       "log.csv has no data rows from 2/03:00"},
      {"no time", "--from 25:00 " + P("log.csv"), "--from 25:00 is no time"},
      {"no day", "--to 0/10:00 " + P("log.csv"), "--to 0/10:00 is no time"},
      {"a number on a clock", "--from 5 " + P("log.csv"), "5 is no time of"},
      {"a time on report numbers", "--to 10:00 " + P("nr.csv"), "10:00 is a time, but"},
  };
  for (const RefusedCase& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(Logplot(), c.args + " -o " + P("c.svg")), 2);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

// A column of text asked for by name (a state the device reports as a word) cannot be a
// line: it is left out with the reason, and the chart of the other columns is drawn.
TEST_F(ToolTest, ATextColumnIsLeftOutWithItsReason) {
  WriteAll(dir / "log.csv",
           "ZEIT;U_BATT;STATE\r\n10:00:00;140.00;LADEN\r\n10:00:01;141.00;ERHALT\r\n");
  ASSERT_EQ(Run(Logplot(), "--columns U_BATT,STATE " + P("log.csv") + " -o " + P("c.svg")), 0)
      << err;
  EXPECT_NE(err.find("logplot: the column STATE of " + P("log.csv") +
                     " has no numbers (it holds text such as \"LADEN\"): left out\n"),
            std::string::npos)
      << err;
  const ChartView view = ReadChart(ReadAll(dir / "c.svg"));
  ASSERT_EQ(view.panels.size(), 1u);
  EXPECT_EQ(view.panels[0].name, "U_BATT");
  EXPECT_EQ(Run(Logplot(), "--columns STATE " + P("log.csv") + " -o " + P("c.svg")), 2);
  EXPECT_NE(err.find("has no numbers (it holds text such as \"LADEN\")"), std::string::npos) << err;
}

TEST_F(ToolTest, LogplotErrorsAreOneLineAndExitCode2) {
  WriteAll(dir / "header.csv", "ZEIT;U_BATT\r\n");
  WriteAll(dir / "text.csv", "ZEIT;U_BATT\r\n10:00:00;#####.##\r\n10:00:01;\r\n");
  WriteAll(dir / "ok.csv", "ZEIT;U_BATT\r\n10:00:00;140.00\r\n");
  struct ErrorCase {
    const char* what;
    std::string args;
    // Only a part of the stderr line, looked up with find, so the directory in front of a file
    // name does not matter.
    std::string message;
  } cases[] = {
      {"no rows", P("header.csv"), "header.csv has no data rows"},
      {"no numeric column", P("text.csv"), "text.csv has no column with numbers"},
      {"unreadable file", P("missing.csv"), "missing.csv: No such file or directory"},
      {"a directory", P(""), "Is a directory"},
      {"unknown column", "--columns U_BATT,I_BATT " + P("ok.csv"), "ok.csv has no column I_BATT"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(Logplot(), c.args + " -o " + P("out.svg")), 2);
    // Checks both ends of the text: "logplot: " is 9 characters, and substr drops these and the
    // final newline. For "logplot: x\n", 11 characters, it takes 1 character, "x", and the rebuilt
    // text equals err. Newlines in the middle would pass here, so the count below rules them out.
    EXPECT_EQ(err, "logplot: " + err.substr(9, err.size() - 10) + "\n");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace tools_test
