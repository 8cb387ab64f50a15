#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Captures to play back: a binary capture of the line or a "Protfile.DAT" text file.
namespace vkrsim {

struct Capture {
  std::vector<uint8_t> bytes;
  bool wasText = false;
};

// Reads the file; a file in the protocol file's text form gives the bytes it stands for,
// any other file is taken byte for byte. False with a reason when it cannot be read.
bool LoadCapture(const std::string& path, Capture& capture, std::string& error);

}  // namespace vkrsim
