#include "monitor/feed/subscriber.h"

#include <MQTTAsync.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include "monitor/feed/tls_trace.h"
#include "platform/wait.h"

namespace mon {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFirstBackoffMs = 1000;
constexpr int kLastBackoffMs = 60000;
constexpr int kConnectTimeoutSeconds = 10;
constexpr int kQos = 1;
// CONNACK return codes of MQTT 3.1.1 that no retry mends.
constexpr int kConnackBadCredentials = 4;
constexpr int kConnackNotAuthorised = 5;

enum class State { Waiting, Connecting, Subscribing, Connected, Refused, Stopped };

std::string FailureText(MQTTAsync_failureData* response) {
  if (!response) return "no reason given";
  if (response->code == kConnackBadCredentials) return "bad user name or password";
  if (response->code == kConnackNotAuthorised) return "not authorised";
  if (response->message && *response->message) return response->message;
  return "code " + std::to_string(response->code);
}

}  // namespace

struct Subscriber::Impl {
  SubscriberSetup setup;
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
  std::string refusal;
  std::string tlsError;

  void WakeOwner() {
    if (setup.wake)
      setup.wake();
    else
      host::WakeWaiters();
  }

  // --- callbacks of the client's thread ---
  static void OnConnected(void* context, MQTTAsync_successData*) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    self->state = State::Subscribing;
    self->backoffMs = kFirstBackoffMs;
    self->wake.notify_all();
  }
  static void OnConnectFailed(void* context, MQTTAsync_failureData* response) {
    auto* self = static_cast<Impl*>(context);
    {
      std::lock_guard lock(self->mutex);
      const bool credentials = response && (response->code == kConnackBadCredentials ||
                                            response->code == kConnackNotAuthorised);
      if (credentials || !self->tlsError.empty()) {
        self->refusal = credentials ? "the broker refused the login: " + FailureText(response)
                                    : "the TLS setup with the broker failed: " + self->tlsError;
        self->lastError = self->refusal;
        self->state = State::Refused;
      } else {
        self->Lost("cannot connect: " + FailureText(response));
      }
      self->wake.notify_all();
    }
    self->WakeOwner();
  }
  static void OnSubscribed(void* context, MQTTAsync_successData* response) {
    auto* self = static_cast<Impl*>(context);
    {
      std::lock_guard lock(self->mutex);
      if (self->state != State::Subscribing) return;
      // One filter: the granted QoS; several: a list of them (0x80: refused).
      const std::vector<std::string>& filters = self->setup.filters;
      for (size_t i = 0; response && i < filters.size(); ++i) {
        const int granted = filters.size() == 1 ? response->alt.qos : response->alt.qosList[i];
        if (granted == 0x80) self->lastError = "the broker refused the subscription to " + filters[i];
      }
      self->state = State::Connected;
    }
    self->WakeOwner();
  }
  static void OnSubscribeFailed(void* context, MQTTAsync_failureData* response) {
    auto* self = static_cast<Impl*>(context);
    {
      std::lock_guard lock(self->mutex);
      self->lastError = "cannot subscribe: " + FailureText(response);
      if (self->state == State::Subscribing) self->state = State::Connected;
    }
    self->WakeOwner();
  }
  static void OnConnectionLost(void* context, char* cause) {
    auto* self = static_cast<Impl*>(context);
    {
      std::lock_guard lock(self->mutex);
      if (self->state == State::Connected || self->state == State::Subscribing)
        self->Lost(cause && *cause ? cause : "connection lost");
      self->wake.notify_all();
    }
    self->WakeOwner();
  }
  static int OnMessage(void* context, char* topic, int topicLength, MQTTAsync_message* message) {
    auto* self = static_cast<Impl*>(context);
    BrokerMessage taken;
    taken.topic = topicLength > 0 ? std::string(topic, topicLength) : std::string(topic);
    taken.payload.assign(static_cast<const char*>(message->payload), message->payloadlen);
    taken.retained = message->retained != 0;
    MQTTAsync_freeMessage(&message);
    MQTTAsync_free(topic);
    {
      std::lock_guard lock(self->mutex);
      if (self->queue.size() >= std::max<size_t>(self->setup.queueLimit, 1)) {
        self->queue.pop_front();
        ++self->dropped;
      }
      self->queue.push_back(std::move(taken));
    }
    self->WakeOwner();
    return 1;
  }
  static int OnTlsError(const char* text, size_t length, void* context) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    self->tlsError.assign(text, length);
    while (!self->tlsError.empty() && (self->tlsError.back() == '\n' || self->tlsError.back() == '\r'))
      self->tlsError.pop_back();
    return 1;
  }

  // A certificate made out to another host: its reason, as the client tells no other.
  static void OnHostMismatch(void* context) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    self->tlsError = "the broker's certificate is not made out to " + self->setup.broker.host;
  }

  // --- with the lock held ---
  void Lost(const std::string& reason) {
    state = State::Waiting;
    lastError = reason;
    const double jitter = std::uniform_real_distribution<double>(0.75, 1.25)(random);
    retryAt = Clock::now() + std::chrono::milliseconds(static_cast<int>(backoffMs * jitter));
    backoffMs = std::min(backoffMs * 2, kLastBackoffMs);
  }

  void Connect(std::unique_lock<std::mutex>& lock) {
    state = State::Connecting;
    lock.unlock();
    const BrokerOptions& b = setup.broker;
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
    options.keepAliveInterval = setup.keepAliveSeconds;
    options.cleansession = 1;
    options.connectTimeout = kConnectTimeoutSeconds;
    options.username = b.user.empty() ? nullptr : b.user.c_str();
    options.password = b.password.empty() ? nullptr : b.password.c_str();
    options.ssl = b.tls ? &ssl : nullptr;
    options.onSuccess = OnConnected;
    options.onFailure = OnConnectFailed;
    options.context = this;
    const int rc = MQTTAsync_connect(client, &options);
    lock.lock();
    if (rc != MQTTASYNC_SUCCESS) Lost("cannot connect: code " + std::to_string(rc));
  }

  void Subscribe(std::unique_lock<std::mutex>& lock) {
    std::vector<char*> filters;
    for (std::string& filter : setup.filters) filters.push_back(filter.data());
    std::vector<int> qos(filters.size(), kQos);
    lock.unlock();
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = OnSubscribed;
    options.onFailure = OnSubscribeFailed;
    options.context = this;
    const int rc = MQTTAsync_subscribeMany(client, static_cast<int>(filters.size()), filters.data(),
                                           qos.data(), &options);
    lock.lock();
    // Connected still, and the reason told; waiting for an answer that never comes would hang.
    if (rc != MQTTASYNC_SUCCESS && state == State::Subscribing) {
      lastError = "cannot subscribe: code " + std::to_string(rc);
      state = State::Connected;
    }
  }

  void Run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (state == State::Waiting && Clock::now() >= retryAt) Connect(lock);
      if (state == State::Subscribing) {
        Subscribe(lock);
        wake.wait(lock, [&] { return stopping || state != State::Subscribing; });
        continue;
      }
      if (stopping) break;
      if (state == State::Waiting)
        wake.wait_until(lock, retryAt);
      else
        wake.wait(lock);
    }
  }

  bool Create(std::string& error) {
    MQTTAsync_createOptions create = MQTTAsync_createOptions_initializer;
    create.sendWhileDisconnected = 0;
    const BrokerOptions& b = setup.broker;
    int rc = MQTTAsync_createWithOptions(&client, b.ServerUri().c_str(), b.clientId.c_str(),
                                         MQTTCLIENT_PERSISTENCE_NONE, nullptr, &create);
    if (rc == MQTTASYNC_SUCCESS) rc = MQTTAsync_setCallbacks(client, this, OnConnectionLost, OnMessage, nullptr);
    if (rc == MQTTASYNC_SUCCESS && b.tls) ListenForHostMismatch(this, OnHostMismatch);
    if (rc != MQTTASYNC_SUCCESS) {
      error = "the MQTT client cannot be made (code " + std::to_string(rc) + ")";
      return false;
    }
    return true;
  }
};

