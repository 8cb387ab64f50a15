/*
 * Reads the input in chunks of 64 KiB and passes them on, raw or through the text reader. Open
 * reads the first chunk to settle the form and leaves it pending, so that Next gives it out before
 * reading more; this works on standard input too, which cannot be rewound. A chunkSize_ of zero
 * means that the chunk is used up.
 */
#include "tools/protdecode/capture_input.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace protdecode {

namespace {

constexpr size_t kChunk = 1 << 16;

}  // namespace

CaptureInput::~CaptureInput() {
  // Standard input is not closed, as it was not opened here.
  if (ownsFile_) std::fclose(file_);
}

bool CaptureInput::ReadChunk() {
  errno = 0;
  chunkSize_ = std::fread(chunk_.data(), 1, chunk_.size(), file_);
  // A count of zero is either the end or a failure, and only ferror tells which. EIO stands in
  // when errno was left at zero.
  if (chunkSize_ == 0 && std::ferror(file_)) {
    error_ = path_ + ": " + std::strerror(errno != 0 ? errno : EIO);
  }
  return chunkSize_ > 0;
}

bool CaptureInput::Open(const std::string& path, InputForm form, std::string& error) {
  path_ = path;
  errno = 0;
  file_ = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  ownsFile_ = path != "-";
  chunk_.resize(kChunk);
  empty_ = !ReadChunk();
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  const std::string_view first(chunk_.data(), chunkSize_);
  text_ = form == InputForm::Text || (form == InputForm::Detect && LooksLikeProtocolText(first));
  return true;
}

bool CaptureInput::Next(std::vector<uint8_t>& out) {
  const size_t before = out.size();
  while (!ended_) {
    // A piece of text may yield no bytes, so the loop reads on until something was added or the
    // input ends. Finish can still add bytes at the end, which is why the result is judged by the
    // size of out.
    if (chunkSize_ == 0 && !ReadChunk()) {
      ended_ = true;
      if (text_) reader_.Finish(out);
      break;
    }
    const std::string_view piece(chunk_.data(), chunkSize_);
    chunkSize_ = 0;
    if (!text_) {
      out.insert(out.end(), piece.begin(), piece.end());
    } else if (!reader_.Feed(piece, out)) {
      // Bytes added from this piece before the reader stopped are still given out; the call after
      // that returns false.
      ended_ = true;
    }
    if (out.size() > before) return true;
  }
  return out.size() > before;
}

}  // namespace protdecode
