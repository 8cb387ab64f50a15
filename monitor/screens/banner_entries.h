#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The tags chosen for the banner page: up to 15 entries with their big-digit picture or
// bar scale. Built by the marking or a tag file, read by the banner page.
namespace mon {

struct LinkProfile;

constexpr int kMaxBannerEntries = 15;
constexpr int kMaxBannerPicture = 13;
// A picture longer than this leaves no room for the tag's name beside the big digits.
constexpr int kNarrowBannerPicture = 11;
constexpr int kScaleWidth = 62;
inline constexpr std::string_view kDigitTable = "0123456789ABCDEF";

struct BannerEntry {
  int16_t slot = 0;
  double lastDrawnValue = 0;
  std::string bannerPicture;
  bool barFlag = false;
  int16_t barLowEnd = 0;
  int16_t barHighEnd = 0;
  int16_t scaleLowLimit = 0;
  int16_t scaleHighLimit = 0;
  std::string scaleLine;
};

struct BannerEntries {
  int count = 0;
  std::array<BannerEntry, kMaxBannerEntries> entries{};  // entry n is entries[n - 1]
  bool widePicture = false;  // a banner picture longer than 11 characters
};

// Entry n, 1..15; std::out_of_range otherwise.
BannerEntry& BannerEntryAt(BannerEntries& banner, int n);
const BannerEntry& BannerEntryAt(const BannerEntries& banner, int n);

// The big-digit picture of a tag picture (up to 13 characters).
std::string BannerPicture(std::string_view tagPicture);
// Fills entry n for the slot of the profile's table: value 0, picture from the tag's, no bar.
void NewBannerEntry(BannerEntries& banner, const LinkProfile& profile, int n, int slot);
// The label of entry n in the marking: "1".."9", "A".."F".
char EntryLabel(int n);

// Appends an entry for the slot; its number, or 0 when the list is full.
int AddBannerEntry(BannerEntries& banner, const LinkProfile& profile, int slot);
// Removes the first entry of the slot, the later ones moving down; its number, or 0.
int RemoveBannerEntry(BannerEntries& banner, int slot);
// True when some entry shows the slot.
bool HasBannerEntry(const BannerEntries& banner, int slot);

}  // namespace mon
