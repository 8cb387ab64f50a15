// protdecode: a protocol file or a capture of the charger line to the data log's CSV or to
// JSON lines, through the monitor's own receiver and tag tables.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "monitor/core/core_session.h"
#include "monitor/core/tag_table.h"
#include "tools/common/host_file.h"
#include "tools/common/tool_options.h"
#include "tools/protdecode/capture_input.h"
#include "tools/protdecode/offline_receiver.h"
#include "tools/protdecode/protdecode_options.h"
#include "tools/protdecode/protocol_text.h"
#include "tools/protdecode/report_output.h"

namespace {

constexpr int kExitDamaged = 1;
constexpr int kExitNoInput = tools::kExitUsage;

int Fail(const std::string& message) {
  std::fprintf(stderr, "protdecode: %s\n", message.c_str());
  return kExitNoInput;
}

std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string SummaryLine(const mon::TagTableState& tags, const protdecode::DecodeSummary& s) {
  long total = 0;
  std::string perProfile;
  // Counts of 12 and 3 give "15 reports decoded" followed by each profile's name and its count in
  // brackets. Reports left in another table are not part of this total; they get their own clause
  // below.
  for (const auto& [profile, count] : s.reportsPerProfile) {
    total += count;
    perProfile += (perProfile.empty() ? "" : ", ") + protdecode::ProfileName(tags, profile) + " " +
                  std::to_string(count);
  }
  std::string line = Count(static_cast<size_t>(total), "report", "reports") + " decoded";
  if (!perProfile.empty()) line += " (" + perProfile + ")";
  line += ", " + std::to_string(s.invalidReports) + " invalid, " +
          Count(s.skippedBytes, "byte", "bytes") + " skipped in resynchronisation";
  // This clause and the next appear only when there is something to tell, while invalid reports
  // and skipped bytes are given even when zero.
  if (s.trailingBytes > 0) line += ", " + std::to_string(s.trailingBytes) + " left at the end";
  if (s.otherTableReports > 0) {
    line += ", " + Count(static_cast<size_t>(s.otherTableReports), "report", "reports") +
            " left out as the monitor leaves them out (decoded before the profile key chose "
            "a table of another report size)";
  }
  return line;
}

void TellDamage(const protdecode::DecodeOptions& options, const protdecode::CaptureInput& input) {
  std::string line = options.input + " line " + std::to_string(input.DamageLine()) +
                     " is damaged (" + input.Damage() + "); decoded up to it";
  // The hint is for a form chosen from the content, where a binary capture may have been taken for
  // text. After --text the user has already decided.
  if (options.form == protdecode::InputForm::Detect) line += " (--binary reads a capture)";
  std::fprintf(stderr, "protdecode: %s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  protdecode::DecodeOptions options;
  const int code = tools::StartTool("protdecode", argc, argv, options, protdecode::ParseOptions,
                                    protdecode::HelpText);
  if (code >= 0) return code;
  std::string error;
  protdecode::CaptureInput input;
  if (!input.Open(options.input, options.form, error)) return Fail(error);
  // Open succeeds on an empty input, so it has to be refused here.
  if (input.Empty()) return Fail(options.input + " is empty");

  mon::CoreSession core;
  // Profiles come before marks, because tags can be marked only in tables that are already loaded.
  // Both must be done before DecodeCapture, which keeps the marks but resets the session's
  // settings and receiver.
  error = options.onlyProfileFiles ? protdecode::LoadOnlyProfiles(core.tags, options.profileFiles)
                                   : protdecode::LoadProfiles(core.tags, options.profileFiles);
  if (!error.empty()) return Fail(error);
  if (options.tagFile.empty()) {
    // Without a tag file every tag is marked, so the output holds the whole profile.
    protdecode::MarkAllTags(core.tags);
  } else if (error = protdecode::MarkTagsFromFile(core.tags, options.tagFile); !error.empty()) {
    return Fail(error);
  }
  tools::OutputFile out;
  // Opened after the input, profiles and tags were accepted, so that a mistake in one of them is
  // reported before the output file is touched.
  if (!out.Open(options.output, error)) return Fail(error);
  protdecode::ReportOutput output;
  output.json = options.json;
  // DecodeCapture pulls pieces through the first function and calls the second after each valid
  // report. The values stand in core.tags only until a later report replaces them, so the text
  // must be made inside that call. Rows are written as they are decoded, not gathered.
  const protdecode::DecodeSummary summary = protdecode::DecodeCapture(
      core, [&input](std::vector<uint8_t>& more) { return input.Next(more); },
      [&](const protdecode::DecodedReport& r) { out.Write(ReportText(core.tags, output, r)); });
  if (!out.Close(error)) return Fail(error);
  // Next returns false for the end, for damage and for a read error alike, so the cause is looked
  // up afterwards. Rows decoded before a read error have already been written, yet the run counts
  // as failed.
  if (!input.Error().empty()) return Fail(input.Error());
  const bool damaged = input.DamageLine() != 0;
  if (damaged) TellDamage(options, input);
  std::fprintf(stderr, "protdecode: %s\n", SummaryLine(core.tags, summary).c_str());
  return damaged ? kExitDamaged : 0;
}
