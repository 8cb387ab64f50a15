/*
 * Parses a data log in two passes that share one row parser and differ in their sink: the first
 * collects columns, counts, ranges and steps between rows, the second keeps thinned points. Walk
 * feeds each line to ReadLine, which treats it as a header or a row, and ReadRow hands what it
 * accepts to the sink. ScanDataLog must run before ThinDataLog, which takes the break step and the
 * number of columns from its result. Column indices agree between the passes because both number
 * the names in order of first appearance.
 */
#include "tools/logplot/data_log_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <unordered_map>

#include "tools/logplot/pixel_columns.h"

namespace logplot {

namespace {

constexpr char kSeparator = ';';
constexpr int kSecondsPerDay = 86400;
// Far beyond any picture of the data log; keeps the chart's arithmetic exact.
constexpr double kMaxMagnitude = 1e15;
// A step between rows this many times the log's usual one is an outage of the device.
constexpr double kOutageFactor = 10;
constexpr size_t kMaxTextShown = 24;

struct HeaderKind {
  std::string_view word;
  Axis axis;
};
constexpr HeaderKind kHeaders[] = {{"ZEIT", Axis::Clock}, {"NR", Axis::Number}};

// Null means that the line is to be read as a row. The match is exact, so a header word in lower
// case is no header.
const HeaderKind* HeaderOf(std::string_view firstField) {
  for (const HeaderKind& h : kHeaders) {
    if (firstField == h.word) return &h;
  }
  return nullptr;
}

// Splits at ";" into views of the line.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
  // There is one field more than there are separators: "a;;b;" gives "a", "", "b" and "". Even a
  // line without a separator gives one, so ReadLine may use fields[0] unchecked.
  fields.clear();
  size_t start = 0;
  for (;;) {
    const size_t sep = line.find(kSeparator, start);
    fields.push_back(line.substr(start, sep == std::string_view::npos ? sep : sep - start));
    if (sep == std::string_view::npos) return;
    start = sep + 1;
  }
}

// The caller makes sure that at + 1 is inside text; ParseClock does so by checking the length
// first. value is left alone on failure.
bool TwoDigits(std::string_view text, size_t at, int& value) {
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  value = (a - '0') * 10 + (b - '0');
  return true;
}

// What a reading does with a row's place and its numbers.
struct RowSink {
  virtual ~RowSink() = default;
  virtual void Row(double x) = 0;
  virtual void Point(size_t column, double x, double y) = 0;
  virtual void Text(size_t column, std::string_view field) = 0;
};

// What one pass carries from line to line. The views in fields point into the line being handled
// and are stale once ReadLine returns.
struct Reader {
  DataLog& log;
  RowRange range;
  RowSink& sink;
  bool axisChosen = false;
  std::unordered_map<std::string, size_t> columnOf = {};
  std::vector<size_t> current = {};  // the columns of the last header, by field
  std::vector<std::string_view> fields = {};
  int lastClock = -1;
  long day = 0;
};

void ReadHeader(Reader& r, const HeaderKind& kind) {
  // The first header fixes the axis for the whole log; a later header changes the columns but not
  // how the first field of a row is read.
  if (!r.axisChosen) {
    r.log.axis = kind.axis;
    r.axisChosen = true;
  }
  r.current.clear();
  for (size_t i = 1; i < r.fields.size(); ++i) {
    const std::string name(r.fields[i]);
    // A known name keeps its index, so its series goes on after a change of header: "ZEIT;A;B"
    // sets current to 0, 1 and a following "ZEIT;B;C" sets it to 1, 2.
    auto [it, added] = r.columnOf.emplace(name, r.log.columns.size());
    if (added) r.log.columns.push_back({name, {}, {}, {}, 0, 0, 0, {}});
    r.current.push_back(it->second);
  }
}

// The row's place on the axis; false when its first field is no time or number.
bool RowPosition(Reader& r, std::string_view first, double& x) {
  if (r.log.axis == Axis::Number) return ParseNumber(first, x);
  int clock = 0;
  if (!ParseClock(first, clock)) return false;
  // 23:59:50 followed by 00:00:10 gives 86390 and then 86410. The start value -1 keeps the first
  // row from counting as a new day, and an equal time stays on the same day.
  if (clock < r.lastClock) ++r.day;  // an earlier time than before: past midnight
  r.lastClock = clock;
  x = static_cast<double>(r.day * kSecondsPerDay + clock);
  return true;
}

void ReadRow(Reader& r) {
  double x = 0;
  if (!r.axisChosen || !RowPosition(r, r.fields[0], x)) {
    ++r.log.badRows;
    return;
  }
  // Tested after RowPosition, so that rows before the range still count the midnights passed;
  // otherwise the days of later rows would be wrong.
  if (x < r.range.from || x > r.range.to) return;
  ++r.log.rows;
  r.sink.Row(x);
  // Goes by the last header, not by the row: fields missing at the end of a short row count as
  // left out, and surplus fields are ignored.
  for (size_t i = 0; i < r.current.size(); ++i) {
    double y = 0;
    if (i + 1 >= r.fields.size() || !ParseNumber(r.fields[i + 1], y)) {
      ++r.log.leftOut;
      if (i + 1 < r.fields.size() && !r.fields[i + 1].empty())
        r.sink.Text(r.current[i], r.fields[i + 1]);
      continue;
    }
    r.sink.Point(r.current[i], x, y);
  }
}

void ReadLine(Reader& r, std::string_view line) {
  // Lets logs with CRLF line ends through; the CR would otherwise stick to the last field and
  // spoil its number or name.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return;
  SplitFields(line, r.fields);
  if (const HeaderKind* kind = HeaderOf(r.fields[0])) {
    ReadHeader(r, *kind);
  } else {
    ReadRow(r);
  }
}

bool Walk(const LineWalk& walk, const RowRange& range, DataLog& log, RowSink& sink,
          std::string& error) {
  // A new Reader for each pass starts again with no columns and day 0, so the same lines give the
  // same indices and places. The lambda refers to this local, so walk has to make its calls before
  // it returns.
  Reader r{log, range, sink};
  return walk([&r](std::string_view line) { ReadLine(r, line); }, error);
}

// The first reading: counts, ranges and the steps between rows.
struct ScanSink final : RowSink {
  DataLog& log;
  std::map<double, long> steps;  // a clock log's steps are whole seconds: few of them
  double lastX = 0;
  bool anyRow = false;

