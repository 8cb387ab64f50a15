/*
 * Moves reports from an on-disk queue to an MQTT broker and keeps each one until the broker
 * acknowledges it or the queue's size limit drops it. The thread in Run connects, sends what is
 * due and tells the event lines; the client's callbacks change the shared state under the mutex
 * and wake it. The mutex is let go around the client's connect and send calls and around the
 * owner's callbacks. After a failed delivery or a new connect, reading starts again at the oldest
 * unacknowledged report, so a report can reach the broker more than once.
 */
#include "monitor/feed/publisher.h"

#include <MQTTAsync.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "monitor/feed/mqtt_connection.h"

namespace mon {

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kEventQueue = 256;
// While a backlog drains, its depth is told this often.
constexpr auto kDrainNoteEvery = std::chrono::seconds(10);
// A backlog of more than this at a connect is told as draining.
constexpr uint64_t kDrainNoteDepth = 1;

// Run connects from Waiting only. Lost leads back to Waiting, so a lost connection is tried again,
// while Refused goes on to Stopped, which has no way back to Waiting.
enum class State { Waiting, Connecting, Connected, Refused, Stopped };

// OpenSSL's line is "PID:error:CODE:LIBRARY:FUNCTION:REASON:FILE:LINE:": the reason is
// what a user can act on.
std::string OpenSslReason(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t colon; (colon = line.find(':', start)) != std::string::npos; start = colon + 1)
    fields.push_back(line.substr(start, colon - start));
  fields.push_back(line.substr(start));
  // The reason stands four fields after the word "error": in
  // "PID:error:CODE:LIBRARY:FUNCTION:certificate verify failed:FILE:LINE:" the word is field 1 and
  // the reason field 5. The bound on i + 4 keeps a shorter line from being read past its last
  // field.
  for (size_t i = 0; i + 4 < fields.size(); ++i)
    if (fields[i] == "error") return fields[i + 4];
  // A line of another form is given whole, without its line end, as it goes into a one-line
  // message.
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

// All of this is shared between Run, the client's callbacks and the public methods, so it is read
// and changed with the mutex held. The callbacks get a plain pointer to it, so it has to stay at
// one address until the client is destroyed.
struct Publisher::Impl : MqttClientState {
  PublisherSetup setup;
  Spool spool;
  State state = State::Waiting;
  uint64_t generation = 0;  // counts connections; a late callback of an older one counts no slot
  int inflight = 0;
  bool statusDue = false;
  std::string online = "{\"state\":\"online\"}";
  std::string offline = "{\"state\":\"offline\"}";
  std::deque<std::string> events;
  uint64_t eventsDropped = 0;
  std::string refusal;
  std::string lastReason;  // of the last disconnection told
  bool draining = false;
  Clock::time_point drainToldAt;
  uint64_t droppedTold = 0;
  std::vector<std::string> tells;  // lines to tell once the lock is let go
  bool offlineAcked = false;

  // The context of one message. It keeps the generation it was sent under, so that Settle can tell
  // whether the message still counts in inflight.
  struct Delivery {
    Impl* impl;
    uint64_t generation;
    uint64_t seq;  // 0: not a report
  };

