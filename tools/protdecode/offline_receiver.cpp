#include "tools/protdecode/offline_receiver.h"

#include <algorithm>
#include <utility>

#include "monitor/core/byte_source.h"
#include "monitor/core/core_session.h"
#include "monitor/core/profile_lock.h"
#include "monitor/core/receiver.h"
#include "monitor/core/tag_table.h"

namespace protdecode {

namespace {

using mon::Receiver;

struct Run {
  mon::MemoryByteSource source;
  DecodeSummary summary;
  size_t base = 0;        // bytes of the capture before the source's data
  size_t covered = 0;     // bytes in valid reports
  size_t coveredEnd = 0;  // end of the last valid report in the capture
  long number = 0;
  bool ended = false;  // the feed has no more
};

// Once the receiver took every byte held: the next piece in place of them.
void Refill(Run& run, const ByteFeed& more) {
  mon::MemoryByteSource& source = run.source;
  while (!run.ended && source.pos >= source.data.size()) {
    run.base += source.data.size();
    source.data.clear();
    source.pos = 0;
    run.ended = !more(source.data);
  }
}

void StartReceiver(mon::CoreSession& core, Run& run, const ByteFeed& more) {
  core.settings = mon::Settings{};
  core.deviceEvents = mon::DeviceEvents{};
  core.receiver = mon::Receiver{};
  core.tags.activeProfile = 1;
  core.tags.lockedProfile = 0;
  core.settings.timeoutMs = 0;  // one capture, one port
  Receiver& rx = core.receiver;
  // Bytes come one after the other as on the line: none wait, so no report is skipped
  // as backlog and no new line setting throws the rest of the capture away.
  run.source.countCap = 0;
  rx.links.source = &run.source;
  run.source.onEmpty = [&run, &more](mon::MemoryByteSource&) { Refill(run, more); };
  rx.links.abortPending = [&run, &more] {
    Refill(run, more);
    return run.source.pos >= run.source.data.size();
  };
  rx.links.idle = [](int) {};
  rx.appliedProfile = core.tags.activeProfile;
  rx.nextProfile = 1;
}

size_t ReportBytes(const mon::LinkProfile& profile) {
  const int ws = profile.wordSize == 2 ? 2 : 4;
  return static_cast<size_t>(std::clamp<int>(profile.reportWords, 0, mon::kMaxReportWords) + 2) *
         static_cast<size_t>(ws);
}

// What the main loop does after a report: a new profile is locked as the page of it would
// be (which chooses the next one of the switch), and the buffer counts as empty.
void AfterReport(mon::CoreSession& core) {
  if (core.tags.activeProfile != core.tags.lockedProfile)
    mon::LockPageProfile(core.tags, core.receiver);
  core.receiver.fill = 0;
}

void CountReport(const mon::CoreSession& core, Run& run,
                 const std::function<void(const DecodedReport&)>& onReport) {
  const Receiver& rx = core.receiver;
  // The receiver decodes a report whose profile key chose another table into that table
  // too; when the tables' reports differ in shape it cannot, and the monitor then neither
  // draws nor logs the report.
  if (rx.decodedProfile != core.tags.activeProfile) {
    ++run.summary.otherTableReports;
    return;
  }
  const size_t end = run.base + run.source.pos;
  const size_t span = ReportBytes(mon::Profile(core.tags, rx.decodedProfile));
  const size_t start = end >= span ? end - span : 0;
  // Back-to-back reports share the marker between them.
  run.covered += end - std::max(start, run.coveredEnd);
  run.coveredEnd = end;
  const int profile = rx.decodedProfile;
  ++run.summary.reportsPerProfile[profile];
  onReport({++run.number, start, profile});
}

}  // namespace

DecodeSummary DecodeCapture(mon::CoreSession& core, std::vector<uint8_t> bytes,
                            const std::function<void(const DecodedReport&)>& onReport) {
  bool given = false;
  const ByteFeed once = [&bytes, &given](std::vector<uint8_t>& more) {
    if (given) return false;
    given = true;
    more = std::move(bytes);
    return true;
  };
  return DecodeCapture(core, once, onReport);
}

DecodeSummary DecodeCapture(mon::CoreSession& core, const ByteFeed& more,
                            const std::function<void(const DecodedReport&)>& onReport) {
  Run run;
  StartReceiver(core, run, more);
  Refill(run, more);
  Receiver& rx = core.receiver;
  for (;;) {
    const uint16_t resyncs = rx.resyncs;
    mon::ReceiveReport(core);
    run.summary.invalidReports += static_cast<uint16_t>(rx.resyncs - resyncs);
    if (rx.invalid) break;  // the capture ran out
    CountReport(core, run, onReport);
    AfterReport(core);
  }
  rx.links = {};
  run.source.onEmpty = nullptr;
  run.summary.totalBytes = run.base + run.source.data.size();
  run.summary.trailingBytes = run.summary.totalBytes - run.coveredEnd;
  run.summary.skippedBytes = run.summary.totalBytes - run.covered - run.summary.trailingBytes;
  return run.summary;
}

}  // namespace protdecode
