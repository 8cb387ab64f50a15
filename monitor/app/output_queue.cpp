/*
 * Buffers whole lines and writes them to a non-blocking descriptor in order, resuming a partly
 * written line where it stopped. Push only queues; Flush does the writing, and Drain repeats it
 * until a deadline. A write error other than a full descriptor or an interruption ends the Open
 * state until the next Open.
 */
#include "monitor/app/output_queue.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"

namespace mon {

void OutputQueue::Open(int fd) {
  // Must come first: it restores the previous descriptor's flags before savedFlags_ is
  // overwritten.
  Close();
  fd_ = fd;
  state_ = State::Open;
  error_ = 0;
  lines_.clear();
  bytes_ = 0;
  written_ = 0;
  dropped_ = 0;
  savedFlags_ = fcntl(fd, F_GETFL);
  if (savedFlags_ >= 0 && !(savedFlags_ & O_NONBLOCK)) fcntl(fd, F_SETFL, savedFlags_ | O_NONBLOCK);
}

void OutputQueue::Close() {
  // The descriptor's open file may be shared with the shell that started us.
  if (fd_ >= 0 && savedFlags_ >= 0 && !(savedFlags_ & O_NONBLOCK)) fcntl(fd_, F_SETFL, savedFlags_);
  fd_ = -1;
  savedFlags_ = -1;
}

bool OutputQueue::Push(std::string line) {
  // After Gone or Failed, lines are discarded without counting as dropped.
  if (state_ != State::Open) return true;
  if (bytes_ + line.size() > limit_) {
    ++dropped_;
    return false;
  }
  bytes_ += line.size();
  lines_.push_back(std::move(line));
  return true;
}

OutputQueue::State OutputQueue::Flush() {
  while (state_ == State::Open && fd_ >= 0 && !lines_.empty()) {
    const std::string& line = lines_.front();
    const ssize_t n = write(fd_, line.data() + written_, line.size() - written_);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      error_ = errno;
      state_ = errno == EPIPE ? State::Gone : State::Failed;
      break;
    }
    // If 60 of 100 bytes are taken, the next write offers the remaining 40; bytes_ keeps all 100
    // until the line is complete.
    written_ += static_cast<size_t>(n);
    if (written_ < line.size()) continue;
    bytes_ -= line.size();
    written_ = 0;
    lines_.pop_front();
  }
  return state_;
}

OutputQueue::State OutputQueue::Drain(int milliseconds) {
  const int64_t deadline = host::MonotonicMillis() + milliseconds;
  while (Flush() == State::Open && !lines_.empty()) {
    const int64_t left = deadline - host::MonotonicMillis();
    pollfd p{fd_, POLLOUT, 0};
    if (left <= 0) break;
    const int n = poll(&p, 1, static_cast<int>(left));
    // An interrupted poll goes round again with only the time left.
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  // What the reader did not take in time is lost, and counted.
  if (state_ == State::Open) dropped_ += static_cast<int64_t>(lines_.size());
  lines_.clear();
  bytes_ = 0;
  written_ = 0;
  return state_;
}

}  // namespace mon
