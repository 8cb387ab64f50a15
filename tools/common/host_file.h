#pragma once
#include <cstdio>
#include <string>
#include <string_view>

// Whole host files for the offline tools, with the reason when it fails.
namespace tools {

// False with "PATH: reason" in error when the file cannot be opened or read; "-" reads stdin.
bool ReadHostFile(const std::string& path, std::string& content, std::string& error);

// Output to a host file or, for "" and "-", to stdout. Every failure is kept, so that a full
// disk is reported at the end instead of a short file passing for a whole one.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  bool Open(const std::string& path, std::string& error);
  void Write(std::string_view text);
  // Flushes and closes; false with the reason when anything was not written.
  bool Close(std::string& error);

 private:
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  std::string name_;
  int errorNumber_ = 0;
};

}  // namespace tools
