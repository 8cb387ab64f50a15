#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/screens/banner_entries.h"

// Tag files: one tag per line, NAME or NAME:PARAMETER, marking tags for the data log and
// choosing banner entries (big-digit picture or BAR with limits). "LASTTAG.TAG" keeps the
// last choice as names.
namespace mon {

struct ScreenSession;
struct TagTableState;

inline constexpr std::string_view kLastTagFile = "LASTTAG.TAG";
constexpr size_t kMaxTagParameter = 13;

struct TagLine {
  std::string name;       // upper-cased, trailing blanks removed
  std::string parameter;  // at most 13 characters after the first ":"
};
TagLine SplitTagLine(std::string_view line);

// The next whole number of a BAR parameter from `pos` on: leading characters other than
// "+", "-" and digits are skipped, then the run of them must be a 16-bit integer. `pos`
// ends behind the run. False when the run is empty or no such integer.
bool NextBarLimit(std::string_view text, size_t& pos, int16_t& value);

// Tags that may be shown as a bar, with the limits their entry gets when none are given.
bool BarTagDefaults(std::string_view tagName, int16_t& defaultHigh);

// The 62-character scale for the limits: "-" with "|" ticks and digit labels. Ticks and
// labels that fall outside the scale or outside the digit table are left out. Needs
// high != low.
std::string ScaleLine(int low, int high);

// Applies a parameter beginning with "BAR" to the entry of a tag. A range of 0 (BAR 50 50)
// cannot be scaled: the entry then keeps its big digits.
void ApplyBarSetting(const LinkProfile& profile, BannerEntry& entry, std::string_view tagName,
                     std::string_view parameter);

// Marks the tags the file names in the active table and, with bannerOn, rebuilds the
// banner entries. False (nothing marked) when the file cannot be opened.
bool ReadTagFile(BannerEntries& banner, LinkProfile& profile, std::string_view dosPath,
                 bool bannerOn);

// Writes "LASTTAG.TAG" in the current directory: the banner entries' names, then the other
// marked tags. False when the file cannot be created.
bool WriteLastTagFile(ScreenSession& session);

}  // namespace mon
