// The subscriber against a real Mosquitto broker on a free localhost port: messages with
// their topic and retained flag reach the queue and wake the owner; a broker killed and
// restarted is met again with its subscriptions; a refused login ends it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "monitor/feed/subscriber.h"
#include "tests/e2e/monitor_e2e_support.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/test_certificates.h"
#include "tests/support/wait_until.h"

namespace {

using support::MqttBroker;
using support::WaitUntil;

// The tests run a mon::Subscriber against a broker process of their own and publish through the
// mosquitto_pub command, so the messages cross a real connection. StartBroker has to come before
// Setup and Publish, since both ask broker_ for its port. What arrives stays in the subscriber's
// queue until Take fetches it, and the wake callback counts in wakes_. Connection state, refusals
// and drops show up some time after Start, so the tests poll for them with WaitUntil.
class SubscriberTest : public testing::Test {
 protected:
  void SetUp() override {
#ifndef CM_HAVE_MQTT
    // Skipping in SetUp also keeps the test body from running, so no broker is needed in such a
    // build.
    GTEST_SKIP() << "the monitor is built without the MQTT client library";
#endif
  }
  // A failed ASSERT here leaves only this helper. Callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop the test as well.
  void StartBroker(const std::string& extraConfig = "") {
    broker_ = std::make_unique<MqttBroker>(work_.Path(), extraConfig);
    ASSERT_TRUE(broker_->Start()) << broker_->Log();
  }
  mon::SubscriberSetup Setup(const std::string& user = "") {
    mon::SubscriberSetup setup;
    setup.broker.host = "127.0.0.1";
    setup.broker.port = broker_->Port();
    setup.broker.user = user;
    setup.broker.prefix = "bay";
    setup.broker.clientId = "test-reader";
    setup.filters = {"bay/report", "bay/status"};
    // The callback holds the fixture's this pointer. Subscribers are locals of the test bodies, so
    // they are gone before wakes_ is.
    setup.wake = [this] { ++wakes_; };
    return setup;
  }
  void Publish(const std::string& topic, const std::string& payload, bool retained) {
    // The shell sees the payload in single quotes: JSON with its double quotes passes unchanged,
    // but a payload must not hold a single quote. QoS 1 makes the tool wait for the broker's
    // acknowledgement, so successive calls arrive in order.
    const std::string command = "mosquitto_pub -h 127.0.0.1 -p " + std::to_string(broker_->Port()) +
                                " -q 1 " + (retained ? "-r " : "") + "-t '" + topic + "' -m '" +
                                payload + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // Takes from the queue until count messages came.
  std::vector<mon::BrokerMessage> TakeUntil(mon::Subscriber& subscriber, size_t count) {
    // One Take may bring only part of the messages, so they are gathered over the polls. After a
    // timeout the shorter list is returned, which is why callers check its size first.
    std::vector<mon::BrokerMessage> all;
    WaitUntil([&] {
      for (mon::BrokerMessage& m : subscriber.Take()) all.push_back(std::move(m));
      return all.size() >= count;
    });
    return all;
  }

  e2e::TempFolder work_;
  std::unique_ptr<MqttBroker> broker_;
  std::atomic<int> wakes_{0};
};

TEST_F(SubscriberTest, HandsOverTopicPayloadAndRetainedFlagAndWakesTheOwner) {
  ASSERT_NO_FATAL_FAILURE(StartBroker());
  // Sent before the subscriber exists, so only the broker's retained copy can reach it.
  Publish("bay/status", "{\"state\":\"online\"}", true);
  mon::Subscriber subscriber;
  std::string error;
  ASSERT_TRUE(subscriber.Start(Setup(), error)) << error;
  ASSERT_TRUE(WaitUntil([&] { return subscriber.Connected(); })) << subscriber.LastError();
  Publish("bay/report", "one", false);
  // Matches neither filter. If it came through, it would stand between "one" and "two" and got[2]
  // would be wrong.
  Publish("bay/event", "not subscribed", false);
  Publish("bay/report", "two", false);
  const auto got = TakeUntil(subscriber, 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].topic, "bay/status");
  EXPECT_TRUE(got[0].retained);
  EXPECT_EQ(got[1].topic, "bay/report");
  EXPECT_EQ(got[1].payload, "one");
  EXPECT_FALSE(got[1].retained);
  EXPECT_EQ(got[2].payload, "two");
  // At least one wake for each message; extra wakes are allowed.
  EXPECT_GE(wakes_.load(), 3);
  EXPECT_EQ(subscriber.Dropped(), 0u);
}

TEST_F(SubscriberTest, BrokerKilledAndRestartedIsMetAgainWithItsSubscriptions) {
  ASSERT_NO_FATAL_FAILURE(StartBroker());
  mon::Subscriber subscriber;
  std::string error;
  ASSERT_TRUE(subscriber.Start(Setup(), error)) << error;
  ASSERT_TRUE(WaitUntil([&] { return subscriber.Connected(); })) << subscriber.LastError();
  broker_->Kill();
  // The loss must be seen first, or the wait for the new connection could be met by the old one.
  ASSERT_TRUE(WaitUntil([&] { return !subscriber.Connected(); }));
  EXPECT_FALSE(subscriber.LastError().empty());
  ASSERT_TRUE(broker_->Start()) << broker_->Log();
  ASSERT_TRUE(WaitUntil([&] { return subscriber.Connected(); })) << subscriber.LastError();
  // Start is not called again, so this message arrives only if the subscription holds on the new
  // connection too.
  Publish("bay/report", "after", false);
  const auto got = TakeUntil(subscriber, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].payload, "after");
}

