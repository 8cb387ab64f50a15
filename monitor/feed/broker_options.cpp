/*
 * Turns the user's words about a broker into checked connection options, or into a reason for
 * refusing them. MakeBrokerOptions runs the whole path: the URL first, then the password, then the
 * rules between options, the TLS files and the client id. Each step stops at the first error and
 * leaves its text in the error string. Options may be partly filled after a failure, so use them
 * only after true. ParseByteSize stands apart and reads sizes such as 64M.
 */
#include "monitor/feed/broker_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace mon {

namespace {

bool ParsePort(std::string_view text, int& port) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The whole text must be the number, so "1883x" fails. The port is written before the range
  // test, so 70000 is left in it although the result is false.
  return ec == std::errc() && end == text.data() + text.size() && port > 0 && port < 65536;
}

// HOST or HOST:PORT or [IPV6]:PORT.
bool ParseHostPort(std::string_view text, BrokerOptions& o, std::string& error) {
  // An IPv6 address needs its brackets because the plain form is split at the last colon. The
  // brackets stay in the host, so ServerUri can append the port directly.
  std::string_view host = text;
  std::string_view port;
  if (text.starts_with('[')) {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) {
      error = "the broker address has an unclosed [";
      return false;
    }
    host = text.substr(0, close + 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') {
        error = "the broker address has text after ]";
        return false;
      }
      port = text.substr(close + 2);
    }
  } else if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (host.empty() || host == "[]") {
    error = "the broker URL names no host";
    return false;
  }
  // An empty port, as in "host:", keeps the default that the URL's scheme has set.
  if (!port.empty() && !ParsePort(port, o.port)) {
    error = "the broker port " + std::string(port) + " is not a number from 1 to 65535";
    return false;
  }
  o.host = host;
  return true;
}

bool ReadableFile(const std::string& path, const char* what, std::string& error) {
  // An empty path means the option was not given and passes.
  if (path.empty() || access(path.c_str(), R_OK) == 0) return true;
  error = std::string(what) + " " + path + " cannot be read: " + std::strerror(errno);
  return false;
}

}  // namespace

std::string BrokerOptions::ServerUri() const {
  return std::string(tls ? "ssl://" : "tcp://") + host + ":" + std::to_string(port);
}

// The empty test comes first because front() and back() below need at least one character. Inner
// levels are allowed: "hall/a" passes, while "/hall", "hall/" and "hall//a" do not.
bool CheckTopicPrefix(const std::string& prefix, std::string& error) {
  if (prefix.empty()) {
    error = "the broker URL names no topic prefix (mqtt://HOST/PREFIX)";
  } else if (prefix.find_first_of("+#") != std::string::npos) {
    error = "the topic prefix " + prefix + " holds a wildcard (+ or #)";
  } else if (prefix.find('\0') != std::string::npos || prefix.front() == '/' ||
             prefix.back() == '/' || prefix.find("//") != std::string::npos) {
    error = "the topic prefix " + prefix + " has an empty level";
  } else if (prefix.front() == '$') {
    error = "the topic prefix " + prefix + " starts with $ (the broker's own topics)";
  } else {
    return true;
  }
  return false;
}

bool ParseBrokerUrl(const std::string& url, BrokerOptions& o, std::string& error) {
  std::string_view rest = url;
  if (rest.starts_with("mqtt://")) {
    o.tls = false;
    o.port = kMqttPort;
    rest.remove_prefix(7);
  } else if (rest.starts_with("mqtts://")) {
    o.tls = true;
    o.port = kMqttsPort;
    rest.remove_prefix(8);
  } else {
    error = "the broker URL must start with mqtt:// or mqtts://";
    return false;
  }
  const size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  o.prefix = slash == std::string_view::npos ? "" : std::string(rest.substr(slash + 1));
  // The last @ separates the user, so a user name may itself contain one.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    o.user = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    if (o.user.find(':') != std::string::npos) {
      error = std::string("a password in the broker URL is refused; use --password-file or ") +
              kPasswordVariable;
      return false;
    }
  }
  return ParseHostPort(authority, o, error) && CheckTopicPrefix(o.prefix, error);
}

bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    // The text is built before close, which could change errno.
    error = "the password file " + path + " cannot be read: " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  // The check uses the open descriptor, so it concerns the same file that is read below. Any group
  // or other permission bit refuses it: 0600 passes, 0640 does not.
  if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    close(fd);
    error = "the password file " + path +
            " is refused: group or others may use it (chmod 600 makes it the owner's)";
    return false;
  }
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 && text.size() < 4096)
    text.append(buf, static_cast<size_t>(n));
  close(fd);
  // Cutting at CR as well as LF keeps a Windows line end out of the password. Without a line end
  // the whole text counts.
  password = text.substr(0, text.find_first_of("\r\n"));
  return true;
}

std::string DefaultClientId(const std::string& hostName, const std::string& prefix) {
  std::string id = "monitor-" + hostName + "-" + prefix;
  // The replacement goes byte by byte, so host "pc 1" with prefix "hall/a" gives
  // "monitor-pc-1-hall-a", and a two-byte UTF-8 letter becomes two hyphens.
  for (char& c : id) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) c = '-';
  }
  return id.substr(0, 64);
}

bool MakeBrokerOptions(const BrokerWords& words, const char* environmentPassword, BrokerOptions& o,
                       std::string& error) {
  // Fresh options keep a user or password of an earlier call from surviving.
  o = BrokerOptions{};
  if (!ParseBrokerUrl(words.url, o, error)) return false;
  // A given password file wins, and if it fails there is no fallback to the environment.
  if (!words.passwordFile.empty()) {
    if (!ReadPasswordFile(words.passwordFile, o.password, error)) return false;
  } else if (environmentPassword) {
    o.password = environmentPassword;
  }
  // MQTT 3.1.1 does not allow a password without a user name. This also applies to a password from
  // the environment.
  if (!o.password.empty() && o.user.empty()) {
    error = "a password needs a user name in the broker URL (mqtt://USER@HOST/PREFIX)";
    return false;
  }
  const bool tlsFiles = !words.cafile.empty() || !words.cert.empty() || !words.key.empty();
  if (tlsFiles && !o.tls) {
    error = "--cafile, --cert and --key need an mqtts:// URL";
    return false;
  }
  // Unequal emptiness means exactly one of the two was given.
  if (words.cert.empty() != words.key.empty()) {
    error = "--cert and --key go together";
    return false;
  }
  if (!ReadableFile(words.cafile, "the CA file", error) ||
      !ReadableFile(words.cert, "the certificate file", error) ||
      !ReadableFile(words.key, "the key file", error))
    return false;
  o.cafile = words.cafile;
  o.cert = words.cert;
  o.key = words.key;
  if (!words.clientId.empty()) {
    o.clientId = words.clientId;
  } else {
    char host[256] = {};
    // The zeroed last byte is never handed out, so a host name cut to fit still ends properly.
    gethostname(host, sizeof host - 1);
    o.clientId = DefaultClientId(host, o.prefix);
  }
  return true;
}

bool ParseByteSize(const std::string& text, int64_t& bytes) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || value <= 0) return false;
  const std::string_view unit(end, static_cast<size_t>(text.data() + text.size() - end));
  int shift = 0;
  if (unit == "K" || unit == "k")
    shift = 10;
  else if (unit == "M" || unit == "m")
    shift = 20;
  else if (unit == "G" || unit == "g")
    shift = 30;
  else if (!unit.empty())
    return false;
  // Comparing against the shifted-down maximum finds an overflow before it happens. "64M" becomes
  // 64 << 20 = 67108864; with G the largest number accepted is 8589934591.
  if (value > (INT64_MAX >> shift)) return false;
  bytes = value << shift;
  return true;
}

}  // namespace mon
