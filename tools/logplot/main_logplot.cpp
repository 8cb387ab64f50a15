// logplot: a data log to an SVG chart, one panel per column on a shared time axis.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tools/common/host_file.h"
#include "tools/common/tool_options.h"
#include "tools/logplot/data_log_reader.h"
#include "tools/logplot/logplot_options.h"
#include "tools/logplot/svg_chart.h"

namespace {

constexpr int kExitError = tools::kExitUsage;

// Gives back the exit code so that main can print the reason and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "logplot: %s\n", message.c_str());
  return kExitError;
}

// Example: "logs/day.csv" gives "day.csv"; a path without a slash comes back whole.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Compares the raw CP437 bytes, so the caller converts the name first. The pointer reaches into
// log and holds only while log.columns stays unchanged.
const logplot::Series* FindColumn(const logplot::DataLog& log, const std::string& cp437) {
  for (const logplot::Series& s : log.columns) {
    if (s.name == cp437) return &s;
  }
  return nullptr;
}

// The columns to draw; "" when they are fine, else why not.
std::string ChooseColumns(const logplot::DataLog& log, const logplot::PlotOptions& options,
                          std::vector<const logplot::Series*>& chosen) {
  if (options.columns.empty()) {
    for (const logplot::Series& s : log.columns) {
      // RenderChart takes the minimum and maximum of each series, so one without points must not
      // get through.
      if (!s.y.empty()) chosen.push_back(&s);
    }
    return chosen.empty() ? options.input + " has no column with numbers" : "";
  }
  // Panels follow the order of the request, and a name given twice is drawn twice.
  for (const std::string& name : options.columns) {
    const logplot::Series* s = FindColumn(log, host::Utf8ToCp437(name));
    if (s == nullptr) return options.input + " has no column " + name;
    if (s->y.empty()) return "the column " + name + " of " + options.input + " has no numbers";
    chosen.push_back(s);
  }
  return "";
}

void TellLeftOut(const logplot::DataLog& log) {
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
  // A code of zero or more ends the run here as the exit code; a negative one lets it go on.
  const int code = tools::StartTool("logplot", argc, argv, options, logplot::ParseOptions, logplot::HelpText());
  if (code >= 0) return code;
  std::string error;
  std::string content;
  if (!tools::ReadHostFile(options.input, content, error)) return Fail(error);
  const logplot::DataLog log = logplot::ReadDataLog(content);
  // The log owns its names and numbers, so the file's text can be freed before drawing.
  content = {};
  if (log.rows == 0) return Fail(options.input + " has no data rows");
  std::vector<const logplot::Series*> columns;
  error = ChooseColumns(log, options, columns);
  if (!error.empty()) return Fail(error);

  const std::string title = options.title.empty() ? BaseName(options.input) : options.title;
  const std::string svg = logplot::RenderChart(log, columns, {title});
  tools::OutputFile out;
  // Opened only after the chart is built, so a log that is turned down never touches the output
  // file.
  if (!out.Open(options.output, error)) return Fail(error);
  out.Write(svg);
  if (!out.Close(error)) return Fail(error);
  TellLeftOut(log);
  return 0;
}
