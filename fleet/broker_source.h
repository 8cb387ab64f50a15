#pragma once
#include <deque>
#include <string>
#include <vector>

#include "fleet/message_source.h"
#include "monitor/feed/subscriber.h"

// The fleet view's messages from the broker: the feed's subscriber on the topic filters
// under the root (read rights are enough), taken in runs after a wake-up.
namespace fleet {

// Room for a few seconds of 200 chargers at 3 reports a second while the pages are open.
constexpr size_t kQueuedMessages = 20000;

class BrokerSource : public MessageSource {
 public:
  bool Start(const mon::BrokerOptions& broker, const std::vector<std::string>& filters,
             std::string& error);
  void Stop() { subscriber_.Stop(); }

  bool Next(BrokerMessage& message) override;
  std::string Note(bool english) const override;
  std::string Refusal() const override { return subscriber_.Refusal(); }

 private:
  mon::Subscriber subscriber_;
  std::deque<BrokerMessage> taken_;
};

}  // namespace fleet