  // --- callbacks of the client's thread ---
  static void OnConnected(void* context, MQTTAsync_successData*) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    self->state = State::Connected;
    // Lost raises the generation too. A message sent under generation 1 that settles after a loss
    // (2) and a new connect (3) finds 3, not 1, and leaves the new connection's inflight alone.
    ++self->generation;
    self->inflight = 0;
    self->backoff.Reset();
    self->statusDue = true;
    self->lastReason.clear();
    // Reports sent on the old connection but not acknowledged have to go again on this one.
    self->spool.Rewind();
    const uint64_t depth = self->spool.Depth();
    std::string line = "broker connected: " + self->setup.broker.ServerUri() + ", " +
                       std::to_string(depth) + " reports in the spool";
    // Events wait in memory only: what did not fit is told with the connect.
    if (self->eventsDropped != 0)
      line += ", " + std::to_string(self->eventsDropped) + " oldest events dropped while away";
    self->eventsDropped = 0;
    self->tells.push_back(line);
    self->draining = depth > kDrainNoteDepth;
    self->drainToldAt = Clock::now();
    self->wake.notify_all();
  }
  static void OnConnectFailed(void* context, MQTTAsync_failureData* response) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    // A refusal is final and sets no retry time; Run tells it and calls ended, as an owner's
    // callback must not run under the lock held here.
    self->refusal = MqttRefusal(response, self->tlsError);
    if (!self->refusal.empty())
      self->state = State::Refused;
    else
      self->Lost("cannot connect: " + MqttFailureText(response));
    self->wake.notify_all();
  }
  static void OnConnectionLost(void* context, char* cause) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    // The state is tested because SayGoodbye sets Stopped before it disconnects; a loss noted then
    // would turn the state back to Waiting.
    if (self->state == State::Connected) self->Lost(cause && *cause ? cause : "connection lost");
    self->wake.notify_all();
  }
  static int OnMessage(void*, char* topic, int, MQTTAsync_message* message) {
    // The client hands the topic and the message over to this callback, which has to free both; 1
    // tells it that the message was taken.
    MQTTAsync_freeMessage(&message);
    MQTTAsync_free(topic);
    return 1;
  }
  static void OnDelivered(void* context, MQTTAsync_successData*) { Settle(context, true); }
  static void OnNotDelivered(void* context, MQTTAsync_failureData*) { Settle(context, false); }
  static void Settle(void* context, bool acked) {
    auto* delivery = static_cast<Delivery*>(context);
    Impl* self = delivery->impl;
    {
      std::lock_guard lock(self->mutex);
      // An acknowledgement counts whatever connection it belongs to, since the broker has the
      // report. Only the slot in inflight depends on the generation.
      if (acked && delivery->seq != 0) self->spool.Acknowledge(delivery->seq);
      if (delivery->generation == self->generation) {
        --self->inflight;
        // What was not acknowledged goes again, in order, after what is in flight.
        if (!acked && delivery->seq != 0) self->spool.Rewind();
      }
      self->wake.notify_all();
    }
    delete delivery;
  }
  static int OnTlsError(const char* text, size_t length, void* context) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    // OpenSSL may give several lines for one failure; each replaces the one before, so the last is
    // what stays.
    self->tlsError = OpenSslReason(std::string(text, length));
    return 1;
  }

  // --- with the lock held ---
  void Lost(const std::string& reason) {
    state = State::Waiting;
    ++generation;
    inflight = 0;
    retryAt = Clock::now() + backoff.Next();
    if (reason != lastReason) {
      tells.push_back("broker disconnected: " + reason + ", " + std::to_string(spool.Depth()) +
                      " reports in the spool");
    }
    lastReason = reason;
  }

  // Draining starts at a connect with more than one report waiting and ends at a depth of 0. As
  // the connect sets drainToldAt, the first note comes after 10 s at the earliest, and a short
  // backlog is told only as drained.
  void NoteDrain() {
    if (!draining) return;
    const uint64_t depth = spool.Depth();
    if (depth == 0) {
      tells.push_back("spool drained");
      draining = false;
    } else if (Clock::now() - drainToldAt >= kDrainNoteEvery) {
      tells.push_back("spool draining: " + std::to_string(depth) + " reports left");
      drainToldAt = Clock::now();
    }
  }

  // The spool's count runs on, so only the rise is told as new: with 25 told before and 40 now,
  // the line says 15 dropped, 40 in all.
  void NoteDropped() {
    const uint64_t dropped = spool.Dropped();
    if (dropped == droppedTold) return;
    tells.push_back("spool full: " + std::to_string(dropped - droppedTold) +
                    " oldest reports dropped, " + std::to_string(dropped) + " in all");
    droppedTold = dropped;
  }

  // Takes the lines out before letting the lock go, so other threads can add new ones meanwhile. A
  // tell that calls PublishEvent would lock the same mutex again and hang if it were still held.
  void TellAll(std::unique_lock<std::mutex>& lock) {
    if (tells.empty()) return;
    std::vector<std::string> lines;
    lines.swap(tells);
    lock.unlock();
    for (const std::string& line : lines)
      if (setup.tell) setup.tell(line);
    lock.lock();
  }

  // Sends one message, the lock let go meanwhile; false when the client took nothing.
  bool Send(std::unique_lock<std::mutex>& lock, const std::string& topic,
            const std::string& payload, bool retained, uint64_t seq) {
    auto* delivery = new Delivery{this, generation, seq};
    // Counted before the lock is let go, since the acknowledgement can arrive on the client's
    // thread before the send call returns.
    ++inflight;
    lock.unlock();
    MQTTAsync_message message = MQTTAsync_message_initializer;
    message.payload = const_cast<char*>(payload.data());
    message.payloadlen = static_cast<int>(payload.size());
    message.qos = 1;
    message.retained = retained;
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = OnDelivered;
    options.onFailure = OnNotDelivered;
    options.context = delivery;
    const int rc = MQTTAsync_sendMessage(client, topic.c_str(), &message, &options);
    lock.lock();
    // From here the delivery belongs to the callbacks, and Settle deletes it. When the client
    // refused the message no callback comes, so it is deleted and its slot given back below.
    if (rc == MQTTASYNC_SUCCESS) return true;
    delete delivery;
    --inflight;
    return false;
  }

  void Connect(std::unique_lock<std::mutex>& lock) {
    // Set before the call: OnConnected may run before MQTTAsync_connect returns, and a later
    // Connecting would overwrite its Connected.
    state = State::Connecting;
    // A copy, because SetStatus can replace offline while the lock is let go.
    const std::string will = offline;
    lock.unlock();
    const BrokerOptions& b = setup.broker;
    MQTTAsync_willOptions willOptions = MQTTAsync_willOptions_initializer;
    willOptions.topicName = nullptr;
    const std::string statusTopic = b.Topic("status");
    willOptions.topicName = statusTopic.c_str();
    willOptions.payload.data = will.data();
    willOptions.payload.len = static_cast<int>(will.size());
    willOptions.retained = 1;
    willOptions.qos = 1;
    MqttConnectOptions connect(b, setup.keepAliveSeconds, this, OnConnected, OnConnectFailed,
                               OnTlsError);
    // The status message goes out without the window check that events and reports pass, so the
    // client is given room for two more: 18 with a window of 16.
    connect.options.maxInflight = setup.window + 2;
    connect.options.will = &willOptions;
    const int rc = MQTTAsync_connect(client, &connect.options);
    lock.lock();
    // When the call itself fails, no callback follows, so the next try is set here.
    if (rc != MQTTASYNC_SUCCESS) Lost("cannot connect: code " + std::to_string(rc));
  }

  void SendWhatIsDue(std::unique_lock<std::mutex>& lock) {
    const BrokerOptions& b = setup.broker;
    if (statusDue) {
      const std::string status = online;
      statusDue = !Send(lock, b.Topic("status"), status, true, 0);
    }
    // Events go before reports and share the window with them. The state is looked at again for
    // each message, because Send lets the lock go and the connection may end meanwhile.
    while (state == State::Connected && inflight < setup.window && !events.empty()) {
      const std::string json = events.front();
      if (!Send(lock, b.Topic("event"), json, false, 0)) return;
      if (!events.empty()) events.pop_front();
    }
    SpoolRecord record;
    while (state == State::Connected && inflight < setup.window && spool.ReadNext(record)) {
      if (!Send(lock, b.Topic("report"), record.payload, false, record.seq)) {
        // ReadNext has already moved past this record; without going back, it would be left out
        // until the next rewind.
        spool.Rewind();
        return;
      }
    }
  }

  // Each pass connects if the wait is over, sends, gathers the lines to tell and then sleeps until
  // a callback or a caller wakes it. The lock is held except inside Connect, Send, TellAll, ended
  // and the sleep.
  void Run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      if (state == State::Waiting && Clock::now() >= retryAt) Connect(lock);
      if (state == State::Connected) SendWhatIsDue(lock);
      if (state == State::Connected) NoteDrain();
      NoteDropped();
      if (state == State::Refused && !refusal.empty()) {
        tells.push_back("**ERROR: " + refusal);
        TellAll(lock);
        state = State::Stopped;
        lock.unlock();
        if (setup.ended) setup.ended();
        lock.lock();
        continue;
      }
      TellAll(lock);
      // TellAll may have let the lock go, and EndThread may have set stopping and notified
      // meanwhile; sleeping now would miss that wake.
      if (stopping) break;
      SleepTillDue(lock, state == State::Waiting);
    }
  }

  // The offline status, then the disconnect; at most waitMs for both.
  void SayGoodbye(int waitMs) {
    std::unique_lock lock(mutex);
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    if (state == State::Connected) {
      const std::string status = offline;
      Send(lock, setup.broker.Topic("status"), status, true, 0);
    }
    wake.wait_until(lock, deadline, [&] { return state != State::Connected || inflight <= 0; });
    const bool connected = state == State::Connected;
    state = State::Stopped;
    lock.unlock();
    if (connected) DisconnectMqtt(client);
  }
};

