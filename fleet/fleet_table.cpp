#include "fleet/fleet_table.h"

#include <algorithm>

#include "fleet/json_reader.h"
#include "fleet/main_values.h"

namespace fleet {
namespace {

struct TopicParts {
  std::string name;
  std::string leaf;
};

// ROOT/<name>/<leaf> with one level of name; nothing for any other topic.
std::optional<TopicParts> SplitTopic(const std::string& root, std::string_view topic) {
  if (topic.size() <= root.size() + 1 || !topic.starts_with(root) || topic[root.size()] != '/')
    return std::nullopt;
  const std::string_view rest = topic.substr(root.size() + 1);
  const size_t slash = rest.find('/');
  if (slash == 0 || slash == std::string_view::npos) return std::nullopt;
  const std::string_view leaf = rest.substr(slash + 1);
  if (leaf.find('/') != std::string_view::npos) return std::nullopt;
  return TopicParts{std::string(rest.substr(0, slash)), std::string(leaf)};
}

ChargerRow& RowFor(FleetTable& table, const std::string& name, int64_t nowMs) {
  ChargerRow& row = table.rows[name];
  if (row.name.empty()) {
    row.name = name;
    row.seenMs = nowMs;
    row.prefix = table.root + "/" + name;
  }
  return row;
}

void TakeValues(ChargerRow& row, const JsonValue& values) {
  row.values.clear();
  for (const auto& [tag, value] : values.members) {
    if (value.kind == JsonValue::Kind::Number)
      row.values[tag] = value.number;
    else
      row.values[tag] = std::nullopt;
  }
  const auto bits = row.values.find(kStatusBitsTag);
  row.statusAlarm = bits != row.values.end() && bits->second && *bits->second != 0;
}

bool TakeReport(ChargerRow& row, const JsonValue& report, int64_t nowMs) {
  const JsonValue* values = report.Member("values");
  if (!values || values->kind != JsonValue::Kind::Object) return false;
  // A report that comes twice (at least once delivery) is not news.
  // A seq past what a 64-bit count holds is no seq (the cast would be undefined).
  if (const auto seq = report.NumberMember("seq"); seq && *seq >= 1 && *seq < 0x1p64) {
    const auto number = static_cast<uint64_t>(*seq);
    if (number == row.lastSeq && row.lastReportMs) return false;
    row.lastSeq = number;
  }
  TakeValues(row, *values);
  if (auto profile = report.StringMember("profile")) row.profile = *profile;
  if (auto port = report.StringMember("port")) row.port = *port;
  row.lastReportMs = nowMs;
  // A charger that reports is there, whatever an older status said.
  row.statusKnown = true;
  row.online = true;
  return true;
}

bool TakeStatus(ChargerRow& row, const JsonValue& status) {
  const auto state = status.StringMember("state");
  if (!state || (*state != "online" && *state != "offline")) return false;
  row.statusKnown = true;
  row.online = *state == "online";
  if (auto profile = status.StringMember("profile")) row.profile = *profile;
  if (auto port = status.StringMember("port")) row.port = *port;
  return true;
}

bool TakeEvent(ChargerRow& row, const JsonValue& event, int64_t nowMs) {
  if (event.StringMember("kind") != "alarm") return false;
  row.lastAlarmEventMs = nowMs;
  return true;
}

}  // namespace

bool TakeMessage(FleetTable& table, std::string_view topic, std::string_view payload,
                 int64_t nowMs) {
  const auto parts = SplitTopic(table.root, topic);
  if (!parts || (parts->leaf != "report" && parts->leaf != "status" && parts->leaf != "event"))
    return false;
  const auto json = ParseJson(payload);
  if (!json || json->kind != JsonValue::Kind::Object) return false;
  ChargerRow& row = RowFor(table, parts->name, nowMs);
  if (parts->leaf == "report") return TakeReport(row, *json, nowMs);
  if (parts->leaf == "status") return TakeStatus(row, *json);
  return TakeEvent(row, *json, nowMs);
}

std::optional<int64_t> ReportAgeMs(const ChargerRow& row, int64_t nowMs) {
  if (!row.lastReportMs) return std::nullopt;
  return std::max<int64_t>(0, nowMs - *row.lastReportMs);
}

ChargerState StateOf(const ChargerRow& row, int64_t nowMs) {
  if (row.statusKnown && !row.online) return ChargerState::Offline;
  // Silence counts from the last report, or from the first message of a charger that has
  // not reported since.
  if (nowMs - row.lastReportMs.value_or(row.seenMs) >= kSilentAfterMs) return ChargerState::Silent;
  return row.statusKnown ? ChargerState::Online : ChargerState::Unknown;
}

bool HasAlarm(const ChargerRow& row, int64_t nowMs) {
  if (row.statusAlarm) return true;
  return row.lastAlarmEventMs && nowMs - *row.lastAlarmEventMs < kAlarmEventHoldMs;
}

std::vector<const ChargerRow*> SortedRows(const FleetTable& table, int64_t nowMs) {
  std::vector<const ChargerRow*> rows;
  rows.reserve(table.rows.size());
  for (const auto& [name, row] : table.rows) rows.push_back(&row);
  // The map is already by name; a stable partition keeps that order within both parts.
  std::stable_partition(rows.begin(), rows.end(),
                        [&](const ChargerRow* r) { return HasAlarm(*r, nowMs); });
  return rows;
}

std::optional<int64_t> NextTimedChange(const FleetTable& table, int64_t nowMs) {
  std::optional<int64_t> next;
  const auto consider = [&](int64_t at) {
    if (at > nowMs && (!next || at < *next)) next = at;
  };
  for (const auto& [name, row] : table.rows) {
    consider(row.lastReportMs.value_or(row.seenMs) + kSilentAfterMs);
    if (row.lastAlarmEventMs) consider(*row.lastAlarmEventMs + kAlarmEventHoldMs);
  }
  return next;
}

std::vector<std::string> TopicFilters(const std::string& root) {
  return {root + "/+/report", root + "/+/status", root + "/+/event"};
}

}  // namespace fleet
