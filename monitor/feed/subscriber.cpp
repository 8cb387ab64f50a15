/*
 * Keeps a broker subscription alive with a thread that steps through the connection states. Run
 * starts each connect and subscribe; the library's callbacks take the answers and change the state
 * under the shared mutex. Messages travel from OnMessage through the bounded queue to Take. Start
 * has to come first, and Stop ends the thread before it takes the client down.
 */
#include "monitor/feed/subscriber.h"

#include <MQTTAsync.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "monitor/feed/mqtt_connection.h"
#include "platform/wait.h"

namespace mon {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kQos = 1;

// The normal course is Waiting, Connecting, Subscribing, Connected, and a loss leads back to
// Waiting. Run acts only on Waiting and Subscribing, so Refused stays without another connect
// until Stop.
enum class State { Waiting, Connecting, Subscribing, Connected, Refused, Stopped };

}  // namespace

struct Subscriber::Impl : MqttClientState {
  SubscriberSetup setup;
  State state = State::Waiting;
  std::deque<BrokerMessage> queue;
  uint64_t dropped = 0;
  std::string lastError;
  std::string refusal;

  // The callbacks release the mutex before this call: a wake function that calls Take or Connected
  // at once would otherwise block on a lock its own thread holds.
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
    self->backoff.Reset();
    self->wake.notify_all();
  }
  static void OnConnectFailed(void* context, MQTTAsync_failureData* response) {
    auto* self = static_cast<Impl*>(context);
    {
      std::lock_guard lock(self->mutex);
      self->refusal = MqttRefusal(response, self->tlsError);
      if (!self->refusal.empty()) {
        self->lastError = self->refusal;
        self->state = State::Refused;
      } else {
        self->Lost("cannot connect: " + MqttFailureText(response));
      }
      self->wake.notify_all();
    }
    self->WakeOwner();
  }
  static void OnSubscribed(void* context, MQTTAsync_successData* response) {
    auto* self = static_cast<Impl*>(context);
    {
      std::lock_guard lock(self->mutex);
      // The connection may have been lost, or Stop called, before this answer came; setting
      // Connected then would hide that and keep Run from retrying.
      if (self->state != State::Subscribing) return;
      // One filter: the granted QoS; several: a list of them (0x80: refused).
      const std::vector<std::string>& filters = self->setup.filters;
      for (size_t i = 0; response && i < filters.size(); ++i) {
        // With three filters granted 1, 0x80 and 1, lastError names the second and the state still
        // becomes Connected. When several are refused, the name of the last one stays.
        const int granted = filters.size() == 1 ? response->alt.qos : response->alt.qosList[i];
        if (granted == 0x80)
          self->lastError = "the broker refused the subscription to " + filters[i];
      }
      self->state = State::Connected;
    }
    self->WakeOwner();
  }
  static void OnSubscribeFailed(void* context, MQTTAsync_failureData* response) {
    auto* self = static_cast<Impl*>(context);
    {
      std::lock_guard lock(self->mutex);
      self->lastError = "cannot subscribe: " + MqttFailureText(response);
      if (self->state == State::Subscribing) self->state = State::Connected;
    }
    self->WakeOwner();
  }
  static void OnConnectionLost(void* context, char* cause) {
    auto* self = static_cast<Impl*>(context);
    {
      std::lock_guard lock(self->mutex);
      // Refused and Stopped must not fall back to Waiting, and a loss already counted must not
      // push retryAt out a second time.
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
    // Returning 1 tells the library that the message was taken, so both buffers are freed here,
    // after their bytes were copied.
    MQTTAsync_freeMessage(&message);
    MQTTAsync_free(topic);
    {
      std::lock_guard lock(self->mutex);
      // The limit counts as at least 1; with 0 an empty queue would already look full and
      // pop_front would run on nothing. With 4096 waiting at a limit of 4096, the oldest goes,
      // dropped rises by one and the size stays the same.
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
    while (!self->tlsError.empty() &&
           (self->tlsError.back() == '\n' || self->tlsError.back() == '\r'))
      self->tlsError.pop_back();
    return 1;
  }

  // --- with the lock held ---
  void Lost(const std::string& reason) {
    state = State::Waiting;
    lastError = reason;
    retryAt = Clock::now() + backoff.Next();
  }

  // Connecting is set before the lock is released, because the answer can arrive before
  // MQTTAsync_connect returns and must not be overwritten. The lock is open during the call since
  // the callbacks take it too.
  void Connect(std::unique_lock<std::mutex>& lock) {
    state = State::Connecting;
    lock.unlock();
    MqttConnectOptions connect(setup.broker, setup.keepAliveSeconds, this, OnConnected,
                               OnConnectFailed, OnTlsError);
    const int rc = MQTTAsync_connect(client, &connect.options);
    lock.lock();
    if (rc != MQTTASYNC_SUCCESS) Lost("cannot connect: code " + std::to_string(rc));
  }

  // The pointers lead into setup.filters, which must stay unchanged while the lock is open. After
  // the call the state is looked at again, as a callback may have moved it on meanwhile.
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
        // OnSubscribed does not notify this wait, so the thread may stay here for the whole
        // connection. A loss does notify it, and the loop then goes on to sleep until the retry is
        // due.
        wake.wait(lock, [&] { return stopping || state != State::Subscribing; });
        continue;
      }
      if (stopping) break;
      SleepTillDue(lock, state == State::Waiting);
    }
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
  if (!MakeMqttClient(s.client, s.setup.broker, &s, Impl::OnConnectionLost, Impl::OnMessage,
                      NoteHostMismatch<Impl>, error))
    return false;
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

// The thread ends first, so that it cannot start another connect on a client being taken down. The
// old state is noted in connected before Stopped replaces it, and the lock is released before the
// disconnect because the callbacks need it.
void Subscriber::Stop() {
  Impl& s = *impl_;
  if (!s.client) return;
  s.EndThread();
  bool connected;
  {
    std::lock_guard lock(s.mutex);
    connected = s.state == State::Connected || s.state == State::Subscribing;
    s.state = State::Stopped;
  }
  if (connected) DisconnectMqtt(s.client);
  DestroyMqttClient(s.client, &s);
}

}  // namespace mon
