#pragma once
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "monitor/core/profiles.h"
#include "monitor/core/tag_table.h"
#include "toolkit/string_helpers.h"
#include "tools/vkrsim/stream.h"

// What vkrsim sends, rebuilt from its own stream with the same options, and the decoder's
// JSON lines read back.
namespace tools_test {

struct SentReport {
  std::vector<uint8_t> bytes;  // as on the line: the marker, the words, the closing marker
  size_t offset = 0;           // of its opening marker in the capture
  vkrsim::Damage damage = vkrsim::Damage::None;
  vkrsim::Report report;  // as built, before any damage
};

inline mon::LinkProfile ProfileNamed(const std::string& name) {
  return name == "morv" ? mon::MorvProfile() : mon::VkrProfile();
}

// The reports of `vkrsim --profile P --seed S --noise N --reports COUNT`.
inline std::vector<SentReport> SentReports(const std::string& profile, uint64_t seed, double noise,
                                           int count) {
  vkrsim::StreamOptions options;
  options.profile = profile == "morv" ? mon::kMorvProfile : mon::kVkrProfile;
  options.seed = seed;
  options.noise = noise;
  vkrsim::Stream stream;
  vkrsim::StartStream(stream, options);
  std::vector<SentReport> sent;
  size_t end = 0;  // bytes of the capture so far
  std::vector<uint8_t> opening;
  for (int i = 0; i < count; ++i) {
    const vkrsim::Chunk chunk = vkrsim::NextChunk(stream);
    SentReport r;
    r.offset = i == 0 ? 0 : end - 4;
    r.damage = chunk.damage;
    r.report = chunk.report;
    r.bytes = opening;  // the first chunk carries its opening marker itself
    r.bytes.insert(r.bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
    opening.assign(chunk.bytes.end() - 4, chunk.bytes.end());
    end += chunk.bytes.size();
    sent.push_back(std::move(r));
  }
  return sent;
}

// The values a receiver gets from the report's bytes (marker and words), slot by slot.
inline std::vector<double> DecodedValues(const mon::LinkProfile& profile,
                                         const std::vector<uint8_t>& bytes) {
  std::vector<double> values;
  for (int slot = 1; slot <= profile.reportWords; ++slot) {
    const mon::TagRecord& rec = profile.table[static_cast<size_t>(slot)];
    double decoded = 0;
    bool invalid = false;
    mon::DecodeWord(&bytes[static_cast<size_t>(slot) * 4], 4, rec.encoding, decoded, invalid);
    values.push_back(decoded / rec.divisor + rec.offset);
  }
  return values;
}

// The same values as the JSON shows them: with the decimals of each tag's picture, as the
// page writes them; a value too wide for its picture (the page shows the picture) in full.
inline std::vector<double> ShownValues(const mon::LinkProfile& profile,
                                       const std::vector<uint8_t>& bytes) {
  std::vector<double> values = DecodedValues(profile, bytes);
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string wide = "##########" + profile.table[i + 1].picture;  // 19 count
    values[i] = std::strtod(tk::FormatPicture(values[i], wide).c_str(), nullptr);
  }
  return values;
}

struct JsonReportLine {
  long report = 0;
  long offset = 0;
  std::string profile;
  std::vector<std::pair<std::string, double>> values;
};

// One line of the decoder's --json output; false when it is not of that form.
inline bool ReadJsonReport(const std::string& line, JsonReportLine& out) {
  const std::string head = "{\"report\": ";
  if (line.rfind(head, 0) != 0) return false;
  char* end = nullptr;
  out.report = std::strtol(line.c_str() + head.size(), &end, 10);
  if (std::string(end).rfind(", \"offset\": ", 0) != 0) return false;
  out.offset = std::strtol(end + 12, &end, 10);
  std::string rest(end);
  if (rest.rfind(", \"profile\": \"", 0) != 0) return false;
  const size_t quote = rest.find('"', 14);
  out.profile = rest.substr(14, quote - 14);
  rest = rest.substr(quote + 1);
  if (rest.rfind(", \"values\": {", 0) != 0) return false;
  size_t pos = 13;
  out.values.clear();
  while (pos < rest.size() && rest[pos] == '"') {
    const size_t close = rest.find('"', pos + 1);
    const std::string name = rest.substr(pos + 1, close - pos - 1);
    const char* number = rest.c_str() + close + 3;  // after '": '
    const double value = std::strtod(number, &end);
    out.values.emplace_back(name, value);
    pos = static_cast<size_t>(end - rest.c_str());
    if (rest.compare(pos, 2, ", ") == 0) pos += 2;
  }
  return rest.compare(pos, 2, "}}") == 0 && pos + 2 == rest.size();
}

inline std::vector<JsonReportLine> ReadJsonReports(const std::string& text) {
  std::vector<JsonReportLine> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    JsonReportLine r;
    if (!ReadJsonReport(line, r)) {
      ADD_FAILURE() << "not a report line: " << line;
      continue;
    }
    lines.push_back(std::move(r));
  }
  return lines;
}

}  // namespace tools_test
