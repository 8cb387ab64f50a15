#pragma once
// Polls a condition of a test that waits for other processes (a broker, a monitor).
#include <chrono>
#include <functional>
#include <thread>

namespace support {

// True once done() is; false after timeoutMs (far above what any step needs).
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000, int pollMs = 50) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
  return true;
}

}  // namespace support
