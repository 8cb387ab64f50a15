#pragma once
#include <memory>
#include <string>
#include <vector>

#include "fleet/message_source.h"
#include "monitor/feed/broker_options.h"

// The fleet view's reader of the broker (the Paho asynchronous client): clean session, the
// topic filters at QoS 1, never a publish; reconnects by itself after 1 s doubling to 60 s
// with jitter. Messages wait in a bounded queue for the main thread, which is woken through
// the host layer's wait when the queue stops being empty.
namespace fleet {

constexpr size_t kQueuedMessages = 20000;  // past it the oldest go (counted)

class BrokerSource : public MessageSource {
 public:
  BrokerSource();
  ~BrokerSource() override;
  BrokerSource(const BrokerSource&) = delete;
  BrokerSource& operator=(const BrokerSource&) = delete;

  // Makes the client and starts connecting; false with a reason when it cannot be made.
  bool Start(const mon::BrokerOptions& broker, const std::vector<std::string>& filters, std::string& error);
  void Stop();

  bool Next(BrokerMessage& message) override;
  std::string Note(bool english) const override;
  std::string Refusal() const override;
  bool Connected() const;
  uint64_t Dropped() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace fleet
