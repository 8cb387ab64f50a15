#pragma once
#include <string>

// The headless monitor's broker feed (--publish): every decoded report into the spool and
// on to the broker, every event line to its event topic, the status kept up to date.
namespace mon {

struct JsonReport;
struct ProgramOptions;

// A broker that refused the login or a TLS setup that failed ends the run with this code.
constexpr int kBrokerRefusedExitCode = 13;
// The spool's folder without --spool, in the working directory.
constexpr char kDefaultSpoolFolder[] = "MQTTSPOOL";

// Why the feed words cannot be used as given ("" when they can, or when there is no
// --publish); reads the password file and checks the TLS files.
std::string FeedWordsRefusal(const ProgramOptions& options);
// Starts the feed when --publish is given; false (exitCode set) when it cannot start.
bool StartHeadlessFeed(const ProgramOptions& options, int& exitCode);
// The report just decoded, with "seq" and "raw" added to its head.
void FeedHeadlessReport(JsonReport report);
// One event line (CP437) of the run, at its time.
void FeedHeadlessEvent(const std::string& time, const std::string& cp437);
// The kind of an event line, a field of its JSON ("port", "device", "alarm", ...).
std::string EventKind(const std::string& text);
// Publishes the offline status and ends the feed; the exit code of a refused feed, else
// the one given.
int StopHeadlessFeed(int exitCode);

}  // namespace mon
