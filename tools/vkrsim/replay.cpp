/*
 * Reads a whole file into memory and tries the hex text form first, keeping the raw bytes when
 * that parse fails.
 */
#include "tools/vkrsim/replay.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/vkrsim/protfile_text.h"

namespace vkrsim {

bool LoadCapture(const std::string& path, Capture& capture, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  capture = {};
  // A failed parse leaves capture.bytes empty for the raw copy. An empty file therefore loads as
  // zero bytes and still succeeds.
  if (ParseProtfileText(content, capture.bytes)) {
    capture.wasText = true;
    return true;
  }
  capture.bytes.assign(content.begin(), content.end());
  return true;
}

}  // namespace vkrsim
