// logplot: a data log to an SVG chart, one panel per column on a shared time axis.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "tools/common/host_file.h"
#include "tools/common/tool_options.h"
#include "tools/logplot/data_log_reader.h"
#include "tools/logplot/log_input.h"
#include "tools/logplot/logplot_options.h"
#include "tools/logplot/svg_chart.h"

namespace {

constexpr int kExitError = tools::kExitUsage;

int Fail(const std::string& message) {
  std::fprintf(stderr, "logplot: %s\n", message.c_str());
  return kExitError;
}

// A path without a slash is its own name. A path that ends in a slash gives an empty string, since
// the part after the last slash is taken.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Compares bytes in CP437, the encoding the log's names are kept in, so callers convert a name
// from the command line first. With two columns of the same name the first one wins. The pointer
// goes into log.columns and holds only while that vector is not resized.
const logplot::Series* FindColumn(const logplot::DataLog& log, const std::string& cp437) {
  for (const logplot::Series& s : log.columns) {
    if (s.name == cp437) return &s;
  }
  return nullptr;
}

// Why a column asked for is not drawn: it holds no number, only text (or nothing).
std::string NoNumbers(const logplot::Series& s, const std::string& name, const std::string& input) {
  std::string why = "the column " + name + " of " + input + " has no numbers";
  if (!s.firstText.empty())
    why += " (it holds text such as \"" + host::Cp437ToUtf8(s.firstText) + "\")";
  return why;
}

// The columns to draw; "" when there are some, else why not. A column asked for by name
// that holds only text is left out with its reason on stderr.
std::string ChooseColumns(const logplot::DataLog& log, const logplot::PlotOptions& options,
                          std::vector<const logplot::Series*>& chosen) {
  if (options.columns.empty()) {
    for (const logplot::Series& s : log.columns) {
      if (s.points > 0) chosen.push_back(&s);
    }
    // Nothing was asked for by name here, so columns of text are passed over without a message.
    return chosen.empty() ? options.input + " has no column with numbers" : "";
  }
  std::string lastWhy;
  for (const std::string& name : options.columns) {
    const logplot::Series* s = FindColumn(log, host::Utf8ToCp437(name));
    // A name the log lacks ends the run even when other names were found, unlike a column without
    // numbers, which is only skipped.
    if (s == nullptr) return options.input + " has no column " + name;
    if (s->points > 0) {
      chosen.push_back(s);
      continue;
    }
    lastWhy = NoNumbers(*s, name, options.input);
  }
  if (chosen.empty()) return lastWhy;
  // The notes wait for this second pass so that they appear only when something is drawn.
  // Otherwise the reason in lastWhy would be told twice, once here and once as the error.
  // FindColumn cannot give null now, because the first loop returned at the first unknown name.
  for (const std::string& name : options.columns) {
    const logplot::Series* s = FindColumn(log, host::Utf8ToCp437(name));
    if (s->points == 0)
      std::fprintf(stderr, "logplot: %s: left out\n", NoNumbers(*s, name, options.input).c_str());
  }
  return "";
}

logplot::RowRange RangeOf(const logplot::PlotOptions& options) {
  logplot::RowRange range;
  // A bound that was not given leaves the default of RowRange in place.
  if (options.from.given) range.from = options.from.value;
  if (options.to.given) range.to = options.to.value;
  return range;
}

// "" when --from and --to are of the log's axis, else why not.
std::string BoundsFit(const logplot::PlotOptions& options, logplot::Axis axis) {
  for (const logplot::AxisBound* b : {&options.from, &options.to}) {
    // A bound fits when it is a clock time exactly if the axis is one. A plain 5 on a clock axis
    // compares false with true and is refused, and so is 10:30 on a log numbered by report.
    if (b->given && b->clock != (axis == logplot::Axis::Clock)) {
      return b->text + (b->clock
                            ? " is a time, but " + options.input + " is numbered by report"
                            : " is no time of " + options.input + " (hh:mm[:ss] or D/hh:mm[:ss])");
    }
  }
  return "";
}

std::string NoRows(const logplot::PlotOptions& options) {
  std::string why = options.input + " has no data rows";
  if (options.from.given) why += " from " + options.from.text;
  // With only an upper bound of 20 the text ends in "no data rows up to 20"; with a lower bound of
  // 5 as well it ends in "from 5 to 20".
  if (options.to.given)
    why += std::string(options.from.given ? "" : " up") + " to " + options.to.text;
  return why;
}

void TellLeftOut(const logplot::DataLog& log, const logplot::LogInput& input) {
  if (input.Overlong() > 0) {
    std::fprintf(stderr, "logplot: %ld %s longer than %zu bytes left out\n", input.Overlong(),
                 input.Overlong() == 1 ? "line" : "lines", logplot::LogInput::kMaxLine);
  }
  if (log.leftOut > 0) {
    std::fprintf(stderr, "logplot: %ld points left out (empty or not a number)\n", log.leftOut);
  }
  if (log.badRows > 0) {
    std::fprintf(stderr, "logplot: %ld rows left out (no header before them, or no time)\n",
                 log.badRows);
  }
}

}  // namespace

int main(int argc, char** argv) {
  logplot::PlotOptions options;
  const int code =
      tools::StartTool("logplot", argc, argv, options, logplot::ParseOptions, logplot::HelpText);
  // A negative code means that the tool goes on; zero or more is the exit code of a run that is
  // already finished.
  if (code >= 0) return code;
  std::string error;
  logplot::LogInput input;
  if (!input.Open(options.input, error)) return Fail(error);
  // The log is read twice through this one function: ScanDataLog finds the columns and their
  // ranges, then ThinDataLog collects the points to draw. It holds input by reference, so input
  // must outlive both passes.
  const logplot::LineWalk walk = [&input](const std::function<void(std::string_view)>& line,
                                          std::string& e) { return input.Walk(line, e); };
  logplot::DataLog log;
  const logplot::RowRange range = RangeOf(options);
  if (!logplot::ScanDataLog(walk, range, log, error)) return Fail(error);
  // The axis is known only after the scan. This test comes before the one for no rows, so that a
  // bound of the wrong kind is named as the cause instead of an empty range.
  if (error = BoundsFit(options, log.axis); !error.empty()) return Fail(error);
  if (log.rows == 0) return Fail(NoRows(options));
  std::vector<const logplot::Series*> columns;
  error = ChooseColumns(log, options, columns);
  if (!error.empty()) return Fail(error);
  // The second pass needs the ends of the axis to tell which points share a pixel column, so the
  // scale is made from the ranges of the first pass.
  const logplot::Scale xs = logplot::AxisScale(log, columns);
  std::vector<size_t> chosen;
  // Turns each pointer back into its index in log.columns. RenderChart still uses the pointers
  // after the second pass, so that pass must not add or remove columns.
  for (const logplot::Series* s : columns)
    chosen.push_back(static_cast<size_t>(s - log.columns.data()));
  if (!logplot::ThinDataLog(walk, range, chosen, xs.low, xs.high, log, error)) return Fail(error);

  const std::string title = options.title.empty() ? BaseName(options.input) : options.title;
  const std::string svg = logplot::RenderChart(log, columns, {title});
  tools::OutputFile out;
  // Opened only once the chart is complete, so an error in the log or the options never gets as
  // far as the output file.
  if (!out.Open(options.output, error)) return Fail(error);
  out.Write(svg);
  if (!out.Close(error)) return Fail(error);
  TellLeftOut(log, input);
  return 0;
}
