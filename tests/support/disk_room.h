#pragma once
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/dos_file.h"

namespace testsupport {

// A disk with room for `bytes` more bytes, then ENOSPC as a full disk answers; set bytes
// again to free it. Only the DOS file services' whole-line writes go through it.
struct DiskRoom {
  size_t bytes = SIZE_MAX;
  DiskRoom() {
    host::FileHooks().write = [this](int fd, const void* data, size_t size) -> ssize_t {
      if (bytes == 0) {
        errno = ENOSPC;
        return -1;
      }
      const size_t n = std::min(size, bytes);
      bytes -= n;
      return write(fd, data, n);
    };
  }
  ~DiskRoom() { host::FileHooks() = {}; }
  DiskRoom(const DiskRoom&) = delete;
  DiskRoom& operator=(const DiskRoom&) = delete;
};

}  // namespace testsupport
