#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/protdecode/protocol_text.h"

// The decoder's input read in pieces: a capture's bytes as they are, a protocol file's
// bytes as its lines are read, so that memory does not grow with the file.
namespace protdecode {

class CaptureInput {
 public:
  CaptureInput() = default;
  CaptureInput(const CaptureInput&) = delete;
  CaptureInput& operator=(const CaptureInput&) = delete;
  ~CaptureInput();

  // Opens the file ("-": standard input) and reads its first piece, which decides the
  // form; false with "PATH: reason".
  bool Open(const std::string& path, InputForm form, std::string& error);
  bool Empty() const { return empty_; }
  bool Text() const { return text_; }
  // Appends the next bytes of the line to `out`; false at the end (or at the damage, or
  // at a read error: see Error()).
  bool Next(std::vector<uint8_t>& out);
  const std::string& Error() const { return error_; }
  size_t DamageLine() const { return reader_.DamageLine(); }
  const std::string& Damage() const { return reader_.Damage(); }

 private:
  bool ReadChunk();

  std::string path_;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  bool text_ = false;
  bool empty_ = true;
  bool ended_ = false;
  std::vector<char> chunk_;
  size_t chunkSize_ = 0;  // bytes of chunk_ read and not yet given out
  ProtocolTextReader reader_;
  std::string error_;
};

}  // namespace protdecode
