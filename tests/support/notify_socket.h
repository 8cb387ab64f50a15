#pragma once
// The service manager's side of the notify protocol in a test: a datagram socket bound to
// a named or abstract ("@name") address, given to the program as NOTIFY_SOCKET.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// A datagram socket bound to the name as NOTIFY_SOCKET gives it; the environment is put
// back afterwards.
class NotifySocket {
 public:
  explicit NotifySocket(const std::string& name) : name_(name) {
    if (name.empty() || name.size() >= sizeof(sockaddr_un::sun_path)) return;
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, name.data(), name.size());
    if (name[0] == '@') addr.sun_path[0] = '\0';
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) == 0;
    setenv("NOTIFY_SOCKET", name.c_str(), 1);
  }
  ~NotifySocket() {
    close(fd_);
    if (!name_.empty() && name_[0] == '/') unlink(name_.c_str());
    unsetenv("NOTIFY_SOCKET");
  }
  bool Bound() const { return bound_; }
  // Every datagram that waits.
  std::vector<std::string> Received() const {
    std::vector<std::string> all;
    char buf[256];
    for (ssize_t n; (n = recv(fd_, buf, sizeof buf, 0)) >= 0;)
      all.emplace_back(buf, static_cast<size_t>(n));
    return all;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool bound_ = false;
};

}  // namespace testsupport
