#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// Lines for a reader that may stall (the headless monitor's --json on standard output): kept
// in a bounded queue and written only as far as the descriptor takes them without blocking,
// so that a slow reader never holds up reception or the logs.
namespace mon {

class OutputQueue {
 public:
  enum class State { Open, Gone, Failed };  // Gone: the reader closed its end (EPIPE)

  explicit OutputQueue(size_t limitBytes) : limit_(limitBytes) {}
  ~OutputQueue() { Close(); }
  OutputQueue(const OutputQueue&) = delete;
  OutputQueue& operator=(const OutputQueue&) = delete;

  // Writes to fd from now on; the descriptor is made non-blocking until Close.
  void Open(int fd);
  // Puts the descriptor's flags back; what is still queued stays unwritten.
  void Close();
  // Queues a whole line; false when it does not fit (the line is dropped and counted).
  bool Push(std::string line);
  // Writes what the descriptor takes now.
  State Flush();
  // Flushes, waiting (a blocking poll) at most the time for room; what is left is dropped.
  State Drain(int milliseconds);

  bool Pending() const { return state_ == State::Open && !lines_.empty(); }
  int64_t Dropped() const { return dropped_; }
  int LastError() const { return error_; }

 private:
  size_t limit_;
  int fd_ = -1;
  int savedFlags_ = -1;
  State state_ = State::Open;
  int error_ = 0;
  std::deque<std::string> lines_;
  size_t bytes_ = 0;    // queued, the front line's written part included
  size_t written_ = 0;  // of the front line
  int64_t dropped_ = 0;
};

}  // namespace mon
