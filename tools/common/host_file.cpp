/*
 * Reads whole files and writes output for the tools, turning errno into a "path: reason" text. An
 * OutputFile is opened, written any number of times and closed; the first write error is kept in
 * errorNumber_, stops further writing and comes out at Close.
 */
#include "tools/common/host_file.h"

#include <cerrno>
#include <cstring>

namespace tools {

namespace {

std::string Reason(const std::string& path, int errorNumber) {
  return path + ": " + std::strerror(errorNumber);
}

// errno of a failed call; stdio does not promise to set it.
int LastError() { return errno != 0 ? errno : EIO; }

}  // namespace

bool ReadHostFile(const std::string& path, std::string& content, std::string& error) {
  // Cleared so that an older error is not taken for the reason of this read.
  errno = 0;
  const bool standardInput = path == "-";
  std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = Reason(path, errno);
    return false;
  }
  content.clear();
  char chunk[1 << 16];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, n);
  // Taken before fclose, which may change errno.
  const int readError = std::ferror(file) ? LastError() : 0;
  if (!standardInput) std::fclose(file);
  if (readError != 0) {
    error = Reason(path, readError);
    return false;
  }
  return true;
}

// An error found here is lost, so callers that need it must call Close themselves.
OutputFile::~OutputFile() {
  std::string ignored;
  Close(ignored);
}

bool OutputFile::Open(const std::string& path, std::string& error) {
  if (path.empty() || path == "-") {
    file_ = stdout;
    name_ = "stdout";
    return true;
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = Reason(path, errno);
    return false;
  }
  ownsFile_ = true;
  name_ = path;
  return true;
}

void OutputFile::Write(std::string_view text) {
  if (file_ == nullptr || errorNumber_ != 0) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) errorNumber_ = LastError();
}

bool OutputFile::Close(std::string& error) {
  if (file_ == nullptr) return true;
  // Buffered data may fail only now. Stdout is flushed but stays open.
  if (std::fflush(file_) != 0 && errorNumber_ == 0) errorNumber_ = LastError();
  if (ownsFile_ && std::fclose(file_) != 0 && errorNumber_ == 0) errorNumber_ = LastError();
  file_ = nullptr;
  ownsFile_ = false;
  if (errorNumber_ == 0) return true;
  error = Reason(name_, errorNumber_);
  return false;
}

}  // namespace tools
