#pragma once
// Pieces of the monitor's end-to-end tests: the charger simulator on a pty, a private work
// folder, the monitor's shell line and checks of the files it leaves.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/support/tmux_session.h"

namespace e2e {

// vkrsim --pty with the given options; the destructor ends it with SIGTERM.
class SimulatorProcess {
 public:
  explicit SimulatorProcess(const std::vector<std::string>& options) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> args{BuildPath("tools/vkrsim/vkrsim"), "--pty"};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    if (pid_ > 0) pty_ = ReadLine(5000);
  }
  ~SimulatorProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  // The pty's slave path; empty when the simulator did not start.
  const std::string& Pty() const { return pty_; }

 private:
  std::string ReadLine(int timeoutMs) {
    std::string line;
    char c;
    pollfd p{out_, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) > 0 && read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pty_;
};

// vkrsim --pty --seed SEED with the other options.
inline std::unique_ptr<SimulatorProcess> SeededSimulator(int seed,
                                                         const std::vector<std::string>& options) {
  std::vector<std::string> all{"--seed", std::to_string(seed)};
  all.insert(all.end(), options.begin(), options.end());
  return std::make_unique<SimulatorProcess>(all);
}

// A fresh folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = testing::TempDir() + "monitor_e2e_XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

// One report as the charger sends it: the marker and 67 words.
inline void AppendReport(std::string& out, const std::vector<uint32_t>& words) {
  auto word = [&out](uint32_t w) {
    for (int b = 0; b < 4; ++b) out += static_cast<char>((w >> (8 * b)) & 0xFF);
  };
  word(0x80008000u);
  for (int i = 1; i <= 67; ++i) word(i < static_cast<int>(words.size()) ? words[i] : 0);
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The monitor's shell line; the terminal mode afterwards is printed for TerminalRestored.
inline std::string MonitorCommand(const std::string& options) {
  return ShellQuote(BuildPath("monitor/monitor")) + " " + options +
         "; rc=$?; stty -a | tr ' ' '\\n' | grep -x -e '-*icanon' -e '-*echo' | tr '\\n' ' ';"
         " echo; (exit $rc)";
}

// After MonitorCommand: the normal screen again, in canonical mode with echo.
inline bool TerminalRestored(const TmuxSession& tmux) {
  return tmux.PaneFormat("#{alternate_on}") == "0" && tmux.WaitForText("icanon echo", 3000);
}

// The captured rows as CP437 text, so that a column is a byte index.
inline std::vector<std::string> ScreenRows(const std::string& capture) {
  std::vector<std::string> rows;
  std::istringstream in(capture);
  for (std::string line; std::getline(in, line);) rows.push_back(host::Utf8ToCp437(line));
  return rows;
}

// `width` cells from column `col` of row `row` (both from 1), blank beyond the text.
inline std::string ScreenCells(const std::vector<std::string>& rows, int col, int row, int width) {
  if (row < 1 || row > static_cast<int>(rows.size())) return std::string(width, ' ');
  std::string line = rows[row - 1];
  line.resize(std::max<size_t>(line.size(), static_cast<size_t>(col - 1 + width)), ' ');
  return line.substr(col - 1, width);
}

// The file's lines split at LF; a line end of CR LF leaves no CR in the line. `complete`
// is false when the last line has no line end or a line ends with a bare LF.
struct FileLines {
  std::vector<std::string> lines;
  bool complete = true;
};

inline FileLines SplitCrLfLines(const std::string& text) {
  FileLines out;
  size_t at = 0;
  while (at < text.size()) {
    size_t lf = text.find('\n', at);
    if (lf == std::string::npos) {
      out.lines.push_back(text.substr(at));
      out.complete = false;
      break;
    }
    if (lf == at || text[lf - 1] != '\r') out.complete = false;
    out.lines.push_back(text.substr(at, lf > at && text[lf - 1] == '\r' ? lf - 1 - at : lf - at));
    at = lf + 1;
  }
  return out;
}

inline std::vector<std::string> SplitFields(const std::string& line, char separator = ';') {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, separator)) fields.push_back(field);
  if (!line.empty() && line.back() == separator) fields.push_back("");
  return fields;
}

}  // namespace e2e
