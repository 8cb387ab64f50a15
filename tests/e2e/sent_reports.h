#pragma once
// What the simulator sent, for the end-to-end tests of the logs: the values of its reports as
// the data log writes them, and whether logged rows follow that stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "monitor/core/profiles.h"
#include "tools/vkrsim/stream.h"

namespace e2e {

// The number with as many decimals as the picture has after its ".", as the log writes it.
inline std::string PictureText(double value, const std::string& picture) {
  size_t dot = picture.find('.');
  int decimals = dot == std::string::npos ? 0 : static_cast<int>(picture.size() - dot - 1);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// For each of the first `count` reports of the seed's VKR (or MORV) stream, the values of the
// named tags as text, decoded from the report's own bytes (word i follows the marker at byte 4i).
inline std::vector<std::vector<std::string>> SentTexts(const std::vector<std::string>& names,
                                                       int count, int seed,
                                                       int profileNumber = mon::kVkrProfile) {
  const mon::LinkProfile profile = profileNumber == mon::kMorvProfile ? mon::MorvProfile()
                                                                      : mon::VkrProfile();
  std::vector<int> slots;
  for (const std::string& name : names) {
    int slot = 0;
    for (int s = 1; s <= profile.tagCount; ++s)
      if (profile.table[s].name == name) slot = s;
    EXPECT_GT(slot, 0) << name;
    slots.push_back(slot);
  }
  vkrsim::StreamOptions options;
  options.seed = static_cast<uint64_t>(seed);
  options.profile = profileNumber;
  vkrsim::Stream stream;
  vkrsim::StartStream(stream, options);
  std::vector<std::vector<std::string>> sent;
  for (int k = 0; k < count; ++k) {
    const std::vector<uint8_t> bytes = vkrsim::NextChunk(stream).report.bytes;
    std::vector<std::string> texts;
    for (int slot : slots) {
      const mon::TagRecord& tag = profile.table[slot];
      const size_t at = 4 * static_cast<size_t>(slot);
      uint32_t raw = 0;
      for (int b = 3; b >= 0; --b) raw = raw << 8 | bytes.at(at + b);
      if (tag.encoding == 4) raw &= 0xFFFF;
      texts.push_back(PictureText(raw / tag.divisor + tag.offset, tag.picture));
    }
    sent.push_back(texts);
  }
  return sent;
}

// Whether the rows are the values of reports in the order sent (each row one report, the
// reports ascending; reports may be left out). Explains the first row that fits none.
inline testing::AssertionResult RowsFollowStream(
    const std::vector<std::vector<std::string>>& rows,
    const std::vector<std::vector<std::string>>& sent) {
  size_t next = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    size_t k = next;
    while (k < sent.size() && sent[k] != rows[r]) ++k;
    if (k == sent.size()) {
      std::string row;
      for (const std::string& f : rows[r]) row += f + ";";
      return testing::AssertionFailure()
             << "row " << r + 1 << " (" << row << ") is no report sent after report " << next;
    }
    next = k;
  }
  return testing::AssertionSuccess();
}

}  // namespace e2e
