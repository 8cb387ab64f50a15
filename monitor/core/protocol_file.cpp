#include "monitor/core/protocol_file.h"

#include <algorithm>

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

}  // namespace

ProtocolFile& TheProtocolFile() {
  static ProtocolFile pf;
  return pf;
}

void ResetProtocolFile() {
  CloseProtocolFile();
  TheProtocolFile().byteCount = 0;
  TheProtocolFile().rowsLost = 0;
}

int CreateProtocolFile(std::string_view dosPath) {
  ProtocolFile& pf = TheProtocolFile();
  CloseProtocolFile();
  pf.byteCount = 0;
  pf.rowsLost = 0;
  pf.reopenFailed = false;
  pf.pending.clear();
  int err = pf.file.CreateForAppend(dosPath);
  pf.createError = err;
  if (err == host::dos_error::kOk) {
    // So that the bytes of the last report reach the disk at any end of the program.
    if (!pf.exitHookAdded) {
      pf.exitHookAdded = true;
      host::AddExitHook([] { CloseProtocolFile(); });
    }
  }
  pf.lastFlushMs = host::MonotonicMillis();
  return err;
}

void ProtocolWriteByte(uint8_t byte) {
  ProtocolFile& pf = TheProtocolFile();
  if (!pf.file.IsOpen()) return;
  ++pf.byteCount;
  AppendByteText(pf.pending, byte, pf.byteCount);
}

void FlushProtocolFile() {
  ProtocolFile& pf = TheProtocolFile();
  pf.lastFlushMs = host::MonotonicMillis();
  if (!pf.file.IsOpen() || pf.pending.empty()) return;
  // Unreported by design; a failed write drops the text so the buffer cannot grow, and
  // the file is cut back to its last whole line, so no line is left cut or glued.
  if (pf.file.WriteWhole(pf.pending) != host::dos_error::kOk) pf.rowsLost += LinesIn(pf.pending);
  pf.pending.clear();
}

void FlushProtocolFileIfOlder(int maxAgeMs) {
  ProtocolFile& pf = TheProtocolFile();
  if (pf.pending.empty()) return;
  if (host::MonotonicMillis() - pf.lastFlushMs >= maxAgeMs) FlushProtocolFile();
}

void CloseProtocolFile() {
  ProtocolFile& pf = TheProtocolFile();
  if (!pf.file.IsOpen()) return;
  FlushProtocolFile();
  pf.file.Close();
}

int ReopenProtocolFile() {
  ProtocolFile& pf = TheProtocolFile();
  if (!pf.file.IsOpen() && !pf.reopenFailed) return host::dos_error::kOk;
  FlushProtocolFile();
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