  explicit ScanSink(DataLog& l) : log(l) {}
  void Row(double x) override {
    // Rows with the same time add a step of 0. For report numbers the map stays empty, which makes
    // BreakStep return 0.
    if (anyRow && log.axis == Axis::Clock) ++steps[x - lastX];
    lastX = x;
    anyRow = true;
  }
  void Point(size_t column, double x, double) override {
    Series& s = log.columns[column];
    // With no points yet, xMin and xMax hold 0, which was not read from the log, so the first x
    // replaces them instead of being compared.
    s.xMin = s.points == 0 ? x : std::min(s.xMin, x);
    s.xMax = s.points == 0 ? x : std::max(s.xMax, x);
    ++s.points;
  }
  void Text(size_t column, std::string_view field) override {
    std::string& text = log.columns[column].firstText;
    // ReadRow passes no empty field, so an empty firstText means that none was kept yet. The
    // assignment copies the text, as the view does not outlive the line.
    if (text.empty()) text = field.substr(0, kMaxTextShown);
  }
  // Ten times the median step, at least ten seconds; none for report numbers.
  double BreakStep() const {
    long total = 0;
    for (const auto& [step, count] : steps) total += count;
    long seen = 0;
    for (const auto& [step, count] : steps) {
      seen += count;
      // The map is sorted by step, so the step at which half of all counts are reached is the
      // median. Counts of 5 for 1 s, 3 for 2 s and 1 for 600 s total 9; 5 * 2 reaches that at 1 s,
      // and the break step is 10.
      if (seen * 2 >= total) return kOutageFactor * std::max(step, 1.0);
    }
    return 0;
  }
};

// The second reading: per chosen column a thinner, broken at outages.
struct ThinSink final : RowSink {
  DataLog& log;
  std::vector<ColumnThinner> thinners;  // by column; only the chosen ones get points
  std::vector<bool> chosen;
  std::vector<double> lastX;
  std::vector<size_t> ids;
  // Passes points from the thinner to Store, which empties it; one buffer can therefore serve all
  // columns.
  std::vector<ThinPoint> kept;

