// The words of the broker feed: the URL and its refusals, the password file's mode, the
// client id, the spool size, the raw bytes' base64 and the kinds of the event lines.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "monitor/app/headless_feed.h"
#include "monitor/feed/base64.h"
#include "monitor/feed/broker_options.h"
#include "tests/e2e/monitor_e2e_support.h"

namespace mon {
namespace {

TEST(BrokerUrl, TakesHostPortUserAndPrefixAndRefusesWhatCannotBeMeant) {
  struct Case {
    const char* url;
    bool ok;
    bool tls;
    const char* host;
    int port;
    const char* user;
    const char* prefix;
    const char* error;  // a part of the reason
  };
  const Case cases[] = {
      {"mqtt://broker/bay1", true, false, "broker", 1883, "", "bay1", ""},
      {"mqtts://broker/site/bay1", true, true, "broker", 8883, "", "site/bay1", ""},
      {"mqtt://ops@10.0.0.5:1884/bay1", true, false, "10.0.0.5", 1884, "ops", "bay1", ""},
      {"mqtts://[::1]:8884/bay1", true, true, "[::1]", 8884, "", "bay1", ""},
      {"http://broker/bay1", false, false, "", 0, "", "", "mqtt:// or mqtts://"},
      {"mqtt://ops:secret@broker/bay1", false, false, "", 0, "", "", "password in the broker URL"},
      {"mqtt://broker", false, false, "", 0, "", "", "no topic prefix"},
      {"mqtt://broker/bay/+", false, false, "", 0, "", "", "wildcard"},
      {"mqtt://broker/bay/#", false, false, "", 0, "", "", "wildcard"},
      {"mqtt://broker/bay//1", false, false, "", 0, "", "", "empty level"},
      {"mqtt://broker/$SYS/x", false, false, "", 0, "", "", "starts with $"},
      {"mqtt://broker:0/bay", false, false, "", 0, "", "", "not a number from 1 to 65535"},
      {"mqtt://broker:99999/bay", false, false, "", 0, "", "", "not a number from 1 to 65535"},
      {"mqtt://:1883/bay", false, false, "", 0, "", "", "no host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    BrokerOptions o;
    std::string error;
    ASSERT_EQ(ParseBrokerUrl(c.url, o, error), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(o.tls, c.tls);
    EXPECT_EQ(o.host, c.host);
    EXPECT_EQ(o.port, c.port);
    EXPECT_EQ(o.user, c.user);
    EXPECT_EQ(o.prefix, c.prefix);
  }
}

class BrokerOptionsTest : public testing::Test {
 protected:
  std::string PasswordFile(mode_t mode) {
    const std::string path = work_.File("password");
    e2e::WriteWholeFile(path, "s3cret\nnot this line\n");
    chmod(path.c_str(), mode);
    return path;
  }
  e2e::TempFolder work_;
};

TEST_F(BrokerOptionsTest, PasswordComesFromAPrivateFileOrTheEnvironment) {
  struct Case {
    mode_t mode;
    bool ok;
  };
  for (const Case& c : {Case{0600, true}, Case{0400, true}, Case{0640, false}, Case{0604, false}}) {
    SCOPED_TRACE(c.mode);
    BrokerOptions o;
    std::string error;
    const BrokerWords words{.url = "mqtt://ops@broker/bay", .passwordFile = PasswordFile(c.mode)};
    EXPECT_EQ(MakeBrokerOptions(words, "from-environment", o, error), c.ok) << error;
    EXPECT_EQ(o.password, c.ok ? "s3cret" : "");
    EXPECT_EQ(error.find("group or others") != std::string::npos, !c.ok) << error;
  }
  BrokerOptions o;
  std::string error;
  ASSERT_TRUE(MakeBrokerOptions({.url = "mqtt://ops@broker/bay"}, "from-environment", o, error))
      << error;
  EXPECT_EQ(o.password, "from-environment");
  EXPECT_FALSE(MakeBrokerOptions({.url = "mqtt://broker/bay"}, "from-environment", o, error));
  EXPECT_NE(error.find("needs a user name"), std::string::npos) << error;
}

TEST_F(BrokerOptionsTest, TlsFilesNeedMqttsAndGoTogether) {
  const std::string file = work_.File("ca.pem");
  e2e::WriteWholeFile(file, "x");
  struct Case {
    BrokerWords words;
    const char* error;
  };
  const Case cases[] = {
      {{.url = "mqtt://broker/bay", .cafile = file}, "need an mqtts:// URL"},
      {{.url = "mqtts://broker/bay", .cert = file}, "go together"},
      {{.url = "mqtts://broker/bay", .cafile = work_.File("missing.pem")}, "cannot be read"},
      {{.url = "mqtts://broker/bay", .cafile = file, .cert = file, .key = file}, ""},
  };
  for (const Case& c : cases) {
    BrokerOptions o;
    std::string error;
    EXPECT_EQ(MakeBrokerOptions(c.words, nullptr, o, error), *c.error == '\0') << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(BrokerClientId, ComesFromHostAndPrefixInSafeCharacters) {
  EXPECT_EQ(DefaultClientId("yard-pc", "site/bay 1"), "monitor-yard-pc-site-bay-1");
  EXPECT_EQ(DefaultClientId(std::string(100, 'h'), "bay").size(), 64u);
  BrokerOptions o;
  std::string error;
  ASSERT_TRUE(
      MakeBrokerOptions({.url = "mqtt://b/bay", .clientId = "charger-7"}, nullptr, o, error));
  EXPECT_EQ(o.clientId, "charger-7");
}

TEST(SpoolSize, TakesBytesAndUnitsOnly) {
  struct Case {
    const char* text;
    bool ok;
    int64_t bytes;
  };
  for (const Case& c : {Case{"64M", true, 64LL << 20}, Case{"512k", true, 512LL << 10},
                        Case{"1G", true, 1LL << 30}, Case{"4096", true, 4096}, Case{"0", false, 0},
                        Case{"-5M", false, 0}, Case{"5MB", false, 0}, Case{"M", false, 0}}) {
    int64_t bytes = 0;
    EXPECT_EQ(ParseByteSize(c.text, bytes), c.ok) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}

TEST(Base64, EncodesEveryTailLength) {
  EXPECT_EQ(Base64(""), "");
  EXPECT_EQ(Base64("f"), "Zg==");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  EXPECT_EQ(Base64("foo"), "Zm9v");
  EXPECT_EQ(Base64(std::string("\x00\x80\x00\x80\xff", 5)), "AIAAgP8=");
}

TEST(EventKind, NamesTheKindOfEachEventLine) {
  struct Case {
    const char* line;
    const char* kind;
  };
  for (const Case& c :
       {Case{"port opened: COM1 (/dev/ttyS0)", "port"}, Case{"device gone: /dev/ttyUSB0", "device"},
        Case{"device on", "device"}, Case{"profile changed: MORV", "profile"},
        Case{"alarm: siren, T_END 119.0 C", "alarm"},
        Case{"data-log rows lost: 3, 3 in all", "loss"},
        Case{"broker disconnected: connection lost, 4 reports in the spool", "feed"},
        Case{"spool full: 2 oldest reports dropped, 2 in all", "feed"},
        Case{"end, exit code 0", "end"}}) {
    EXPECT_EQ(EventKind(c.line), c.kind) << c.line;
  }
}

}  // namespace
}  // namespace mon
