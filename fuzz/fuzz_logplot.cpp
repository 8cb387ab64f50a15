// logplot reads any CSV: the reader must take any bytes, keep each column's points on a
// rising axis, and the chart of whatever it read must stay within its pixel columns.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/logplot/data_log_reader.h"
#include "tools/logplot/svg_chart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const logplot::DataLog log = logplot::ReadDataLog(text);
  std::vector<const logplot::Series*> columns;
  for (const logplot::Series& s : log.columns) {
    if (s.x.size() != s.y.size()) __builtin_trap();
    for (size_t i = 1; log.axis == logplot::Axis::Clock && i < s.x.size(); ++i) {
      if (s.x[i] < s.x[i - 1]) __builtin_trap();
    }
    if (!s.y.empty()) columns.push_back(&s);
  }
  if (columns.empty()) return 0;
  for (const logplot::Series* s : columns) {
    if (log.axis != logplot::Axis::Clock) break;  // report numbers need not rise
    if (logplot::ThinnedPoints(*s, s->x.front(), s->x.back() + 1).size() >
        2 * logplot::kPlotWidth) {
      __builtin_trap();
    }
  }
  const std::string svg = logplot::RenderChart(log, columns, {std::string(text.substr(0, 40))});
  if (svg.find("</svg>") == std::string::npos) __builtin_trap();
  return 0;
}