Publisher::Publisher() : impl_(std::make_unique<Impl>()) {}

Publisher::~Publisher() { Stop(0); }

bool Publisher::Start(const PublisherSetup& setup, std::string& error) {
  Impl& p = *impl_;
  p.setup = setup;
  if (!p.spool.Open(setup.spool, error) ||
      !MakeMqttClient(p.client, p.setup.broker, &p, Impl::OnConnectionLost, Impl::OnMessage,
                      NoteHostMismatch<Impl>, error))
    return false;
  // Opening the spool sets its own count of dropped reports back to 0, so the told count has to
  // follow.
  p.droppedTold = 0;
  p.thread = std::thread([&p] { p.Run(); });
  return true;
}

bool Publisher::AppendReport(const std::function<std::string(uint64_t seq)>& makePayload,
                             std::string& error) {
  Impl& p = *impl_;
  std::lock_guard lock(p.mutex);
  // NextSeq and Append run under one lock, so the seq written into the payload is the one the
  // record gets. makePayload must not call back into the publisher, which would lock the mutex
  // again.
  const bool appended = p.spool.Append(makePayload(p.spool.NextSeq()), error);
  p.wake.notify_all();
  return appended;
}

void Publisher::PublishEvent(const std::string& json) {
  Impl& p = *impl_;
  std::lock_guard lock(p.mutex);
  // At 256 waiting events the oldest makes room for the new one; the count of those lost is told
  // with the next connect.
  if (p.events.size() >= kEventQueue) {
    p.events.pop_front();
    ++p.eventsDropped;
  }
  p.events.push_back(json);
  p.wake.notify_all();
}

void Publisher::SetStatus(const std::string& online, const std::string& offline) {
  Impl& p = *impl_;
  std::lock_guard lock(p.mutex);
  if (online == p.online && offline == p.offline) return;
  p.online = online;
  p.offline = offline;
  // While not connected nothing is marked, as OnConnected marks the status itself. A new offline
  // text reaches the last will only at the next connect, because MQTT hands the will over in the
  // connect.
  p.statusDue = p.state == State::Connected;
  p.wake.notify_all();
}

std::string Publisher::Refusal() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->refusal;
}

// The order matters: the thread ends first, then the goodbye uses the client, and the client goes
// before the spool closes, as its callbacks still acknowledge records there. Without a client it
// returns at once, so a second call or one before Start does nothing.
void Publisher::Stop(int waitMs) {
  Impl& p = *impl_;
  if (!p.client) return;
  p.EndThread();
  p.SayGoodbye(waitMs);
  DestroyMqttClient(p.client, &p);
  p.spool.Close();
}

}  // namespace mon
