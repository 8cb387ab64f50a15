#include "fleet/broker_source.h"

#include <MQTTAsync.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include "platform/wait.h"

namespace fleet {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFirstBackoffMs = 1000;
constexpr int kLastBackoffMs = 60000;
constexpr int kKeepAliveSeconds = 10;
constexpr int kConnectTimeoutSeconds = 10;
// CONNACK codes no retry mends: bad user name or password, not authorised.
constexpr int kConnackBadCredentials = 4;
constexpr int kConnackNotAuthorised = 5;

enum class State { Waiting, Connecting, Connected, Refused, Stopped };

}  // namespace

struct BrokerSource::Impl {
  mon::BrokerOptions broker;
  std::vector<std::string> filters;
  MQTTAsync client = nullptr;

  mutable std::mutex mutex;
  std::condition_variable wake;
  std::thread thread;
  State state = State::Waiting;
  bool stopping = false;
  Clock::time_point retryAt = Clock::now();
  int backoffMs = kFirstBackoffMs;
  std::minstd_rand random{std::random_device{}()};
  std::deque<BrokerMessage> queue;
  uint64_t dropped = 0;
  std::string lastError;
  std::string tlsError;
  std::string refusal;

  // --- callbacks of the client's thread ---
  static void OnSubscribed(void* context, MQTTAsync_successData*) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    self->state = State::Connected;
    self->backoffMs = kFirstBackoffMs;
    self->lastError.clear();
  }
  static void OnSubscribeFailed(void* context, MQTTAsync_failureData*) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    // A broker that takes the login but not the filters: no reading rights under the root.
    self->refusal = "the broker refused the subscription to " + self->filters.front();
    self->state = State::Refused;
    self->wake.notify_all();
    host::WakeWaiters();
  }
  static void OnConnected(void* context, MQTTAsync_successData*) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    self->Subscribe();
  }
  static void OnConnectFailed(void* context, MQTTAsync_failureData* response) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    const int code = response ? response->code : 0;
    if (code == kConnackBadCredentials || code == kConnackNotAuthorised) {
      self->refusal = std::string("the broker refused the login: ") +
                      (code == kConnackBadCredentials ? "bad user name or password" : "not authorised");
      self->state = State::Refused;
    } else if (!self->tlsError.empty()) {
      self->refusal = "the TLS setup with the broker failed: " + self->tlsError;
      self->state = State::Refused;
    } else {
      self->Lost(response && response->message ? response->message : "cannot connect (code " + std::to_string(code) + ")");
    }
    self->wake.notify_all();
    host::WakeWaiters();
  }
  static void OnConnectionLost(void* context, char* cause) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    if (self->state == State::Connected || self->state == State::Connecting)
      self->Lost(cause && *cause ? cause : "connection lost");
    self->wake.notify_all();
    host::WakeWaiters();
  }
  static int OnMessage(void* context, char* topic, int topicLength, MQTTAsync_message* message) {
    auto* self = static_cast<Impl*>(context);
    BrokerMessage m;
    m.topic = topicLength > 0 ? std::string(topic, topicLength) : std::string(topic);
    m.payload.assign(static_cast<const char*>(message->payload), message->payloadlen);
    m.retained = message->retained != 0;
    MQTTAsync_freeMessage(&message);
    MQTTAsync_free(topic);
    bool wasEmpty = false;
    {
      std::lock_guard lock(self->mutex);
      if (self->queue.size() >= kQueuedMessages) {
        self->queue.pop_front();
        ++self->dropped;
      }
      wasEmpty = self->queue.empty();
      self->queue.push_back(std::move(m));
    }
    // The main thread takes all that waits: one wake-up for a run of messages.
    if (wasEmpty) host::WakeWaiters();
    return 1;
  }
  static int OnTlsError(const char* text, size_t length, void* context) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    self->tlsError.assign(text, length);
    while (!self->tlsError.empty() && (self->tlsError.back() == '\n' || self->tlsError.back() == '\r'))
      self->tlsError.pop_back();
    return 0;
  }

  // --- with the lock held ---
  void Lost(const std::string& reason) {
    state = State::Waiting;
    lastError = reason;
    const double jitter = std::uniform_real_distribution<double>(0.75, 1.25)(random);
    retryAt = Clock::now() + std::chrono::milliseconds(static_cast<int>(backoffMs * jitter));
    backoffMs = std::min(backoffMs * 2, kLastBackoffMs);
  }

  void Subscribe() {
    std::vector<char*> topics;
    std::vector<int> qos(filters.size(), 1);
    for (std::string& f : filters) topics.push_back(f.data());
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = OnSubscribed;
    options.onFailure = OnSubscribeFailed;
    options.context = this;
    const int rc = MQTTAsync_subscribeMany(client, static_cast<int>(topics.size()), topics.data(), qos.data(), &options);
    if (rc != MQTTASYNC_SUCCESS) Lost("cannot subscribe (code " + std::to_string(rc) + ")");
  }

  void Connect(std::unique_lock<std::mutex>& lock) {
    state = State::Connecting;
    tlsError.clear();
    const mon::BrokerOptions b = broker;
    lock.unlock();
    MQTTAsync_SSLOptions ssl = MQTTAsync_SSLOptions_initializer;
    ssl.enableServerCertAuth = 1;
    ssl.verify = 1;  // the host name must be the certificate's
    ssl.trustStore = b.cafile.empty() ? nullptr : b.cafile.c_str();
    ssl.keyStore = b.cert.empty() ? nullptr : b.cert.c_str();
    ssl.privateKey = b.key.empty() ? nullptr : b.key.c_str();
    ssl.sslVersion = MQTT_SSL_VERSION_TLS_1_2;
    ssl.ssl_error_cb = OnTlsError;
    ssl.ssl_error_context = this;
    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    options.keepAliveInterval = kKeepAliveSeconds;
    options.cleansession = 1;
    options.connectTimeout = kConnectTimeoutSeconds;
    options.automaticReconnect = 0;
    options.username = b.user.empty() ? nullptr : b.user.c_str();
    options.password = b.password.empty() ? nullptr : b.password.c_str();
    options.ssl = b.tls ? &ssl : nullptr;
    options.onSuccess = OnConnected;
    options.onFailure = OnConnectFailed;
    options.context = this;
    const int rc = MQTTAsync_connect(client, &options);
    lock.lock();
    if (rc != MQTTASYNC_SUCCESS) Lost("cannot connect (code " + std::to_string(rc) + ")");
  }

  void Run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (state == State::Waiting && Clock::now() >= retryAt) Connect(lock);
      if (stopping) break;
      if (state == State::Waiting) wake.wait_until(lock, retryAt);
      else wake.wait(lock);
    }
  }
};

