/*
 * Turns the text of a data log into one series of points per column name. ReadDataLog cuts the
 * text into lines and sends each either to ReadHeader, which maps field positions to series, or to
 * ReadRow, which appends points under the latest mapping. The Reader carries that mapping, the
 * axis and the day count from line to line, so lines must be taken in file order. The field views
 * point into the caller's text, while names are copied into the result.
 */
#include "tools/logplot/data_log_reader.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

namespace logplot {

namespace {

constexpr char kSeparator = ';';
constexpr int kSecondsPerDay = 86400;
// Far beyond any picture of the data log; keeps the chart's arithmetic exact.
constexpr double kMaxMagnitude = 1e15;

struct HeaderKind {
  std::string_view word;
  Axis axis;
};
constexpr HeaderKind kHeaders[] = {{"ZEIT", Axis::Clock}, {"NR", Axis::Number}};

const HeaderKind* HeaderOf(std::string_view firstField) {
  for (const HeaderKind& h : kHeaders) {
    if (firstField == h.word) return &h;
  }
  return nullptr;
}

// Splits at ";" into views of the line.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t start = 0;
  for (;;) {
    const size_t sep = line.find(kSeparator, start);
    fields.push_back(line.substr(start, sep == std::string_view::npos ? sep : sep - start));
    if (sep == std::string_view::npos) return;
    start = sep + 1;
  }
}

bool TwoDigits(std::string_view text, size_t at, int& value) {
  const char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  value = (a - '0') * 10 + (b - '0');
  return true;
}

struct Reader {
  DataLog log;
  bool axisChosen = false;
  std::unordered_map<std::string, size_t> columnOf;
  std::vector<size_t> current;  // the columns of the last header, by field
  // Starting at -1 keeps the first row from counting as a step past midnight.
  int lastClock = -1;
  long day = 0;
};

void ReadHeader(Reader& r, const HeaderKind& kind, const std::vector<std::string_view>& fields) {
  // Only the first header settles the axis; later ones just remap the fields.
  if (!r.axisChosen) {
    r.log.axis = kind.axis;
    r.axisChosen = true;
  }
  r.current.clear();
  for (size_t i = 1; i < fields.size(); ++i) {
    const std::string name(fields[i]);
    // A name seen under an earlier header keeps its series, so its points carry on there after a
    // new header. Indices are stored, not pointers, because push_back may move the columns.
    auto [it, added] = r.columnOf.emplace(name, r.log.columns.size());
    if (added) r.log.columns.push_back({name, {}, {}});
    r.current.push_back(it->second);
  }
}

// The row's place on the axis; false when its first field is no time or number.
bool RowPosition(Reader& r, std::string_view first, double& x) {
  if (r.log.axis == Axis::Number) return ParseNumber(first, x);
  int clock = 0;
  if (!ParseClock(first, clock)) return false;
  // Example: 23:59:58 followed by 00:00:03 gives day 1 and x = 86403. An equal time stays on the
  // same day.
  if (clock < r.lastClock) ++r.day;  // an earlier time than before: past midnight
  r.lastClock = clock;
  x = static_cast<double>(r.day * kSecondsPerDay + clock);
  return true;
}

void ReadRow(Reader& r, const std::vector<std::string_view>& fields) {
  double x = 0;
  if (!r.axisChosen || !RowPosition(r, fields[0], x)) {
    ++r.log.badRows;
    return;
  }
  ++r.log.rows;
  for (size_t i = 0; i < r.current.size(); ++i) {
    double y = 0;
    // A short row counts each missing field as left out; fields beyond the header's are ignored.
    if (i + 1 >= fields.size() || !ParseNumber(fields[i + 1], y)) {
      ++r.log.leftOut;
      continue;
    }
    Series& s = r.log.columns[r.current[i]];
    s.x.push_back(x);
    s.y.push_back(y);
  }
}

}  // namespace

bool ParseClock(std::string_view text, int& seconds) {
  int h = 0, m = 0, s = 0;
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  if (!TwoDigits(text, 0, h) || !TwoDigits(text, 3, m) || !TwoDigits(text, 6, s)) return false;
  if (h > 23 || m > 59 || s > 59) return false;
  seconds = (h * 60 + m) * 60 + s;
  return true;
}

// The whole text has to be consumed, so "12x" and "1e5" fail. The magnitude test also turns away
// infinities and NaN, since a comparison with NaN is false.
bool ParseNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::fixed);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
         std::fabs(value) <= kMaxMagnitude;
}

DataLog ReadDataLog(std::string_view text) {
  Reader r;
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    SplitFields(line, fields);
    if (const HeaderKind* kind = HeaderOf(fields[0])) {
      ReadHeader(r, *kind, fields);
    } else {
      ReadRow(r, fields);
    }
  }
  return r.log;
}

}  // namespace logplot
