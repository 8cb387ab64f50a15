/*
 * Wraps the asynchronous Paho MQTT client: making and destroying it, preparing its connect
 * options, wording its failures, and timing and ending the thread that works with it. The caller's
 * context pointer is handed to the callbacks, so it must stay valid until DestroyMqttClient has
 * run. MqttRefusal picks out failures of login or TLS, while MqttBackoff spaces repeated attempts.
 */
#include "monitor/feed/mqtt_connection.h"

#include <algorithm>

namespace mon {

namespace {

constexpr int kConnectTimeoutSeconds = 10;
constexpr int kDisconnectTimeoutMs = 1000;
// CONNACK return codes of MQTT 3.1.1 that no retry mends: bad user name or password, not
// authorised.
constexpr int kConnackBadCredentials = 4;
constexpr int kConnackNotAuthorised = 5;

// The library takes null as "not set", whereas an empty string would count as a given value. The
// pointer lives only as long as the string is unchanged.
const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

bool MakeMqttClient(MQTTAsync& client, const BrokerOptions& broker, void* context,
                    MQTTAsync_connectionLost* onLost, MQTTAsync_messageArrived* onMessage,
                    HostMismatchHandler onHostMismatch, std::string& error) {
  MQTTAsync_createOptions create = MQTTAsync_createOptions_initializer;
  // Messages sent while there is no connection are refused rather than queued by the library.
  create.sendWhileDisconnected = 0;
  int rc = MQTTAsync_createWithOptions(&client, broker.ServerUri().c_str(), broker.clientId.c_str(),
                                       MQTTCLIENT_PERSISTENCE_NONE, nullptr, &create);
  if (rc == MQTTASYNC_SUCCESS)
    rc = MQTTAsync_setCallbacks(client, context, onLost, onMessage, nullptr);
  // Only a TLS connection has a certificate whose host name can mismatch.
  if (rc == MQTTASYNC_SUCCESS && broker.tls) ListenForHostMismatch(context, onHostMismatch);
  if (rc != MQTTASYNC_SUCCESS) {
    error = "the MQTT client cannot be made (code " + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

void DestroyMqttClient(MQTTAsync& client, void* context) {
  // Listening ends before the client goes, and this is called without TLS too, where no listener
  // was registered.
  StopListeningForHostMismatch(context);
  MQTTAsync_destroy(&client);
  client = nullptr;
}

MqttConnectOptions::MqttConnectOptions(const BrokerOptions& broker, int keepAliveSeconds,
                                       void* context, MQTTAsync_onSuccess* onSuccess,
                                       MQTTAsync_onFailure* onFailure,
                                       int (*onTlsError)(const char* text, size_t length,
                                                         void* context)) {
  // The options borrow the broker's strings and point to the ssl structure, so both must outlive
  // their use and the broker must not change meanwhile.
  ssl.enableServerCertAuth = 1;
  ssl.verify = 1;  // the host name must be the certificate's
  ssl.trustStore = OrNull(broker.cafile);
  ssl.keyStore = OrNull(broker.cert);
  ssl.privateKey = OrNull(broker.key);
  ssl.sslVersion = MQTT_SSL_VERSION_TLS_1_2;
  ssl.ssl_error_cb = onTlsError;
  ssl.ssl_error_context = context;
  options.keepAliveInterval = keepAliveSeconds;
  // The broker keeps no session, so subscriptions have to be made again after each connect.
  options.cleansession = 1;
  options.connectTimeout = kConnectTimeoutSeconds;
  options.username = OrNull(broker.user);
  options.password = OrNull(broker.password);
  options.ssl = broker.tls ? &ssl : nullptr;
  options.onSuccess = onSuccess;
  options.onFailure = onFailure;
  options.context = context;
}

// The two login codes get fixed texts ahead of the library's own message; the bare number is the
// last resort.
std::string MqttFailureText(const MQTTAsync_failureData* response) {
  if (!response) return "no reason given";
  if (response->code == kConnackBadCredentials) return "bad user name or password";
  if (response->code == kConnackNotAuthorised) return "not authorised";
  if (response->message && *response->message) return response->message;
  return "code " + std::to_string(response->code);
}

// A login refusal is tested first, since the broker's answer shows that the connection got past
// TLS. An empty result means neither cause was found.
std::string MqttRefusal(const MQTTAsync_failureData* response, const std::string& tlsError) {
  const bool credentials = response && (response->code == kConnackBadCredentials ||
                                        response->code == kConnackNotAuthorised);
  if (credentials) return "the broker refused the login: " + MqttFailureText(response);
  if (!tlsError.empty()) return "the TLS setup with the broker failed: " + tlsError;
  return "";
}

// The random factor keeps several clients from retrying in step. From 1000 ms the wait is 750 to
// 1250 ms, and the base then doubles up to kLastMs. The limit applies to the base, so a wait can
// exceed it by a quarter.
std::chrono::milliseconds MqttBackoff::Next() {
  const double jitter = std::uniform_real_distribution<double>(0.75, 1.25)(random_);
  const int delay = static_cast<int>(ms_ * jitter);
  ms_ = std::min(ms_ * 2, kLastMs);
  return std::chrono::milliseconds(delay);
}

// The wait has no condition of its own and may end early, so the caller must check its state
// again. The lock must be held on entry and is held again on return.
void MqttClientState::SleepTillDue(std::unique_lock<std::mutex>& lock, bool reconnecting) {
  if (reconnecting)
    wake.wait_until(lock, retryAt);
  else
    wake.wait(lock);
}

void MqttClientState::EndThread() {
  {
    std::lock_guard lock(mutex);
    // Set under the mutex, so a thread that checks the flag under the same lock before sleeping
    // cannot miss the wake-up.
    stopping = true;
    wake.notify_all();
  }
  // The join comes after the lock is released, because the woken thread needs the mutex to go on.
  // It must not run on that thread itself; a repeated call finds nothing to join.
  if (thread.joinable()) thread.join();
}

void DisconnectMqtt(MQTTAsync client) {
  MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
  // Gives messages still in flight up to a second to finish. The call itself returns without
  // waiting for the disconnect.
  options.timeout = kDisconnectTimeoutMs;
  MQTTAsync_disconnect(client, &options);
}

}  // namespace mon
