/*
 * Turns broker messages into a stream of bytes that is read like a serial port. GetByte and Count
 * call Pump, which takes the waiting messages: report payloads are decoded and joined to the byte
 * queue, status payloads replace what is known of the charger. There is no lock here, so reading
 * and pumping belong to one thread.
 */
#include "monitor/feed/remote_source.h"

#include <algorithm>

#include "monitor/feed/base64.h"
#include "platform/clock.h"

namespace mon {

namespace {

// The string value of a member of the payload's head, "" when not there. The head comes
// before "values", whose tag names could otherwise look like a member.
bool HeadString(const std::string& payload, const std::string& name, std::string& value) {
  const size_t values = payload.find("\"values\"");
  const std::string key = "\"" + name + "\"";
  size_t at = payload.find(key);
  if (at == std::string::npos || (values != std::string::npos && at > values)) return false;
  at = payload.find_first_not_of(" \t\r\n", at + key.size());
  if (at == std::string::npos || payload[at] != ':') return false;
  at = payload.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string::npos || payload[at] != '"') return false;
  const size_t end = payload.find('"', at + 1);
  if (end == std::string::npos) return false;
  value = payload.substr(at + 1, end - at - 1);
  // Our members hold no escapes; one that does is not ours to guess.
  return value.find('\\') == std::string::npos;
}

// The length of a report's marker: the longest run of up to 8 bytes that both opens and
// closes it (a data word never equals the marker).
size_t MarkerLength(const std::string& report) {
  // For AA 55 01 02 AA 55 the search starts at 3, half of the 6 bytes, where AA 55 01 differs from
  // 02 AA 55, and stops at 2. Half the size as the limit keeps the opening and closing runs from
  // overlapping.
  for (size_t k = std::min<size_t>(8, report.size() / 2); k > 0; --k)
    if (report.compare(0, k, report, report.size() - k, k) == 0) return k;
  return 0;
}

}  // namespace

bool RemoteReportBytes(const std::string& payload, std::string& bytes) {
  std::string raw;
  return HeadString(payload, "raw", raw) && FromBase64(raw, bytes) && !bytes.empty();
}

bool ParseRemoteStatus(const std::string& payload, RemoteCharger& charger) {
  // Filled apart and copied only once a state is found, so a payload without one leaves the
  // charger as it was. A missing port or device replaces the old one with 0 or "".
  RemoteCharger told;
  if (!HeadString(payload, "state", told.state)) return false;
  std::string port;
  // "COM3" gives 3; "COM5" and "COM12" leave 0.
  if (HeadString(payload, "port", port) && port.size() == 4 && port.rfind("COM", 0) == 0 &&
      port[3] >= '1' && port[3] <= '4')
    told.port = port[3] - '0';
  HeadString(payload, "device", told.device);
  charger = told;
  return true;
}

void JoinReport(std::deque<uint8_t>& stream, std::string& tail, const std::string& report) {
  const size_t marker = MarkerLength(report);
  // With marker AA 55 and a tail ending in AA 55, the report AA 55 03 AA 55 adds only 03 AA 55. If
  // the tail ends otherwise, as before the first report, it goes in whole.
  const bool joined = marker > 0 && tail.size() >= marker &&
                      tail.compare(tail.size() - marker, marker, report, 0, marker) == 0;
  stream.insert(stream.end(), report.begin() + (joined ? static_cast<long>(marker) : 0),
                report.end());
  // Eight bytes are enough, as MarkerLength never gives more.
  tail = report.substr(report.size() - std::min<size_t>(8, report.size()));
}

RemoteByteSource::RemoteByteSource(const BrokerOptions& broker) : broker_(broker) {}

bool RemoteByteSource::Open(int, uint16_t, char, int, int) {
  if (started_) return true;
  SubscriberSetup setup;
  setup.broker = broker_;
  setup.filters = {broker_.Topic("report"), broker_.Topic("status")};
  started_ = subscriber_.Start(setup, startError_);
  return started_;
}

void RemoteByteSource::Close() {
  subscriber_.Stop();
  started_ = false;
}

bool RemoteByteSource::GetByte(uint8_t& byte) {
  // Messages are fetched only once the queue is empty, so reading a report byte by byte does not
  // ask the subscriber each time.
  if (bytes_.empty()) Pump();
  if (bytes_.empty()) return false;
  byte = bytes_.front();
  bytes_.pop_front();
  return true;
}

int RemoteByteSource::Count() {
  Pump();
  return static_cast<int>(bytes_.size());
}

void RemoteByteSource::Pump() {
  if (!started_) return;
  bool told = false;
  for (const BrokerMessage& message : subscriber_.Take()) {
    const RemoteCharger before = charger_;
    Take(message);
    told = told || before.state != charger_.state || before.port != charger_.port;
  }
  const bool connected = subscriber_.Connected();
  const std::string error = subscriber_.LastError();
  told = told || connected != wasConnected_ || error != lastError_;
  wasConnected_ = connected;
  lastError_ = error;
  // Called once for the whole batch and after the new values are stored, so the handler sees the
  // current state. A change of the device alone does not call it.
  if (told && changed) changed();
}

void RemoteByteSource::Take(const BrokerMessage& message) {
  if (message.topic == broker_.Topic("status")) {
    ParseRemoteStatus(message.payload, charger_);
    return;
  }
  std::string bytes;
  if (message.topic != broker_.Topic("report") || !RemoteReportBytes(message.payload, bytes))
    return;
  JoinReport(bytes_, tail_, bytes);
  while (bytes_.size() > kMaxWaitingBytes) bytes_.pop_front();
  lastByteMillis_ = host::MonotonicMillis();
}

std::string RemoteByteSource::Error() const {
  // A failed start comes first, then a final refusal, then the last error of a connection that may
  // still recover.
  if (!startError_.empty()) return startError_;
  const std::string refusal = subscriber_.Refusal();
  return refusal.empty() ? subscriber_.LastError() : refusal;
}

}  // namespace mon