BrokerSource::BrokerSource() : impl_(std::make_unique<Impl>()) {}

BrokerSource::~BrokerSource() { Stop(); }

bool BrokerSource::Start(const mon::BrokerOptions& broker, const std::vector<std::string>& filters,
                         std::string& error) {
  Impl& p = *impl_;
  p.broker = broker;
  p.filters = filters;
  MQTTAsync_createOptions create = MQTTAsync_createOptions_initializer;
  int rc = MQTTAsync_createWithOptions(&p.client, broker.ServerUri().c_str(), broker.clientId.c_str(),
                                       MQTTCLIENT_PERSISTENCE_NONE, nullptr, &create);
  if (rc == MQTTASYNC_SUCCESS) rc = MQTTAsync_setCallbacks(p.client, &p, Impl::OnConnectionLost, Impl::OnMessage, nullptr);
  if (rc != MQTTASYNC_SUCCESS) {
    error = "the MQTT client cannot be made (code " + std::to_string(rc) + ")";
    return false;
  }
  p.thread = std::thread([&p] { p.Run(); });
  return true;
}

void BrokerSource::Stop() {
  Impl& p = *impl_;
  if (!p.client) return;
  bool connected = false;
  {
    std::lock_guard lock(p.mutex);
    p.stopping = true;
    connected = p.state == State::Connected || p.state == State::Connecting;
    p.state = State::Stopped;
    p.wake.notify_all();
  }
  if (p.thread.joinable()) p.thread.join();
  if (connected) {
    MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
    options.timeout = 1000;
    MQTTAsync_disconnect(p.client, &options);
  }
  MQTTAsync_destroy(&p.client);
  p.client = nullptr;
}

bool BrokerSource::Next(BrokerMessage& message) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->queue.empty()) return false;
  message = std::move(impl_->queue.front());
  impl_->queue.pop_front();
  return true;
}

std::string BrokerSource::Note(bool english) const {
  std::lock_guard lock(impl_->mutex);
  if (impl_->state == State::Connected) return "";
  const std::string& why = impl_->lastError;
  if (english) return "broker not connected" + (why.empty() ? std::string() : ": " + why);
  return "Broker nicht verbunden" + (why.empty() ? std::string() : ": " + why);
}

std::string BrokerSource::Refusal() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->refusal;
}

bool BrokerSource::Connected() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state == State::Connected;
}

uint64_t BrokerSource::Dropped() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->dropped;
}

}  // namespace fleet
