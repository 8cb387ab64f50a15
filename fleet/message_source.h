#pragma once
#include <string>

#include "monitor/feed/subscriber.h"

// Where the fleet view's messages come from: the broker's subscriber, or a test's script.
namespace fleet {

using mon::BrokerMessage;

class MessageSource {
 public:
  virtual ~MessageSource() = default;
  // The oldest message not taken yet; false when none waits.
  virtual bool Next(BrokerMessage& message) = 0;
  // "" while connected, else what the screen says instead of the counts.
  virtual std::string Note(bool english) const = 0;
  // The broker refused the login or the TLS setup failed: the view ends (why, for stderr).
  virtual std::string Refusal() const = 0;
};

}  // namespace fleet
