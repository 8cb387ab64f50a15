/*
 * Connects a headless run to the broker: reports are numbered and handed to a publisher's spool,
 * events are published with a kind, and a status text follows the port, device, profile and tags.
 * StartHeadlessFeed creates the publisher when a broker URL is given, and the other functions do
 * nothing while there is none. The owner must call StopHeadlessFeed at the end, as it tells the
 * remaining losses and can replace the exit code.
 */
#include "monitor/app/headless_feed.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "cm_version.h"
#include "monitor/app/headless.h"
#include "monitor/app/program_options.h"
#include "monitor/core/receiver.h"
#include "monitor/core/report_json.h"
#include "monitor/feed/base64.h"
#include "monitor/feed/broker_options.h"
#include "platform/clock.h"
#include "platform/exit_hooks.h"
#include "platform/program_info.h"
#ifdef CM_HAVE_MQTT
#include "monitor/feed/publisher.h"
#endif

namespace mon {

namespace {

// The orderly end waits this long for the offline status and what is in flight.
constexpr int kGoodbyeMs = 2000;
constexpr char kOfflineStatus[] = "{\"state\":\"offline\"}";

struct EventKindRow {
  std::string_view start;
  const char* kind;
};

// EventKind takes the first row whose start matches, so a longer start must stand above a shorter
// one that it begins with. The texts have to match the wording of the event lines.
constexpr EventKindRow kEventKinds[] = {
    {"port ", "port"},
    {"**ERROR: Async_Open", "port"},
    {"**ERROR: reports not spooled", "loss"},
    {"device ", "device"},
    {"first report", "profile"},
    {"profile ", "profile"},
    {"alarm", "alarm"},
    {"temperature test", "alarm"},
    {"write error", "error"},
    {"broker ", "feed"},
    {"spool ", "feed"},
    {"**ERROR: the broker", "feed"},
    {"**ERROR: the TLS", "feed"},
    {"end,", "end"},
};

bool FeedWordsGiven(const ProgramOptions& o) {
  const BrokerWords& b = o.broker;
  return !b.passwordFile.empty() || !b.cafile.empty() || !b.cert.empty() || !b.key.empty() ||
         !b.clientId.empty() || !o.spool.empty() || !o.spoolMax.empty();
}

#ifdef CM_HAVE_MQTT

// A disk that refuses the spool loses a report each time: told at once, then at most once
// a minute.
constexpr int64_t kNotSpooledLineMillis = 60000;

// Called with ending false for each report that the spool refused, and once with ending true,
// which adds nothing and keeps the last error. The first loss is told at once; if 31 more follow
// and the last comes after the minute, the line says 31, 32 in all. Needs feed.tell, which is set
// whenever a publisher exists.
void NoteNotSpooled(HeadlessFeed& feed, const std::string& error, bool ending) {
  if (!ending) {
    ++feed.notSpooled;
    feed.notSpooledError = error;
  }
  if (feed.notSpooled == feed.notSpooledTold) return;
  const int64_t now = host::MonotonicMillis();
  if (feed.notSpooledTold != 0 && !ending && now - feed.notSpooledToldAt < kNotSpooledLineMillis)
    return;
  feed.tell(
      "**ERROR: reports not spooled: " + std::to_string(feed.notSpooled - feed.notSpooledTold) +
      ", " + std::to_string(feed.notSpooled) + " in all: " + feed.notSpooledError);
  feed.notSpooledTold = feed.notSpooled;
  feed.notSpooledToldAt = now;
}

// Leaves out the time on purpose of comparison: FeedHeadlessReport sends a status when this text
// changes, and a time would change it with every report. The head values are JSON already, while
// the tag names still need quoting.
std::string StatusJson(const JsonReport& report) {
  std::string json = "{\"state\":\"online\",\"version\":" + JsonString(CM_VERSION_TEXT);
  for (const auto& [name, value] : report.head)
    if (name == "port" || name == "device" || name == "profile")
      json += ",\"" + name + "\":" + value;
  json += ",\"tags\":[";
  for (size_t i = 0; i < report.values.size(); ++i)
    json += (i ? "," : "") + JsonString(report.values[i].name);
  return json + "]}";
}

#endif

}  // namespace

#ifndef CM_HAVE_MQTT
// A complete type is needed to destroy the unique_ptr in HeadlessFeed, so builds without MQTT get
// an empty one.
class Publisher {};
#endif
// Defined here, where Publisher is complete, so that the header can do with a declaration.
HeadlessFeed::HeadlessFeed() = default;
HeadlessFeed::~HeadlessFeed() = default;

// Loss lines begin with what was lost, so they are found by the words inside: "data-log rows lost:
// 3, 3 in all" gives "loss". A matching start wins over that, and "line quality: ..." ends as
// "other".
std::string EventKind(const std::string& text) {
  for (const EventKindRow& row : kEventKinds)
    if (text.starts_with(row.start)) return row.kind;
  if (text.find(" lost: ") != std::string::npos) return "loss";
  return "other";
}

// Checks the words without keeping the parsed values. StartHeadlessFeed parses them again and does
// not test the results, so this check has to come first.
std::string FeedWordsRefusal(const ProgramOptions& o) {
  if (o.broker.url.empty())
    return FeedWordsGiven(o) ? "--spool, --spool-max, --password-file, --cafile, --cert, --key and "
                               "--client-id need --publish"
                             : "";
  int64_t bytes = 0;
  if (!o.spoolMax.empty() && !ParseByteSize(o.spoolMax, bytes))
    return "--spool-max " + o.spoolMax + " is not a size (bytes, or a number with K, M or G)";
  BrokerOptions broker;
  std::string error;
  if (!MakeBrokerOptions(o.broker, std::getenv(kPasswordVariable), broker, error)) return error;
  return "";
}

#ifdef CM_HAVE_MQTT

bool StartHeadlessFeed(HeadlessFeed& feed, const ProgramOptions& o, int& exitCode,
                       std::function<void(const std::string& cp437)> tell) {
  // No URL means no feed, which is a success: the publisher stays null.
  if (o.broker.url.empty()) return true;
  PublisherSetup setup;
  std::string error;
  MakeBrokerOptions(o.broker, std::getenv(kPasswordVariable), setup.broker, error);
  setup.spool.dir = o.spool.empty() ? kDefaultSpoolFolder : o.spool;
  if (!o.spoolMax.empty()) ParseByteSize(o.spoolMax, setup.spool.maxBytes);
  // The same road as every other event line: stderr and the event topic.
  feed.tell = std::move(tell);
  setup.tell = feed.tell;
  // Lets the publisher end the run through the same request as a signal.
  setup.ended = host::RequestTermination;
  feed.publisher = std::make_unique<Publisher>();
  feed.status.clear();
  feed.notSpooled = feed.notSpooledTold = feed.notSpooledToldAt = 0;
  // Set before Start, so a status is ready for the first connection. It is short because port,
  // profile and tags are known only with a report.
  feed.publisher->SetStatus(
      "{\"state\":\"online\",\"version\":" + JsonString(CM_VERSION_TEXT) + "}", kOfflineStatus);
  if (!feed.publisher->Start(setup, error)) {
    std::fprintf(stderr, "monitor: %s\n", error.c_str());
    // Without a publisher the later calls become no-ops, StopHeadlessFeed included.
    feed.publisher.reset();
    exitCode = host::kUsageExitCode;
    return false;
  }
  return true;
}

void FeedHeadlessReport(HeadlessFeed& feed, JsonReport report, std::string_view raw) {
  if (!feed.publisher) return;
  const std::string status = StatusJson(report);
  if (status != feed.status) feed.publisher->SetStatus(status, kOfflineStatus);
  feed.status = status;
  // Added after the status was built and kept as the last field, which the numbering below relies
  // on.
  report.head.emplace_back("raw", JsonString(Base64(raw)));
  std::string error;
  const bool spooled = feed.publisher->AppendReport(
      [&](uint64_t seq) {
        // Works on a copy, so a second call would not insert two numbers. The number goes just
        // before the last field: time, port, device, profile, seq, raw.
        JsonReport numbered = report;
        numbered.head.insert(numbered.head.end() - 1, {"seq", std::to_string(seq)});
        return ReportJsonLine(numbered);
      },
      error);
  if (!spooled) NoteNotSpooled(feed, error, false);
}

void FeedHeadlessEvent(HeadlessFeed& feed, const std::string& time, const std::string& cp437) {
  if (!feed.publisher) return;
  feed.publisher->PublishEvent("{\"time\":" + JsonString(time) +
                               ",\"kind\":" + JsonString(EventKind(cp437)) +
                               ",\"text\":" + JsonString(cp437) + "}");
}

int StopHeadlessFeed(HeadlessFeed& feed, int exitCode) {
  if (!feed.publisher) return exitCode;
  // Must run while the publisher exists, because the line it tells is published as an event too.
  // The refusal is also read before the publisher is destroyed.
  NoteNotSpooled(feed, "", true);
  const std::string refusal = feed.publisher->Refusal();
  feed.publisher->Stop(kGoodbyeMs);
  feed.publisher.reset();
  return refusal.empty() ? exitCode : kBrokerRefusedExitCode;
}

#else

// Built without MQTT: a run with no broker URL starts as usual, and one that asks for a broker is
// refused instead of running without its feed.
bool StartHeadlessFeed(HeadlessFeed& feed, const ProgramOptions& o, int& exitCode,
                       std::function<void(const std::string& cp437)> tell) {
  if (o.broker.url.empty()) return true;
  std::fputs(
      "monitor: --publish: this monitor was built without the MQTT client library "
      "(libpaho-mqtt-dev)\n",
      stderr);
  exitCode = host::kUsageExitCode;
  return false;
}

void FeedHeadlessReport(JsonReport) {}
void FeedHeadlessEvent(const std::string&, const std::string&) {}
int StopHeadlessFeed(HeadlessFeed& feed, int exitCode) { return exitCode; }

#endif

}  // namespace mon
