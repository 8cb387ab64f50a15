#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/xml_reader.h"
#include "tests/tools/tools_test_support.h"

namespace tools_test {
namespace {

using xml_test::XmlElement;

struct Point {
  double x, y;
};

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

std::vector<const XmlElement*> WithClass(const XmlElement& root, const char* element, const char* cls) {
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
  double top = 0, bottom = 0;  // of its plot area
};

// What a reader of the chart sees: the panels with their names and lines, the axis labels.
struct ChartView {
  std::vector<PanelView> panels;
  std::vector<std::string> timeLabels;
  std::string axisName;
  std::string title;
};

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
  for (const XmlElement* t : WithClass(root, "text", "xtick")) view.timeLabels.push_back(t->text);
  for (const XmlElement* t : WithClass(root, "text", "axisname")) view.axisName = t->text;
  for (const XmlElement* t : WithClass(root, "text", "title")) view.title = t->text;
  return view;
}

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
    std::snprintf(row, sizeof row, "%02d:%02d:%02d;%.2f;%.3f;%.2f\r\n", t / 3600, t / 60 % 60, t % 60, u,
                  40 - i / 2500.0, 45 + (i % 600) / 60.0);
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
  const auto [low, high] = std::minmax_element(u.points.begin(), u.points.end(),
                                               [](const Point& a, const Point& b) { return a.y < b.y; });
  EXPECT_DOUBLE_EQ(low->y, u.top);      // the 400 V row, the top of a 0..400 scale
  EXPECT_DOUBLE_EQ(high->y, u.bottom);  // the 0 V row
  EXPECT_LT(low->x, high->x);
  EXPECT_EQ(view.timeLabels.front(), "12:00");
  EXPECT_NE(std::find(view.timeLabels.begin(), view.timeLabels.end(), "00:00"), view.timeLabels.end());
}

// A log through a pipe, read twice as a file is (through a temporary copy), gives the same
// chart as the file.
TEST_F(ToolTest, LogThroughAPipeDrawsAsTheFile) {
  std::string csv = "ZEIT;U_BATT;I_BATT\r\n";
  char row[64];
  for (int i = 0; i < 5000; ++i) {
    const int t = 36000 + i;
    std::snprintf(row, sizeof row, "%02d:%02d:%02d;%d;%d\r\n", t / 3600, t / 60 % 60, t % 60, 100 + i % 37, i % 11);
    csv += row;
  }
  WriteAll(dir / "log.csv", csv);
  ASSERT_EQ(Run(Logplot(), "--title T " + P("log.csv") + " -o " + P("file.svg")), 0) << err;
  ASSERT_EQ(Run("cat", P("log.csv") + " | " + Logplot() + " --title T - -o " + P("pipe.svg")), 0) << err;
  EXPECT_EQ(ReadAll(dir / "pipe.svg"), ReadAll(dir / "file.svg"));
  EXPECT_EQ(ReadChart(ReadAll(dir / "pipe.svg")).panels.size(), 2u);
}

// A real SVG renderer draws the chart: it is well-formed for a viewer, not only for our reader.
TEST_F(ToolTest, ChartRendersWithARealSvgRenderer) {
  ASSERT_EQ(std::system("command -v rsvg-convert >/dev/null"), 0)
      << "rsvg-convert is missing: scripts/deps.sh installs librsvg2-bin";
  WriteAll(dir / "log.csv", "ZEIT;U_BATT;I_BATT;T_K\x9AHL\r\n23:59:58;140.00;20.000;30.00\r\n"
                            "23:59:59;141.00;#####.###;31.00\r\n00:00:01;142.00;19.000;33.00\r\n");
  ASSERT_EQ(Run(Logplot(), "--title 'Ladung <1> & \"2\"' " + P("log.csv") + " -o " + P("c.svg")), 0) << err;
  ASSERT_EQ(Run("rsvg-convert", P("c.svg") + " -o " + P("c.png")), 0) << err;
  const std::string png = ReadAll(dir / "c.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
  const auto byte = [&png](size_t i) { return static_cast<unsigned>(static_cast<uint8_t>(png[i])); };
  EXPECT_EQ((byte(16) << 24) | (byte(17) << 16) | (byte(18) << 8) | byte(19), 1000u);  // IHDR width
  const ChartView view = ReadChart(ReadAll(dir / "c.svg"));
  EXPECT_EQ(view.title, "Ladung <1> & \"2\"");
  ASSERT_EQ(view.panels.size(), 3u);
  EXPECT_EQ(view.panels[2].name, "T_K\xC3\x9CHL");  // CP437 in the log, UTF-8 in the chart
}

TEST_F(ToolTest, LogplotErrorsAreOneLineAndExitCode2) {
  WriteAll(dir / "header.csv", "ZEIT;U_BATT\r\n");
  WriteAll(dir / "text.csv", "ZEIT;U_BATT\r\n10:00:00;#####.##\r\n10:00:01;\r\n");
  WriteAll(dir / "ok.csv", "ZEIT;U_BATT\r\n10:00:00;140.00\r\n");
  struct ErrorCase {
    const char* what;
    std::string args;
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
    EXPECT_EQ(err, "logplot: " + err.substr(9, err.size() - 10) + "\n");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace tools_test
