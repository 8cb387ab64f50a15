// protdecode takes any file a user brings home: the reader must take any bytes, what it
// reads as a sound protocol file must print back to the same text, and the decoder must get
// through whatever the reader gives it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/core/core_session.h"
#include "monitor/core/protocol_file.h"
#include "monitor/core/tag_table.h"
#include "tools/protdecode/offline_receiver.h"
#include "tools/protdecode/protocol_text.h"
#include "tools/protdecode/report_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const protdecode::Capture capture =
      protdecode::ReadCapture(content, protdecode::InputForm::Detect);
  if (capture.text && capture.bytes.size() * 2 > size) __builtin_trap();
  if (capture.text && !capture.Damaged() && !capture.bytes.empty()) {
    std::string printed;
    for (size_t i = 0; i < capture.bytes.size(); ++i) {
      printed += mon::ProtocolByteText(capture.bytes[i], static_cast<uint32_t>(i + 1));
    }
    const protdecode::Capture again = protdecode::ReadProtocolText(printed);
    if (again.Damaged() || again.bytes != capture.bytes) __builtin_trap();
  }
  mon::CoreSession session;
  protdecode::MarkAllTags(session.tags);
  protdecode::ReportOutput output;
  size_t lastOffset = 0;
  const protdecode::DecodeSummary summary =
      protdecode::DecodeCapture(session, capture.bytes, [&](const protdecode::DecodedReport& r) {
        if (r.offset < lastOffset || r.offset + 272 > capture.bytes.size()) __builtin_trap();
        lastOffset = r.offset;
        protdecode::ReportText(session.tags, output, r);
      });
  if (summary.skippedBytes + summary.trailingBytes > summary.totalBytes) __builtin_trap();
  return 0;
}
