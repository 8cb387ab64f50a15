#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The headless monitor's broker feed (--publish): every decoded report into the spool and
// on to the broker, every event line to its event topic, the status kept up to date.
namespace mon {

struct JsonReport;
struct ProgramOptions;
class Publisher;

// The feed of one run: its publisher while it runs, the status it told last, and the
// reports the spool did not take.
struct HeadlessFeed {
  HeadlessFeed();
  HeadlessFeed(const HeadlessFeed&) = delete;
  HeadlessFeed& operator=(const HeadlessFeed&) = delete;
  ~HeadlessFeed();

  std::unique_ptr<Publisher> publisher;
  std::string status;
  int64_t notSpooled = 0;
  int64_t notSpooledTold = 0;
  int64_t notSpooledToldAt = 0;
  std::string notSpooledError;                         // the disk's last refusal
  std::function<void(const std::string& cp437)> tell;  // the run's event line
};

// A broker that refused the login or a TLS setup that failed ends the run with this code.
constexpr int kBrokerRefusedExitCode = 13;
// The spool's folder without --spool, in the working directory.
constexpr char kDefaultSpoolFolder[] = "MQTTSPOOL";

// Why the feed words cannot be used as given ("" when they can, or when there is no
// --publish); reads the password file and checks the TLS files.
std::string FeedWordsRefusal(const ProgramOptions& options);
// Starts the feed when --publish is given; false (exitCode set) when it cannot start. The
// feed's own event lines go to tell.
bool StartHeadlessFeed(HeadlessFeed& feed, const ProgramOptions& options, int& exitCode,
                       std::function<void(const std::string& cp437)> tell);
// The report just decoded, with "seq" and "raw" (its bytes) added to its head.
void FeedHeadlessReport(HeadlessFeed& feed, JsonReport report, std::string_view raw);
// One event line (CP437) of the run, at its time.
void FeedHeadlessEvent(HeadlessFeed& feed, const std::string& time, const std::string& cp437);
// The kind of an event line, a field of its JSON ("port", "device", "alarm", ...).
std::string EventKind(const std::string& text);
// Publishes the offline status and ends the feed; the exit code of a refused feed, else
// the one given.
int StopHeadlessFeed(HeadlessFeed& feed, int exitCode);

}  // namespace mon
