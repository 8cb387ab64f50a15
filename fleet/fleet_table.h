#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The fleet as the broker tells it: a row per charger found under ROOT/+/, kept from the
// retained status, the reports and the events of each. Pure: the caller passes the time.
namespace fleet {

constexpr int64_t kSilentAfterMs = 10000;     // no report for 10 s: silent
constexpr int64_t kAlarmEventHoldMs = 60000;  // an alarm event marks the row this long

enum class ChargerState { Unknown, Online, Offline, Silent };

struct ChargerRow {
  std::string name;    // the prefix's last segment
  std::string prefix;  // ROOT/<name>, the remote pages' topic prefix
  bool statusKnown = false;
  bool online = false;
  std::string profile;
  std::string port;
  std::map<std::string, std::optional<double>> values;  // of the last report
  int64_t seenMs = 0;                                   // the row's first message
  std::optional<int64_t> lastReportMs;
  uint64_t lastSeq = 0;
  bool statusAlarm = false;                 // status bits of the last report not 0
  std::optional<int64_t> lastAlarmEventMs;  // the newest alarm event
};

struct FleetTable {
  std::string root;                        // without a trailing "/"
  std::map<std::string, ChargerRow> rows;  // by name
};

// Takes one message of ROOT/<name>/report, /status or /event; other topics and payloads that
// are no JSON object are left out. True when a row changed.
bool TakeMessage(FleetTable& table, std::string_view topic, std::string_view payload,
                 int64_t nowMs);

ChargerState StateOf(const ChargerRow& row, int64_t nowMs);
bool HasAlarm(const ChargerRow& row, int64_t nowMs);
// Milliseconds since the last report, nothing before the first.
std::optional<int64_t> ReportAgeMs(const ChargerRow& row, int64_t nowMs);

// The rows in the table's order: alarms first, then by name.
std::vector<const ChargerRow*> SortedRows(const FleetTable& table, int64_t nowMs);

// The earliest time after nowMs at which a row's shown state or alarm changes by time alone
// (a report turning 10 s old, an alarm event running out); nothing when none will.
std::optional<int64_t> NextTimedChange(const FleetTable& table, int64_t nowMs);

// The topic filters that find every charger under the root.
std::vector<std::string> TopicFilters(const std::string& root);

}  // namespace fleet