TEST_F(SubscriberTest, FullQueueDropsTheOldestAndCountsThem) {
  ASSERT_NO_FATAL_FAILURE(StartBroker());
  mon::Subscriber subscriber;
  mon::SubscriberSetup setup = Setup();
  setup.queueLimit = 2;
  std::string error;
  ASSERT_TRUE(subscriber.Start(setup, error)) << error;
  ASSERT_TRUE(WaitUntil([&] { return subscriber.Connected(); })) << subscriber.LastError();
  for (const char* payload : {"1", "2", "3"}) Publish("bay/report", payload, false);
  // Nothing is taken before the drop is counted, as a Take would make room. With a limit of 2, the
  // third message pushes out "1" and leaves "2" and "3".
  ASSERT_TRUE(WaitUntil([&] { return subscriber.Dropped() == 1; }));
  const auto got = subscriber.Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].payload, "2");
  EXPECT_EQ(got[1].payload, "3");
}

TEST_F(SubscriberTest, RefusedLoginEndsItWithTheReason) {
  // The password file has to exist before the broker starts with it. The account is real, so the
  // later refusal is due to the password alone.
  ASSERT_EQ(std::system(("mosquitto_passwd -c -b " + work_.File("passwords") +
                         " tech right >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_NO_FATAL_FAILURE(
      StartBroker("password_file " + work_.File("passwords") + "\nallow_anonymous false\n"));
  mon::Subscriber subscriber;
  mon::SubscriberSetup setup = Setup("tech");
  setup.broker.password = "wrong";
  std::string error;
  // Start itself succeeds even with a wrong password; the broker's answer comes later, through
  // Refusal.
  ASSERT_TRUE(subscriber.Start(setup, error)) << error;
  ASSERT_TRUE(WaitUntil([&] { return !subscriber.Refusal().empty(); }));
  EXPECT_NE(subscriber.Refusal().find("the broker refused the login"), std::string::npos)
      << subscriber.Refusal();
  EXPECT_FALSE(subscriber.Connected());
}

TEST_F(SubscriberTest, TlsChecksTheBrokersCertificateAndItsHostName) {
  const std::string d = work_.Path();
  ASSERT_TRUE(support::MakeTestCertificates(d));
  struct Case {
    const char* certificate;
    bool connects;
  };
  for (const Case& c : {Case{"right.crt", true}, Case{"wrong.crt", false}}) {
    SCOPED_TRACE(c.certificate);
    // The old broker has to go before the next is built: make_unique would construct the new one
    // in the same folder while the old still ran.
    broker_.reset();
    ASSERT_NO_FATAL_FAILURE(StartBroker("cafile " + d + "/ca.crt\ncertfile " + d + "/" +
                                        c.certificate + "\nkeyfile " + d + "/broker.key\n"));
    mon::Subscriber subscriber;
    mon::SubscriberSetup setup = Setup();
    setup.broker.tls = true;
    // The certificate is checked against this name, so the numeric address from Setup would not
    // do.
    setup.broker.host = "localhost";
    setup.broker.cafile = d + "/ca.crt";
    std::string error;
    ASSERT_TRUE(subscriber.Start(setup, error)) << error;
    // Either outcome ends the wait, so the refused case does not have to run into the timeout.
    ASSERT_TRUE(WaitUntil([&] { return subscriber.Connected() || !subscriber.Refusal().empty(); }));
    EXPECT_EQ(subscriber.Connected(), c.connects) << subscriber.Refusal();
    if (!c.connects) {
      EXPECT_NE(subscriber.Refusal().find("is not made out to localhost"), std::string::npos)
          << subscriber.Refusal();
    }
  }
}

}  // namespace