Subscriber::Subscriber() : impl_(std::make_unique<Impl>()) {}

Subscriber::~Subscriber() { Stop(); }

bool Subscriber::Start(const SubscriberSetup& setup, std::string& error) {
  Impl& s = *impl_;
  s.setup = setup;
  if (s.setup.filters.empty()) {
    error = "nothing to subscribe to";
    return false;
  }
  if (!s.Create(error)) return false;
  s.thread = std::thread([&s] { s.Run(); });
  return true;
}

std::vector<BrokerMessage> Subscriber::Take() {
  std::lock_guard lock(impl_->mutex);
  std::vector<BrokerMessage> taken(std::make_move_iterator(impl_->queue.begin()),
                                   std::make_move_iterator(impl_->queue.end()));
  impl_->queue.clear();
  return taken;
}

bool Subscriber::Connected() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state == State::Connected;
}

std::string Subscriber::LastError() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lastError;
}

std::string Subscriber::Refusal() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->refusal;
}

uint64_t Subscriber::Dropped() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->dropped;
}

void Subscriber::Stop() {
  Impl& s = *impl_;
  if (!s.client) return;
  {
    std::lock_guard lock(s.mutex);
    s.stopping = true;
    s.wake.notify_all();
  }
  if (s.thread.joinable()) s.thread.join();
  bool connected;
  {
    std::lock_guard lock(s.mutex);
    connected = s.state == State::Connected || s.state == State::Subscribing;
    s.state = State::Stopped;
  }
  if (connected) {
    MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
    options.timeout = 1000;
    MQTTAsync_disconnect(s.client, &options);
  }
  StopListeningForHostMismatch(&s);
  MQTTAsync_destroy(&s.client);
  s.client = nullptr;
}

}  // namespace mon
