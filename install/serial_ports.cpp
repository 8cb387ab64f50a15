#include "install/serial_ports.h"

#include <sys/stat.h>

#include <cstdlib>

namespace inst {

std::string ComDevicePath(int port) {
  const std::string name = "COM" + std::to_string(port);
  if (const char* value = std::getenv(name.c_str()); value != nullptr && *value != '\0') return value;
  return "/dev/ttyS" + std::to_string(port - 1);
}

int SerialPortCount() {
  int count = 0;
  for (int port = 1; port <= 4; ++port) {
    struct stat st {};
    if (stat(ComDevicePath(port).c_str(), &st) == 0) ++count;
  }
  return count;
}

}  // namespace inst
