/*
 * Counts the ports 1 to 4 whose device path stat finds, without opening a device.
 */
#include "install/serial_ports.h"

#include <sys/stat.h>

#include "platform/serial_line.h"

namespace inst {

int SerialPortCount() {
  int count = 0;
  for (int port = 1; port <= 4; ++port) {
    struct stat st {};
    if (stat(host::ComDevicePath(port).c_str(), &st) == 0) ++count;
  }
  return count;
}

}  // namespace inst
