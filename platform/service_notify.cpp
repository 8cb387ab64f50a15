#include "platform/service_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"

namespace host {

namespace {

constexpr int64_t kKicksPerPeriod = 4;

int64_t gLastKick = -1;

// The socket's address; false when the name is none we can reach.
bool NotifyAddress(const char* name, sockaddr_un& addr, socklen_t& size) {
  if (name == nullptr) return false;
  const size_t length = std::strlen(name);
  if (length < 2 || length >= sizeof addr.sun_path || (name[0] != '/' && name[0] != '@'))
    return false;
  addr = {};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, name, length);
  if (name[0] == '@') addr.sun_path[0] = '\0';  // abstract: no closing NUL counts
  size =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + (name[0] == '/' ? 1 : 0));
  return true;
}

int64_t EnvNumber(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  return *end == '\0' && value > 0 ? value : 0;
}

}  // namespace

bool ServiceNotify(std::string_view state) {
  sockaddr_un addr;
  socklen_t size = 0;
  if (!NotifyAddress(std::getenv("NOTIFY_SOCKET"), addr, size)) return false;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const ssize_t sent = sendto(fd, state.data(), state.size(), MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr*>(&addr), size);
  close(fd);
  return sent == static_cast<ssize_t>(state.size());
}

int64_t WatchdogPeriodMillis() {
  const int64_t pid = EnvNumber("WATCHDOG_PID");
  if (pid != 0 && pid != getpid()) return 0;
  return EnvNumber("WATCHDOG_USEC") / 1000;
}

int64_t WatchdogKickMillis() {
  const int64_t period = WatchdogPeriodMillis();
  return period > 0 ? std::max<int64_t>(period / kKicksPerPeriod, 1) : 0;
}

void ServiceWatchdogKick() {
  const int64_t every = WatchdogKickMillis();
  if (every == 0) return;
  const int64_t now = MonotonicMillis();
  if (gLastKick >= 0 && now - gLastKick < every) return;
  gLastKick = now;
  ServiceNotify("WATCHDOG=1");
}

void ResetServiceWatchdog() { gLastKick = -1; }

}  // namespace host
