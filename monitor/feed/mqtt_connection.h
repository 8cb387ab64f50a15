#pragma once
#include <MQTTAsync.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "monitor/feed/broker_options.h"
#include "monitor/feed/tls_trace.h"

// What the publisher and the subscriber do alike with their MQTT client: make it, connect it
// (TLS checked against the host name), read why a connect failed, wait before the next try.
namespace mon {

// Makes the client (persistence off, nothing sent while away) with its callbacks; with TLS a
// certificate for another host calls onHostMismatch(context). False with a reason.
bool MakeMqttClient(MQTTAsync& client, const BrokerOptions& broker, void* context,
                    MQTTAsync_connectionLost* onLost, MQTTAsync_messageArrived* onMessage,
                    HostMismatchHandler onHostMismatch, std::string& error);

// Ends listening for a certificate for another host and destroys the client.
void DestroyMqttClient(MQTTAsync& client, void* context);

// The handler for MakeMqttClient: the reason of a certificate for another host, as the client
// tells no other, kept as the TLS error of an MqttClientState that has `setup.broker`.
template <typename Owner>
void NoteHostMismatch(void* context) {
  auto* owner = static_cast<Owner*>(context);
  std::lock_guard lock(owner->mutex);
  owner->tlsError = "the broker's certificate is not made out to " + owner->setup.broker.host;
}

// The wait before the next connect: 1 s doubling to 60 s, each with a jitter of +-25 %.
class MqttBackoff {
 public:
  static constexpr int kFirstMs = 1000;
  static constexpr int kLastMs = 60000;

  explicit MqttBackoff(unsigned seed = std::random_device{}()) : random_(seed) {}
  // The wait now; the next one is twice as long, up to the last.
  std::chrono::milliseconds Next();
  // After a connect: the next wait is the first again.
  void Reset() { ms_ = kFirstMs; }

 private:
  int ms_ = kFirstMs;
  std::minstd_rand random_;
};

// What the owner of a client keeps alike: the client, the thread that owns its calls, the
// lock shared with the client's callbacks, when to try again, the last TLS error told.
struct MqttClientState {
  using Clock = std::chrono::steady_clock;

  MQTTAsync client = nullptr;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::thread thread;
  bool stopping = false;
  Clock::time_point retryAt = Clock::now();
  MqttBackoff backoff;
  std::string tlsError;

  // The thread sleeps till retryAt while it waits to reconnect, else till woken.
  void SleepTillDue(std::unique_lock<std::mutex>& lock, bool reconnecting);
  // Sets stopping, wakes the thread and joins it.
  void EndThread();
};

// The connect options of one attempt, their SSL options with them. Points into broker's
// strings: broker outlives it. The caller adds what is its own (will, in-flight window).
struct MqttConnectOptions {
  MqttConnectOptions(const BrokerOptions& broker, int keepAliveSeconds, void* context,
                     MQTTAsync_onSuccess* onSuccess, MQTTAsync_onFailure* onFailure,
                     int (*onTlsError)(const char* text, size_t length, void* context));
  MqttConnectOptions(const MqttConnectOptions&) = delete;
  MqttConnectOptions& operator=(const MqttConnectOptions&) = delete;

  MQTTAsync_SSLOptions ssl = MQTTAsync_SSLOptions_initializer;
  MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
};

// Why a connect or subscribe failed, in words.
std::string MqttFailureText(const MQTTAsync_failureData* response);

// Why no retry can mend a failed connect (refused login, failed TLS setup), "" when one may.
std::string MqttRefusal(const MQTTAsync_failureData* response, const std::string& tlsError);

// Ends a connection, giving the client a second to finish.
void DisconnectMqtt(MQTTAsync client);

}  // namespace mon
