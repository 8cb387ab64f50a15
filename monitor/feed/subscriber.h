#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor/feed/broker_options.h"

// Reads topics of a broker over MQTT (the Paho asynchronous client, clean session, its
// persistence off) and never publishes, so an account with read rights is enough. The
// client's thread puts each message into a bounded queue; the main thread takes them after
// its WaitForInput was woken. Reconnects after 1 s doubling to 60 s, with jitter, and
// subscribes again at every connect. A refused login (or a failed TLS setup, a certificate
// for another host among them) ends it. The client's trace is process-wide: one TLS
// subscriber or publisher a process.
namespace mon {

struct BrokerMessage {
  std::string topic;
  std::string payload;
  bool retained = false;
};

struct SubscriberSetup {
  BrokerOptions broker;
  std::vector<std::string> filters;  // subscribed at QoS 1
  int keepAliveSeconds = 10;
  size_t queueLimit = 4096;  // past it the oldest message is dropped and counted
  // Called on the client's thread when a message or a change of state is queued; by
  // default the host layer's WakeWaiters.
  std::function<void()> wake;
};

class Subscriber {
 public:
  Subscriber();
  ~Subscriber();
  Subscriber(const Subscriber&) = delete;
  Subscriber& operator=(const Subscriber&) = delete;

  // Makes the client and starts connecting; false with a reason when it cannot be made.
  bool Start(const SubscriberSetup& setup, std::string& error);
  // The messages queued so far, oldest first; the queue is empty afterwards.
  std::vector<BrokerMessage> Take();
  // Connected, and subscribed unless LastError() tells why not.
  bool Connected() const;
  // Why the last connection failed or ended ("" while none has).
  std::string LastError() const;
  // Why the broker ended it for good ("" while it has not).
  std::string Refusal() const;
  // Messages dropped from a full queue.
  uint64_t Dropped() const;
  // Disconnects and ends the thread.
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mon
