/*
 * Reads a tag file line by line, marks the matching slots of a link profile and, if asked, turns
 * them into banner entries; the reverse path writes the present choice back as names. On reading,
 * a line goes through SplitTagLine, then a name search over the table, then ApplyParameter, which
 * sets a digit picture or passes BAR limits to ApplyBarSetting. That function settles the limits
 * and bar ends and has ScaleLine draw the scale. Slots run from 1 to tagCount and stay below
 * LastSlot.
 */
#include "monitor/screens/tag_file.h"

#include "monitor/screens/screen_session.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "monitor/core/tag_table.h"
#include "platform/dos_file.h"
#include "toolkit/string_helpers.h"

namespace mon {

namespace {

struct BarTag {
  std::string_view name;
  int16_t defaultHigh;
};
constexpr int16_t kTemperatureHigh = 120;
constexpr int16_t kSpeedHigh = 120;
constexpr int16_t kCurrentHigh = 240;
// clang-format off
constexpr std::array<BarTag, 12> kBarTags = {{
    {"T_END", kTemperatureHigh},  {"T1BAT", kTemperatureHigh},
    {"T2BAT", kTemperatureHigh},  {"T_BATT", kTemperatureHigh},
    {"T_MOTOR", kTemperatureHigh}, {"T_BNW", kTemperatureHigh},
    {"T_K\x9AHL", kTemperatureHigh}, {"FAHRPEDAL", kCurrentHigh},
    {"I_MOTOR_SOLL", kCurrentHigh}, {"I_MOTOR_IST", kCurrentHigh},
    {"DAMPFRAD", kCurrentHigh},   {"I_BATT", kCurrentHigh},
}};
// clang-format on
constexpr std::string_view kTemperaturePrefix = "TBM";
constexpr std::string_view kSpeedTag = "KMH";
constexpr std::string_view kBarWord = "BAR";

constexpr int kScaleSteps = 60;  // the bar's cells over the range, one more for its end
constexpr int kBarCells = 61;

bool IsLimitChar(char c) { return c == '+' || c == '-' || (c >= '0' && c <= '9'); }

int Sign(int v) { return (v > 0) - (v < 0); }

// The entry keeps 16-bit limits; the magnitude of -32768 and far bar ends do not fit.
int16_t To16(int v) { return static_cast<int16_t>(std::clamp(v, INT16_MIN, INT16_MAX)); }

int TickStep(int range) {
  if (range <= 75) return 5;
  if (range <= 300) return 20;
  return 50;
}

// Scale position (1-based) of a value; may lie outside 1..62.
int ScalePosition(int value, int low, int range) { return (value - low) * kScaleSteps / range + 1; }

bool OnScale(int position) { return position >= 1 && position <= kScaleWidth; }

// A label is placed whole or not at all: two characters fit at position 61, filling 61 and 62, and
// are dropped at 62.
void PutLabel(std::string& scale, int position, std::string_view text) {
  if (!OnScale(position) || !OnScale(position + static_cast<int>(text.size()) - 1)) return;
  scale.replace(static_cast<size_t>(position - 1), text.size(), text);
}

// "0".."F" for 0..15; "1" and the second digit for 10..25; "" outside the table.
std::string Label(int k) {
  const int digits = static_cast<int>(kDigitTable.size());
  if (k >= 0 && k < 10) return std::string(1, kDigitTable[static_cast<size_t>(k)]);
  if (k >= 10 && k - 10 < digits) return std::string{'1', kDigitTable[static_cast<size_t>(k - 10)]};
  return {};
}

std::string HundredsLabel(int k) {
  if (k < 0 || k >= static_cast<int>(kDigitTable.size())) return {};
  return std::string(1, kDigitTable[static_cast<size_t>(k)]);
}

void ApplyParameter(BannerEntries& banner, const LinkProfile& profile, BannerEntry& entry,
                    std::string_view tagName, const std::string& parameter) {
  if (parameter.empty()) return;
  if (tk::UpperStr(parameter).starts_with(kBarWord)) {
    ApplyBarSetting(profile, entry, tagName, parameter);
    return;
  }
  entry.bannerPicture = parameter;
  // One long picture is enough to set the flag for the whole banner; a shorter one that follows
  // does not clear it.
  if (parameter.size() > static_cast<size_t>(kNarrowBannerPicture)) banner.widePicture = true;
}

}  // namespace

TagLine SplitTagLine(std::string_view line) {
  TagLine result;
  const size_t colon = line.find(':');
  std::string_view name = line.substr(0, colon);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  result.name = tk::UpperStr(name);
  if (colon != std::string_view::npos)
    result.parameter = std::string(line.substr(colon + 1, kMaxTagParameter));
  return result;
}

bool NextBarLimit(std::string_view text, size_t& pos, int16_t& value) {
  while (pos < text.size() && !IsLimitChar(text[pos])) ++pos;
  const size_t start = pos;
  while (pos < text.size() && IsLimitChar(text[pos])) ++pos;
  std::string_view run = text.substr(start, pos - start);
  if (!run.empty() && (run.front() == '+' || run.front() == '-')) run.remove_prefix(1);
  // The length limit keeps strtol clear of overflow before the 16-bit check. A sign inside the run
  // fails here, so "-20+80" is no number while "-20 +80" gives two. On failure value is left
  // untouched, but pos has already moved past the run.
  if (run.empty() || run.size() > 6 ||
      !std::all_of(run.begin(), run.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  long v = std::strtol(std::string(text.substr(start, pos - start)).c_str(), nullptr, 10);
  if (v < INT16_MIN || v > INT16_MAX) return false;
  value = static_cast<int16_t>(v);
  return true;
}

bool BarTagDefaults(std::string_view tagName, int16_t& defaultHigh) {
  for (const BarTag& tag : kBarTags) {
    if (tag.name == tagName) {
      defaultHigh = tag.defaultHigh;
      return true;
    }
  }
  if (tagName.starts_with(kTemperaturePrefix)) {
    defaultHigh = kTemperatureHigh;
    return true;
  }
  if (tagName == kSpeedTag) {
    defaultHigh = kSpeedHigh;
    return true;
  }
  return false;
}

std::string ScaleLine(int low, int high) {
  std::string scale(kScaleWidth, '-');
  const int range = high - low;
  if (range == 0) return scale;
  const int step = TickStep(range);
  // Division truncates toward zero, so the first multiple can lie below low: for 33..100 the step
  // is 5 and k starts at 6, value 30, whose position is -1. OnScale then drops it.
  for (int k = low / step; k <= high / step; ++k) {
    const int p = ScalePosition(k * step, low, range);
    if (OnScale(p)) scale[static_cast<size_t>(p - 1)] = '|';
  }
  if (range <= 120) {
    // Labels come after the ticks and replace those at the same place. On 0..120 the label "12"
    // starts at position 61 and needs the 62nd character.
    for (int k = low / 10; k <= high / 10; ++k)
      PutLabel(scale, ScalePosition(10 * k, low, range), Label(k));
  } else {
    for (int k = low / 100; k <= high / 100; ++k)
      PutLabel(scale, ScalePosition(100 * k, low, range), HundredsLabel(k));
  }
  return scale;
}

void ApplyBarSetting(const LinkProfile& profile, BannerEntry& entry, std::string_view tagName,
                     std::string_view parameter) {
  int16_t low = 0;
  int16_t high = 0;
  size_t pos = 0;
  if (NextBarLimit(parameter, pos, low)) {
    if (!NextBarLimit(parameter, pos, high)) high = 0;
  } else {
    low = 0;
  }
  int16_t defaultHigh = 0;
  const bool bar = BarTagDefaults(tagName, defaultHigh);
  // BAR alone on KMH gives 0..120. Limits written as 0 0 count as none given as well.
  if (bar && low == 0 && high == 0) high = defaultHigh;
  int lo = low;
  int hi = high;
  if (Sign(lo) == -Sign(hi)) {  // opposite signs, or both 0
    // A range across zero becomes one from 0 to the larger magnitude, so -200..100 turns into
    // 0..200. Working in int matters here: the magnitude of -32768 is 32768, which To16 then cuts
    // to 32767.
    hi = std::max(std::abs(lo), std::abs(hi));
    lo = 0;
  }
  hi = To16(hi);
  entry.scaleLowLimit = To16(lo);
  entry.scaleHighLimit = To16(hi);
  const int range = hi - lo;
  entry.barFlag = bar && range != 0;
  if (entry.barFlag) {
    entry.barHighEnd = To16(hi);
    // 61 cells cover one step more than the 60 of the range, so the low end lies one step under
    // the limit: for 0..240 it is 240 - 244 = -4.
    entry.barLowEnd = To16(hi - range * kBarCells / kScaleSteps);
    entry.scaleLine = ScaleLine(lo, hi);
  }
  entry.bannerPicture = BannerPicture(profile.table.at(static_cast<size_t>(entry.slot)).picture);
}

bool ReadTagFile(BannerEntries& banner, LinkProfile& profile, std::string_view dosPath,
                 bool bannerOn) {
  // Reset before the open, so the banner is empty even when the file cannot be opened or bannerOn
  // is false. Marks set earlier are not cleared here.
  banner.count = 0;
  banner.widePicture = false;
  host::DosFile file;
  if (file.OpenRead(dosPath) != 0) return false;
  std::string line;
  while (file.ReadLine(line)) {
    const TagLine tag = SplitTagLine(line);
    if (tag.name.empty()) continue;  // a blank line names no tag
    for (int s = 1; s <= profile.tagCount && s < LastSlot(profile); ++s) {
      TagRecord& slot = profile.table[static_cast<size_t>(s)];
      // The search goes on after a hit, so slots within the range that share a name are all
      // marked.
      if (slot.name != tag.name) continue;
      slot.marked = 1;
      if (!bannerOn) continue;
      const int n = AddBannerEntry(banner, profile, s);
      if (n > 0)
        ApplyParameter(banner, profile, BannerEntryAt(banner, n), slot.name, tag.parameter);
    }
  }
  file.Close();
  return true;
}

bool WriteLastTagFile(ScreenSession& session) {
  host::DosFile file;
  if (file.Create(kLastTagFile) != 0) return false;
  const BannerEntries& banner = session.banner;
  for (int n = 1; n <= banner.count; ++n) {
    file.Write(ActiveSlot(session.tags, banner.entries[static_cast<size_t>(n - 1)].slot).name);
    file.Write("\r\n");
  }
  const LinkProfile& profile = ActiveLinkProfile(session.tags);
  for (int s = 1; s <= profile.tagCount && s < LastSlot(profile); ++s) {
    const TagRecord& slot = profile.table[static_cast<size_t>(s)];
    // Slots with a banner entry were written above, in banner order; skipping them here avoids a
    // second line for the same slot.
    if (!slot.marked || HasBannerEntry(session.banner, s)) continue;
    file.Write(slot.name);
    file.Write("\r\n");
  }
  file.Close();
  return true;
}

}  // namespace mon
