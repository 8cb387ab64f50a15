#include "monitor/core/protocol_file.h"

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/exit_hooks.h"

namespace mon {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr int kBytesPerLine = 16;

void AppendByteText(std::string& out, uint8_t byte, uint32_t count) {
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
  if (count % kBytesPerLine == 0) {
    out.append("\r\n");
  } else {
    out.push_back(' ');
  }
}

int64_t LinesIn(const std::string& text) {
  const auto ends = std::count(text.begin(), text.end(), '\n');
  return ends + (text.ends_with('\n') ? 0 : 1);
}

// The files open in this process, closed by one exit hook.
std::vector<ProtocolFile*>& OpenFiles() {
  static std::vector<ProtocolFile*> files;
  return files;
}

void ListOpenFile(ProtocolFile& pf) {
  static bool hookAdded = false;
  if (!hookAdded) {
    hookAdded = true;
    host::AddExitHook([] {
      hookAdded = false;
      const std::vector<ProtocolFile*> open = OpenFiles();  // closing takes a file off
      for (ProtocolFile* file : open) CloseProtocolFile(*file);
    });
  }
  OpenFiles().push_back(&pf);
}

void UnlistOpenFile(ProtocolFile& pf) { std::erase(OpenFiles(), &pf); }

}  // namespace

ProtocolFile::~ProtocolFile() { CloseProtocolFile(*this); }

int CreateProtocolFile(ProtocolFile& pf, std::string_view dosPath) {
  CloseProtocolFile(pf);
  pf.byteCount = 0;
  pf.rowsLost = 0;
  pf.reopenFailed = false;
  pf.pending.clear();
  int err = pf.file.CreateForAppend(dosPath);
  pf.createError = err;
  // So that the bytes of the last report reach the disk at any end of the program.
  if (err == host::dos_error::kOk) ListOpenFile(pf);
  pf.lastFlushMs = host::MonotonicMillis();
  return err;
}

void ProtocolWriteByte(ProtocolFile& pf, uint8_t byte) {
  if (!pf.file.IsOpen()) return;
  ++pf.byteCount;
  AppendByteText(pf.pending, byte, pf.byteCount);
}

void FlushProtocolFile(ProtocolFile& pf) {
  pf.lastFlushMs = host::MonotonicMillis();
  if (!pf.file.IsOpen() || pf.pending.empty()) return;
  // Unreported by design; a failed write drops the text so the buffer cannot grow, and
  // the file is cut back to its last whole line, so no line is left cut or glued.
  if (pf.file.WriteWhole(pf.pending) != host::dos_error::kOk) pf.rowsLost += LinesIn(pf.pending);
  pf.pending.clear();
}

void FlushProtocolFileIfOlder(ProtocolFile& pf, int maxAgeMs) {
  if (pf.pending.empty()) return;
  if (host::MonotonicMillis() - pf.lastFlushMs >= maxAgeMs) FlushProtocolFile(pf);
}

void CloseProtocolFile(ProtocolFile& pf) {
  UnlistOpenFile(pf);
  if (!pf.file.IsOpen()) return;
  FlushProtocolFile(pf);
  pf.file.Close();
}

int ReopenProtocolFile(ProtocolFile& pf) {
  if (!pf.file.IsOpen() && !pf.reopenFailed) return host::dos_error::kOk;
  FlushProtocolFile(pf);
  const std::string name = pf.file.Name();
  pf.file.Close();
  const int err = pf.file.OpenAppend(name);
  pf.reopenFailed = err != host::dos_error::kOk;
  return err;
}

std::string ProtocolByteText(uint8_t byte, uint32_t count) {
  std::string out;
  AppendByteText(out, byte, count);
  return out;
}

}  // namespace mon
