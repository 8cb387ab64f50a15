// What the remote monitor takes from the broker's payloads: the report's bytes from "raw",
// the charger's state and port from the retained status, and the words of --remote.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "monitor/app/program_options.h"
#include "monitor/app/remote_monitor.h"
#include "monitor/feed/base64.h"
#ifdef CM_HAVE_MQTT
#include "monitor/feed/remote_source.h"
#endif

namespace mon {
namespace {

TEST(FromBase64, GivesBackWhatBase64MadeAndRefusesOtherText) {
  // The explicit lengths matter: without them a string starting with a zero byte would come out
  // empty. Lengths 0, 1, 2 and 5 cover no padding, two padding signs and one.
  for (const std::string& bytes : {std::string(""), std::string("\x80"), std::string("\x00\x80", 2),
                                   std::string("\x00\x80\x00\x80\xFF", 5)}) {
    std::string back;
    EXPECT_TRUE(FromBase64(Base64(bytes), back)) << Base64(bytes);
    EXPECT_EQ(back, bytes) << Base64(bytes);
  }
  std::string bytes;
  // AIAA by itself decodes to 00 80 00. Trailing JSON characters or a blank inside must fail the
  // whole text, not yield the part that decodes.
  EXPECT_FALSE(FromBase64("AIAA\"}", bytes));
  EXPECT_FALSE(FromBase64("AI AA", bytes));
}

#ifdef CM_HAVE_MQTT
TEST(RemoteReportBytes, TakesRawFromTheHeadOnly) {
  struct Case {
    std::string payload;
    bool taken;
    std::string bytes;
  } cases[] = {
      {R"({"seq": 1, "raw": "AIAAgA==", "values": {"U_BATT": 1}})", true,
       std::string("\x00\x80\x00\x80", 4)},
      {R"({"seq":1,"raw":"AIAAgA=="})", true, std::string("\x00\x80\x00\x80", 4)},
      // A member after the values is not the head's.
      {R"({"seq": 1, "values": {"U_BATT": 1}, "raw": "AIAAgA=="})", false, ""},
      {R"({"seq": 1, "raw": "", "values": {}})", false, ""},
      {R"({"seq": 1, "raw": "AI\u0041", "values": {}})", false, ""},
      {R"({"seq": 1, "raw": 5, "values": {}})", false, ""},
      {"not json", false, ""},
  };
  for (const Case& c : cases) {
    std::string bytes;
    EXPECT_EQ(RemoteReportBytes(c.payload, bytes), c.taken) << c.payload;
    // The output is compared only on success, so callers should not rely on what it holds after a
    // refusal.
    if (c.taken) {
      EXPECT_EQ(bytes, c.bytes) << c.payload;
    }
  }
}

// A report of 16 bytes: the four-byte marker, eight fill bytes and the same marker again.
std::string Report(char fill) {
  const std::string marker("\x00\x80\x00\x80", 4);
  return marker + std::string(8, fill) + marker;
}

TEST(JoinReport, TheClosingMarkerOpensTheNextReportAsOnALine) {
  const std::string marker("\x00\x80\x00\x80", 4);
  std::deque<uint8_t> stream;
  std::string tail;
  // The tail carries state from one call to the next, so it has to stay paired with its stream.
  // Three reports of 16 bytes join to 40, not 48, because each of the two inner boundaries keeps
  // one marker instead of two.
  for (char fill : {'a', 'b', 'c'}) JoinReport(stream, tail, Report(fill));
  const std::string joined(stream.begin(), stream.end());
  EXPECT_EQ(joined, marker + std::string(8, 'a') + marker + std::string(8, 'b') + marker +
                        std::string(8, 'c') + marker);
  // A piece that does not end as it began is taken whole.
  JoinReport(stream, tail, "xyz");
  EXPECT_EQ(std::string(stream.begin(), stream.end()), joined + "xyz");
}

TEST(ParseRemoteStatus, StatePortAndDevice) {
  struct Case {
    std::string payload;
    bool taken;
    std::string state;
    int port;
  } cases[] = {
      {R"({"state": "online", "version": "2.44E", "port": "COM2", "device": "/dev/ttyUSB0"})", true,
       "online", 2},
      {R"({"state":"offline"})", true, "offline", 0},
      {R"({"state": "online", "port": "COM9"})", true, "online", 0},
      {R"({"state": "online", "port": "COM12"})", true, "online", 0},
      {R"({"version": "2.44E"})", false, "", 0},
  };
  for (const Case& c : cases) {
    // A fresh charger for each case, so a refused payload must leave the state empty and the port
    // 0. COM2 gives 2, while COM9 and COM12 give 0: a port out of range is not an error, and COM12
    // is not read as 1.
    RemoteCharger charger;
    EXPECT_EQ(ParseRemoteStatus(c.payload, charger), c.taken) << c.payload;
    EXPECT_EQ(charger.state, c.state) << c.payload;
    EXPECT_EQ(charger.port, c.port) << c.payload;
  }
}
#endif

ProgramOptions Parsed(std::vector<const char*> args) {
  // Puts a program name in front, as argv has it. No null pointer follows the last word, so only
  // the count marks the end.
  args.insert(args.begin(), "monitor");
  return ParseProgramOptions(static_cast<int>(args.size()), args.data());
}

TEST(RemoteWords, TakeTheBrokerWordsButNoSpoolAndNoHeadlessRun) {
  struct Case {
    std::vector<const char*> args;
    std::string error;
  } cases[] = {
      {{"--remote", "mqtt://127.0.0.1/site/bay", "E"}, ""},
      {{"--remote", "mqtt://127.0.0.1/site/+"}, "wildcard"},
      {{"--remote", "mqtt://127.0.0.1/bay", "--headless"}, "--remote does not go with --headless"},
      {{"--remote", "mqtt://127.0.0.1/bay", "--spool", "S"},
       "--spool and --spool-max need --publish"},
      {{"--remote", "mqtt://127.0.0.1/bay", "--cafile", "ca.pem"}, "mqtts://"},
      {{"--cafile", "ca.pem"}, "need --publish"},
  };
  for (const Case& c : cases) {
    const ProgramOptions o = Parsed(c.args);
    // An empty expectation needs its own exact comparison: searching for an empty string succeeds
    // in any text, so an unexpected error would pass unseen.
    if (c.error.empty())
      EXPECT_EQ(o.error, "") << c.args[1];
    else
      EXPECT_NE(o.error.find(c.error), std::string::npos) << o.error;
  }
}

TEST(RemoteClientId, IsItsOwnPerRunAndNeverThePublishers) {
  const std::string id = RemoteClientId("host", "bay", 4242);
  EXPECT_NE(id, DefaultClientId("host", "bay"));
  EXPECT_NE(id, RemoteClientId("host", "bay", 4243));
  // With a host of 100 characters the id is still held to 64, and the run's number survives at the
  // end. Cutting the number off would give two runs the same id.
  EXPECT_LE(RemoteClientId(std::string(100, 'h'), "bay", 4242).size(), 64u);
  EXPECT_TRUE(RemoteClientId(std::string(100, 'h'), "bay", 4242).ends_with("-4242"));
}

}  // namespace
}  // namespace mon
