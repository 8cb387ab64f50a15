/*
 * Delivers the lines of a log to a callback, pass after pass, while holding no more than one chunk
 * and one unfinished line. Open comes first; the first Walk then notes how many bytes it read and
 * copies a stream that is no regular file to a temporary file. Later passes go back to the start
 * through Rewind and stop at the noted size, so they cover the same stretch of the log.
 */
#include "tools/logplot/log_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace logplot {

namespace {

constexpr size_t kChunk = 1 << 16;

std::string Reason(const std::string& path, int errorNumber) {
  // An errno of 0 would read as success in the message, so it is told as an I/O error.
  return path + ": " + std::strerror(errorNumber != 0 ? errorNumber : EIO);
}

bool IsRegularFile(std::FILE* file) {
  struct stat st {};
  return fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

LogInput::~LogInput() {
  if (ownsFile_ && file_ != nullptr) std::fclose(file_);
  if (spool_ != nullptr) std::fclose(spool_);
}

bool LogInput::Open(const std::string& path, std::string& error) {
  path_ = path;
  errno = 0;
  file_ = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    error = Reason(path, errno);
    return false;
  }
  ownsFile_ = path != "-";
  return true;
}

bool LogInput::Rewind(std::string& error) {
  // Before the first reading there is nothing to go back over, and a pipe could not seek.
  if (!read_) return true;
  std::FILE* again = spool_ != nullptr ? spool_ : file_;
  if (std::fseek(again, 0, SEEK_SET) != 0) {
    error = Reason(path_, errno);
    return false;
  }
  file_ = again;
  return true;
}

bool LogInput::Walk(const std::function<void(std::string_view)>& line, std::string& error) {
  if (!Rewind(error)) return false;
  // Asks the open file, not the path: standard input redirected from a regular file needs no copy.
  const bool copy = !read_ && !IsRegularFile(file_);
  if (copy && (spool_ = std::tmpfile()) == nullptr) {
    error = "no temporary file for " + path_ + ": " + std::strerror(errno);
    return false;
  }
  std::vector<char> chunk(kChunk);
  std::string carry;     // the start of a line that goes on in the next chunk
  bool tooLong = false;  // in a line longer than kMaxLine: up to its end nothing is kept
  long overlong = 0;
  errno = 0;
  size_t n = 0;
  size_t total = 0;
  const auto nextChunk = [&] {
    // size_ ends later passes: after 100000 bytes at first, they ask for 65536, then 34464, then
    // nothing.
    const size_t want = read_ ? std::min(chunk.size(), size_ - total) : chunk.size();
    return want == 0 ? 0 : std::fread(chunk.data(), 1, want, file_);
  };
  while ((n = nextChunk()) > 0) {
    total += n;
    if (copy && std::fwrite(chunk.data(), 1, n, spool_) != n) {
      error = "the temporary copy of " + path_ + ": " + std::strerror(errno != 0 ? errno : EIO);
      return false;
    }
    std::string_view rest(chunk.data(), n);
    for (size_t end; (end = rest.find('\n')) != std::string_view::npos;
         rest.remove_prefix(end + 1)) {
      // Checked before appending, so carry never grows past kMaxLine.
      if (tooLong || carry.size() + end > kMaxLine) {
        overlong += 1;
      } else if (carry.empty()) {
        // A line that lies within the chunk is passed as a view into it, valid only during the
        // call.
        line(rest.substr(0, end));
      } else {
        carry.append(rest.substr(0, end));
        line(carry);
      }
      carry.clear();
      tooLong = false;
    }
    // Once set, this holds over further chunks until the next LF ends the line.
    tooLong = tooLong || carry.size() + rest.size() > kMaxLine;
    if (tooLong) {
      carry.clear();
    } else {
      carry.append(rest);
    }
  }
  if (std::ferror(file_)) {
    error = Reason(path_, errno);
    return false;
  }
  if (tooLong) ++overlong;
  // The last line may lack its LF.
  if (!carry.empty()) line(carry);
  overlong_ = overlong;
  if (!read_) size_ = total;
  read_ = true;
  // Brings out write errors still hidden in the buffer, such as a full disk, before a later pass
  // relies on the copy.
  if (copy && std::fflush(spool_) != 0) {
    error = "the temporary copy of " + path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace logplot
