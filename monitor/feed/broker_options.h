#pragma once
#include <cstdint>
#include <string>

// Where and how a monitor meets its broker: the URL, the credential and the TLS files.
// Kept apart from the publisher so that a reader of the same topics takes the same words.
namespace mon {

// The environment variable a password may come from (never the command line).
constexpr char kPasswordVariable[] = "CHARGER_MQTT_PASSWORD";
constexpr int kMqttPort = 1883;
constexpr int kMqttsPort = 8883;

// The words as given.
struct BrokerWords {
  std::string url{};           // --publish mqtt://[USER@]HOST[:PORT]/PREFIX (or mqtts://)
  std::string passwordFile{};  // --password-file FILE
  std::string cafile{};        // --cafile FILE
  std::string cert{};          // --cert FILE
  std::string key{};           // --key FILE
  std::string clientId{};      // --client-id ID
};

struct BrokerOptions {
  bool tls = false;
  std::string host;
  int port = kMqttPort;
  std::string user;      // "" for none
  std::string password;  // from the file or the environment
  std::string prefix;    // topics are PREFIX/report, PREFIX/status, PREFIX/event
  std::string cafile;
  std::string cert;
  std::string key;
  std::string clientId;

  // "mqtt://host:port", what the client library connects to.
  std::string ServerUri() const;
  std::string Topic(const char* leaf) const { return prefix + "/" + leaf; }
};

// Parses the URL into tls, host, port, user and prefix; false with a reason.
bool ParseBrokerUrl(const std::string& url, BrokerOptions& options, std::string& error);
// A prefix for topics to publish under: not empty, no wildcard, no empty level.
bool CheckTopicPrefix(const std::string& prefix, std::string& error);
// The password in the file (its first line), refused when group or others may read it.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error);
// "monitor-HOST-PREFIX" with characters outside [A-Za-z0-9._-] as "-", at most 64.
std::string DefaultClientId(const std::string& hostName, const std::string& prefix);
// All of it: the URL, the password (file, else environment value, may be null), the TLS
// files (readable), the client id.
bool MakeBrokerOptions(const BrokerWords& words, const char* environmentPassword,
                       BrokerOptions& options, std::string& error);

// "64M", "512K", "1G" or bytes; false for anything else or 0.
bool ParseByteSize(const std::string& text, int64_t& bytes);

}  // namespace mon
