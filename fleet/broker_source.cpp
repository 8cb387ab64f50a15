#include "fleet/broker_source.h"

namespace fleet {

bool BrokerSource::Start(const mon::BrokerOptions& broker, const std::vector<std::string>& filters,
                         std::string& error) {
  mon::SubscriberSetup setup;
  setup.broker = broker;
  setup.filters = filters;
  setup.queueLimit = kQueuedMessages;
  return subscriber_.Start(setup, error);
}

bool BrokerSource::Next(BrokerMessage& message) {
  if (taken_.empty())
    for (BrokerMessage& m : subscriber_.Take()) taken_.push_back(std::move(m));
  if (taken_.empty()) return false;
  message = std::move(taken_.front());
  taken_.pop_front();
  return true;
}

std::string BrokerSource::Note(bool english) const {
  if (subscriber_.Connected()) return "";
  const std::string why = subscriber_.LastError();
  const std::string head = english ? "broker not connected" : "Broker nicht verbunden";
  return why.empty() ? head : head + ": " + why;
}

}  // namespace fleet
