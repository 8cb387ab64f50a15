#include "tools/protdecode/report_output.h"

#include <cstring>
#include <utility>

#include "monitor/core/profile_file.h"
#include "monitor/core/report_json.h"
#include "monitor/core/tag_table.h"
#include "monitor/screens/data_log.h"
#include "monitor/screens/tag_file.h"
#include "platform/dos_path.h"

namespace protdecode {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kLogTimeColumn = "ZEIT";

template <typename Visit>
void ForEveryProfile(Visit visit) {
  const int16_t active = mon::ActiveProfile();
  for (int p = 1; p <= mon::ProfileCount(); ++p) {
    mon::ActiveProfile() = static_cast<int16_t>(p);
    visit(mon::ActiveLinkProfile());
  }
  mon::ActiveProfile() = active;
}

// The data log's header with the number column in place of the time.
std::string CsvHeader() {
  const std::string logHeader = mon::LogHeaderText();
  return kNumberColumn + logHeader.substr(std::strlen(kLogTimeColumn));
}

std::string JsonLine(const DecodedReport& report) {
  mon::JsonReport json;
  json.head = {{"report", mon::JsonNumber(static_cast<double>(report.number))},
               {"offset", mon::JsonNumber(static_cast<double>(report.offset))},
               {"profile", mon::JsonString(ProfileName(report.profile))}};
  mon::AddMarkedValues(json, mon::Profile(report.profile));
  return mon::ReportJsonLine(json);
}

}  // namespace

std::string ProfileName(int profile) {
  const std::string& name = mon::Profile(profile).name;
  return name.empty() ? "profile " + std::to_string(profile) : name;
}

std::string LoadProfiles(const std::vector<std::string>& hostPaths) {
  std::vector<std::string> dosPaths;
  for (const std::string& path : hostPaths) {
    dosPaths.push_back(host::HostToDosPath(path));
    if (dosPaths.back().empty()) return "the profile file " + path + " lies outside every DOS drive (DOSDRIVE_x)";
  }
  mon::ProfileFileError error;
  return mon::LoadProfileFiles(dosPaths, error) ? "" : error.Text(true);
}

std::string LoadOnlyProfiles(const std::vector<std::string>& hostPaths) {
  mon::TheTagState().profiles.clear();
  const std::string error = LoadProfiles(hostPaths);
  if (!error.empty()) mon::ResetTagTable();
  return error;
}

void MarkAllTags() {
  ForEveryProfile([](mon::LinkProfile& profile) {
    for (int i = 1; i <= profile.tagCount && i < mon::LastSlot(profile); ++i) {
      mon::TagRecord& slot = profile.table[static_cast<size_t>(i)];
      slot.marked = slot.name.empty() ? 0 : 1;
    }
  });
}

std::string MarkTagsFromFile(const std::string& hostPath) {
  // The monitor's reader opens DOS paths; with DOSDRIVE_ maps set a host file may lie
  // outside every drive.
  const std::string dosPath = host::HostToDosPath(hostPath);
  if (dosPath.empty()) return "the tag file " + hostPath + " lies outside every DOS drive (DOSDRIVE_x)";
  bool read = true;
  ForEveryProfile([&](mon::LinkProfile&) { read = read && mon::ReadTagFile(dosPath, false); });
  return read ? "" : "the tag file " + hostPath + " cannot be read";
}

std::string ReportText(ReportOutput& output, const DecodedReport& report) {
  if (output.json) return JsonLine(report) + "\n";
  std::string text;
  // As the data log: a header in the middle only where the columns change.
  std::string header = CsvHeader();
  if (header != output.header) {
    text = header + kLineEnd;
    output.header = std::move(header);
  }
  text += std::to_string(report.number) + mon::LogValuesText() + kLineEnd;
  return text;
}

}  // namespace protdecode
