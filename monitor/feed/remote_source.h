#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "monitor/core/byte_source.h"
#include "monitor/feed/subscriber.h"

// The receiver's bytes from a broker instead of a serial line: the "raw" member of every
// PREFIX/report message (the report marker to marker) goes into a queue of bytes, in the
// order the messages came, and the receiver reads them as it reads a port. PREFIX/status
// (retained) names the charger's port and tells whether it is online. It only subscribes.
namespace mon {

// What the retained status of the charger said last.
struct RemoteCharger {
  std::string state;   // "online", "offline", "" before any status
  int port = 0;        // 1..4 from "COMn", 0 when not told
  std::string device;  // host device of that port
};

// The report bytes of a PREFIX/report payload; false when it has no usable "raw".
bool RemoteReportBytes(const std::string& payload, std::string& bytes);
// The charger's state, port and device of a PREFIX/status payload; false when it has no
// state.
bool ParseRemoteStatus(const std::string& payload, RemoteCharger& charger);

// Appends a report's bytes to the stream as a line sends them: its opening marker is the
// closing one of the report before (tail: the last bytes appended), so it goes in once; the
// receiver takes a doubled marker for a broken report.
void JoinReport(std::deque<uint8_t>& stream, std::string& tail, const std::string& report);

class RemoteByteSource final : public ByteSource {
 public:
  // More waiting bytes than this drop the oldest (the receiver skips a backlog long before).
  static constexpr size_t kMaxWaitingBytes = 65536;

  explicit RemoteByteSource(const BrokerOptions& broker);
  // The first Open connects (the port and line settings are the charger's, not ours);
  // false with Error() when the client cannot be made.
  bool Open(int port, uint16_t baud, char parity, int dataBits, int stopBits) override;
  void Close() override;
  void SetLine(uint16_t, char, int, int) override {}
  bool GetByte(uint8_t& byte) override;
  int Count() override;
  int64_t LastByteMillis() override { return lastByteMillis_; }

  // Takes what the broker sent so far (Count and GetByte do so too).
  void Pump();
  const RemoteCharger& Charger() const { return charger_; }
  bool BrokerConnected() const { return subscriber_.Connected(); }
  std::string Error() const;
  // Why the broker ended it for good ("" while it has not).
  std::string Refused() const { return subscriber_.Refusal(); }
  const BrokerOptions& Broker() const { return broker_; }
  // Called after Pump when the charger's status or the broker's connection changed.
  std::function<void()> changed;

 private:
  void Take(const BrokerMessage& message);

  BrokerOptions broker_;
  Subscriber subscriber_;
  bool started_ = false;
  std::string startError_;
  std::deque<uint8_t> bytes_;
  std::string tail_;  // the last bytes of the report taken last
  int64_t lastByteMillis_ = -1;
  RemoteCharger charger_;
  bool wasConnected_ = false;
  std::string lastError_;
};

}  // namespace mon