  ThinSink(DataLog& l, size_t count, const std::vector<size_t>& columns, double low, double high)
      : log(l), thinners(count, ColumnThinner(low, high)), chosen(count), lastX(count), ids(count) {
    // at throws std::out_of_range for an index the first pass did not count.
    for (size_t c : columns) chosen.at(c) = true;
  }
  void Row(double) override {}
  void Text(size_t, std::string_view) override {}
  void Point(size_t column, double x, double y) override {
    // A log that gained a column since the first pass can bring an index past these vectors;
    // ThinDataLog then refuses it by the number of columns.
    if (column >= chosen.size() || !chosen[column]) return;
    Series& s = log.columns[column];
    // The gap is measured between numbers of this column, not between rows, so a long run of empty
    // fields breaks the line as well. With a break step of 10, a gap of exactly 10 does not.
    if (ids[column] > 0 && log.breakStep > 0 && x - lastX[column] > log.breakStep) {
      // Flushed before the index is taken, so that what the thinner still holds is stored ahead of
      // the break and the index is that of the next point stored.
      Keep(column);
      s.breaks.push_back(s.x.size());
    }
    lastX[column] = x;
    thinners[column].Add({x, y, ids[column]++}, kept);
    Store(s);
  }
  void Keep(size_t column) {
    thinners[column].Flush(kept);
    Store(log.columns[column]);
  }
  void Store(Series& s) {
    for (const ThinPoint& p : kept) {
      s.x.push_back(p.x);
      s.y.push_back(p.y);
    }
    kept.clear();
  }
};

}  // namespace

bool ScanDataLog(const LineWalk& walk, const RowRange& range, DataLog& log, std::string& error) {
  log = DataLog{};
  ScanSink sink(log);
  if (!Walk(walk, range, log, sink, error)) return false;
  log.breakStep = sink.BreakStep();
  return true;
}

bool ThinDataLog(const LineWalk& walk, const RowRange& range, const std::vector<size_t>& chosen,
                 double xLow, double xHigh, DataLog& log, std::string& error) {
  DataLog second;  // the counts of the first reading stay; the columns come in the same order
  second.breakStep = log.breakStep;
  ThinSink sink(second, log.columns.size(), chosen, xLow, xHigh);
  if (!Walk(walk, range, second, sink, error)) return false;
  if (second.columns.size() != log.columns.size()) {
    error = "the log changed while it was read";
    return false;
  }
  // log is written only from here on, so a failed second pass leaves the result of the first as it
  // was.
  for (size_t c : chosen) {
    // Hands over the points still held at the end of the log; it has to come before the vectors
    // are moved away.
    sink.Keep(c);
    Series& s = log.columns[c];
    s.x = std::move(second.columns[c].x);
    s.y = std::move(second.columns[c].y);
    s.breaks = std::move(second.columns[c].breaks);
  }
  return true;
}

DataLog ReadDataLog(std::string_view text) {
  const LineWalk walk = [text](const std::function<void(std::string_view)>& line, std::string&) {
    size_t start = 0;
    while (start < text.size()) {
      // A last line without LF is still delivered, and a final LF adds no empty line after it.
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      line(text.substr(start, end - start));
      start = end + 1;
    }
    return true;
  };
  DataLog log;
  std::string error;
  ScanDataLog(walk, {}, log, error);
  std::vector<size_t> chosen;
  double low = 0, high = 0;
  for (size_t c = 0; c < log.columns.size(); ++c) {
    const Series& s = log.columns[c];
    if (s.points == 0) continue;
    // An empty chosen marks the first column with numbers, whose range is taken as it is; the
    // others extend it.
    low = chosen.empty() ? s.xMin : std::min(low, s.xMin);
    high = chosen.empty() ? s.xMax : std::max(high, s.xMax);
    chosen.push_back(c);
  }
  // One point, or none at all, would leave an axis without width.
  if (high <= low) high = low + 1;
  ThinDataLog(walk, {}, chosen, low, high, log, error);
  return log;
}

bool ParseClock(std::string_view text, int& seconds) {
  int h = 0, m = 0, s = 0;
  // The length is checked first, because the indices here and in TwoDigits rely on it. "7:05:00"
  // is refused for its missing digit.
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  if (!TwoDigits(text, 0, h) || !TwoDigits(text, 3, m) || !TwoDigits(text, 6, s)) return false;
  if (h > 23 || m > 59 || s > 59) return false;
  seconds = (h * 60 + m) * 60 + s;
  return true;
}

// The whole field must be the number: "12 V" fails, and so does "1e5", since the fixed format
// stops at the "e". The limit also turns away "inf" and "nan", which from_chars accepts. value may
// have been changed even when the result is false.
bool ParseNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
         std::fabs(value) <= kMaxMagnitude;
}

}  // namespace logplot
