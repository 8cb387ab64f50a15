#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "monitor/feed/broker_options.h"
#include "monitor/feed/spool.h"

// Publishes the spool's reports to the broker over MQTT (the Paho asynchronous client, its
// own network thread, its persistence off: the spool is ours). A thread of the publisher
// owns every call of the client; the serial side only appends to the spool and hands over,
// so it never waits for the broker.
//   PREFIX/report  QoS 1, in seq order, at most `window` in flight; a record leaves the
//                  spool on its PUBACK
//   PREFIX/status  retained, the online status at every connect, the offline one as the last
//                  will and at an orderly end
//   PREFIX/event   QoS 1, the event lines as JSON; kept in memory while the broker is away
// Reconnects after 1 s doubling to 60 s, with jitter. A broker that refuses the login (or a
// TLS setup that fails) ends the feed: Refused() tells why and the run ends.
namespace mon {

struct PublisherSetup {
  BrokerOptions broker;
  SpoolOptions spool;
  int window = 16;
  int keepAliveSeconds = 10;  // a broker that stops answering is left after about 1.5 times this
  // One event line of the feed (connected, disconnected, draining, drained, dropped): the
  // owner writes it as its other events. Never called with the publisher's lock held.
  std::function<void(const std::string& line)> tell;
  // The feed has ended for good (refused): the owner's loop must act.
  std::function<void()> ended;
};

class Publisher {
 public:
  Publisher();
  ~Publisher();
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  // Opens the spool and starts connecting; false with a reason when the spool cannot be used
  // or the client not be made.
  bool Start(const PublisherSetup& setup, std::string& error);
  // Spools one report: makePayload gets the record's seq. False with a reason when the disk
  // refused it.
  bool AppendReport(const std::function<std::string(uint64_t seq)>& makePayload,
                    std::string& error);
  // An event's JSON for PREFIX/event (dropped, oldest first, past a bounded queue).
  void PublishEvent(const std::string& json);
  // The retained online status (JSON), sent now if connected and at every later connect;
  // statusOffline is the will's and the orderly end's.
  void SetStatus(const std::string& online, const std::string& offline);
  // Why the broker ended the feed ("" while it has not).
  std::string Refusal() const;
  // Publishes the offline status, waits up to waitMs for what is in flight, disconnects.
  void Stop(int waitMs);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mon
