/*
 * Turns decoded reports into CSV rows or JSON lines and prepares the tag table their values come
 * from. Profiles have to be loaded before tags are marked, since marking walks the profiles
 * present at that moment. ReportText then runs once per report and remembers the last CSV header
 * in ReportOutput, so the same ReportOutput has to serve the whole output.
 */
#include "tools/protdecode/report_output.h"

#include <cstring>
#include <utility>

#include "monitor/core/profile_file.h"
#include "monitor/core/report_json.h"
#include "monitor/core/tag_table.h"
#include "monitor/screens/banner_entries.h"
#include "monitor/screens/data_log.h"
#include "monitor/screens/tag_file.h"
#include "platform/dos_path.h"

namespace protdecode {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kLogTimeColumn = "ZEIT";

template <typename Visit>
void ForEveryProfile(mon::TagTableState& tags, Visit visit) {
  for (mon::LinkProfile& profile : tags.profiles) visit(profile);
}

// The data log's header with the number column in place of the time.
std::string CsvHeader(const mon::TagTableState& tags) {
  const std::string logHeader = mon::LogHeaderText(tags);
  // Drops as many characters as "ZEIT" has, so "ZEIT;U_BATT" becomes "NR;U_BATT"; this relies on
  // the log header beginning with that column.
  return kNumberColumn + logHeader.substr(std::strlen(kLogTimeColumn));
}

std::string JsonLine(const mon::TagTableState& tags, const DecodedReport& report) {
  mon::JsonReport json;
  json.head = {{"report", mon::JsonNumber(static_cast<double>(report.number))},
               {"offset", mon::JsonNumber(static_cast<double>(report.offset))},
               {"profile", mon::JsonString(ProfileName(tags, report.profile))}};
  mon::AddMarkedValues(json, mon::Profile(tags, report.profile));
  return mon::ReportJsonLine(json);
}

}  // namespace

std::string ProfileName(const mon::TagTableState& tags, int profile) {
  const std::string& name = mon::Profile(tags, profile).name;
  return name.empty() ? "profile " + std::to_string(profile) : name;
}

// Every path is converted before the first file is loaded, so a path outside the drives returns
// with tags unchanged.
std::string LoadProfiles(mon::TagTableState& tags, const std::vector<std::string>& hostPaths) {
  std::vector<std::string> dosPaths;
  for (const std::string& path : hostPaths) {
    dosPaths.push_back(host::HostToDosPath(path));
    if (dosPaths.back().empty())
      return "the profile file " + path + " lies outside every DOS drive (DOSDRIVE_x)";
  }
  mon::ProfileFileError error;
  return mon::LoadProfileFiles(tags, dosPaths, error) ? "" : error.Text(true);
}

std::string LoadOnlyProfiles(mon::TagTableState& tags, const std::vector<std::string>& hostPaths) {
  tags.profiles.clear();
  const std::string error = LoadProfiles(tags, hostPaths);
  // The built-in profiles were cleared above, so a failure puts back a default table; anything
  // else set in tags before the call is reset with it.
  if (!error.empty()) tags = mon::TagTableState{};
  return error;
}

void MarkAllTags(mon::TagTableState& tags) {
  ForEveryProfile(tags, [](mon::LinkProfile& profile) {
    // Slots count from 1, and the slot at LastSlot is left out even when tagCount reaches it.
    // Nameless slots have their mark cleared.
    for (int i = 1; i <= profile.tagCount && i < mon::LastSlot(profile); ++i) {
      mon::TagRecord& slot = profile.table[static_cast<size_t>(i)];
      slot.marked = slot.name.empty() ? 0 : 1;
    }
  });
}

std::string MarkTagsFromFile(mon::TagTableState& tags, const std::string& hostPath) {
  // The monitor's reader opens DOS paths; with DOSDRIVE_ maps set a host file may lie
  // outside every drive.
  const std::string dosPath = host::HostToDosPath(hostPath);
  if (dosPath.empty())
    return "the tag file " + hostPath + " lies outside every DOS drive (DOSDRIVE_x)";
  bool read = true;
  mon::BannerEntries noBanner;
  ForEveryProfile(tags, [&](mon::LinkProfile& profile) {
    // After the first failure && skips the remaining profiles, but marks already set in earlier
    // ones stay.
    read = read && mon::ReadTagFile(noBanner, profile, dosPath, false);
  });
  return read ? "" : "the tag file " + hostPath + " cannot be read";
}

std::string ReportText(const mon::TagTableState& tags, ReportOutput& output,
                       const DecodedReport& report) {
  if (output.json) return JsonLine(tags, report) + "\n";
  std::string text;
  // As the data log: a header in the middle only where the columns change.
  std::string header = CsvHeader(tags);
  // output.header starts empty while a CSV header begins with "NR", so the first report gets one
  // without a special case.
  if (header != output.header) {
    text = header + kLineEnd;
    output.header = std::move(header);
  }
  text += std::to_string(report.number) + mon::LogValuesText(tags) + kLineEnd;
  return text;
}

}  // namespace protdecode
