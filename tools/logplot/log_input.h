#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// The log file read line by line, as often as the chart needs it: a file from its start
// again, up to where the first reading ended (a live log grows meanwhile); standard input
// (or a pipe) kept in a temporary file on the first reading.
namespace logplot {

class LogInput {
 public:
  LogInput() = default;
  LogInput(const LogInput&) = delete;
  LogInput& operator=(const LogInput&) = delete;
  ~LogInput();

  // "-" is standard input; false with "PATH: reason".
  bool Open(const std::string& path, std::string& error);
  // Every line from the start, split at LF; false with the reason. A line longer than
  // kMaxLine is no line of a data log: it is left out (and counted), so that memory stays
  // bounded whatever the file holds.
  bool Walk(const std::function<void(std::string_view)>& line, std::string& error);
  long Overlong() const { return overlong_; }

  static constexpr size_t kMaxLine = 1 << 20;

 private:
  bool Rewind(std::string& error);

  std::string path_;
  std::FILE* file_ = nullptr;   // what the next reading reads
  std::FILE* spool_ = nullptr;  // the copy of a stream that cannot be read again
  bool ownsFile_ = false;
  bool read_ = false;  // read once
  long overlong_ = 0;  // lines left out for their length
  size_t size_ = 0;    // bytes of the first reading
};

}  // namespace logplot
