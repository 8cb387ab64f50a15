// The connect path shared by the publisher and the subscriber: the wait before a retry stays
// within its jitter of 1 s doubling to 60 s and starts over after a connect; a refused login
// or a failed TLS setup ends the tries, any other failure is retried.
#include <gtest/gtest.h>

#include <string>

#ifdef CM_HAVE_MQTT
#include "monitor/feed/mqtt_connection.h"
#endif

namespace {

#ifdef CM_HAVE_MQTT

using mon::MqttBackoff;

// Draws one wait, which also moves the backoff on a step, so calls must follow the order of the
// nominal waits. The bounds are a quarter either way: 1000 admits 750 to 1250, and 60000 admits
// 45000 to 75000, so a jittered wait may exceed the nominal cap.
void ExpectWithinJitter(MqttBackoff& backoff, int nominalMs) {
  const auto wait = backoff.Next().count();
  EXPECT_GE(wait, nominalMs * 3 / 4) << "nominal " << nominalMs;
  EXPECT_LE(wait, nominalMs * 5 / 4) << "nominal " << nominalMs;
}

TEST(MqttBackoffTest, DoublesFromOneSecondToAMinuteWithinItsJitter) {
  const int nominal[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
  for (unsigned seed : {1u, 7u, 12345u, 4000000000u}) {
    MqttBackoff backoff(seed);
    for (int ms : nominal) ExpectWithinJitter(backoff, ms);
  }
}

TEST(MqttBackoffTest, StartsOverAfterAConnect) {
  MqttBackoff backoff(3);
  // Eight draws bring the nominal wait to its 60000 ceiling. If Reset did nothing, the next wait
  // would be at least 45000 and miss the 750 to 1250 window.
  for (int i = 0; i < 8; ++i) backoff.Next();
  backoff.Reset();
  ExpectWithinJitter(backoff, 1000);
  ExpectWithinJitter(backoff, 2000);
}

// Keeps the message pointer without copying the text, so the text must outlive the result; the
// string literals in the cases do.
MQTTAsync_failureData Failure(int code, const char* message) {
  MQTTAsync_failureData data{};
  data.code = code;
  data.message = message;
  return data;
}

TEST(MqttRefusalTest, OnlyALoginOrTlsFailureEndsTheTries) {
  struct Case {
    bool answered;
    int code;
    const char* message;
    std::string tlsError;
    std::string refusal;
    std::string failure;
  };
  // Codes 4 and 5 win over both the message and a TLS error. For the other codes here, a TLS error
  // alone makes the refusal; without one it stays empty, which means try again. A null or empty
  // message falls back to the code number.
  const Case cases[] = {
      {true, 4, "", "", "the broker refused the login: bad user name or password",
       "bad user name or password"},
      {true, 5, "x", "", "the broker refused the login: not authorised", "not authorised"},
      {true, 5, "", "bad cert", "the broker refused the login: not authorised", "not authorised"},
      {true, -1, "TCP/TLS connect failure", "certificate verify failed",
       "the TLS setup with the broker failed: certificate verify failed",
       "TCP/TLS connect failure"},
      {true, -1, "TCP/TLS connect failure", "", "", "TCP/TLS connect failure"},
      {true, 3, nullptr, "", "", "code 3"},
      {true, 3, "", "", "", "code 3"},
      {false, 0, nullptr, "", "", "no reason given"},
      {false, 0, nullptr, "handshake failure",
       "the TLS setup with the broker failed: handshake failure", "no reason given"},
  };
  for (const Case& c : cases) {
    MQTTAsync_failureData data = Failure(c.code, c.message);
    // A null response stands for a failure without details; the code and message of that case are
    // then not used.
    const MQTTAsync_failureData* response = c.answered ? &data : nullptr;
    EXPECT_EQ(mon::MqttRefusal(response, c.tlsError), c.refusal) << "code " << c.code;
    EXPECT_EQ(mon::MqttFailureText(response), c.failure) << "code " << c.code;
  }
}

#endif

}  // namespace
