/*
 * Keeps the list of banner entries dense: entries 1 to count are in use, adding appends at the end
 * and removing closes the gap. Entry numbers are 1-based, and the functions here reach the array
 * through BannerEntryAt. A new entry takes its picture from the tag's own, padded so that big
 * digits line up.
 */
#include "monitor/screens/banner_entries.h"

#include <stdexcept>

#include "monitor/core/tag_table.h"

namespace mon {

namespace {
constexpr std::string_view kWidePicturePrefix = "#####.####";
constexpr std::string_view kWideBannerPicture = "  #####.###";
constexpr size_t kDecimalPointLimit = 8;  // 1-based position the point is moved up to
constexpr size_t kPointPictureWidth = 11;
constexpr size_t kPlainPictureWidth = 7;
}  // namespace

// The bound is the capacity, not count, so AddBannerEntry can reach a slot it has just claimed.
BannerEntry& BannerEntryAt(BannerEntries& banner, int n) {
  if (n < 1 || n > kMaxBannerEntries) throw std::out_of_range("banner entry");
  return banner.entries[static_cast<size_t>(n - 1)];
}

const BannerEntry& BannerEntryAt(const BannerEntries& banner, int n) {
  if (n < 1 || n > kMaxBannerEntries) throw std::out_of_range("banner entry");
  return banner.entries[static_cast<size_t>(n - 1)];
}

std::string BannerPicture(std::string_view tagPicture) {
  std::string picture(tagPicture.substr(0, kMaxPicture));
  if (picture.starts_with(kWidePicturePrefix)) return std::string(kWideBannerPicture);
  size_t point = picture.find('.');
  if (point != std::string::npos) {
    // Blanks go in front until the point is the 8th character or the picture is 11 long. "###.#"
    // has its point at 4, gets four blanks and ends 9 long.
    while (point + 1 < kDecimalPointLimit && picture.size() < kPointPictureWidth) {
      picture.insert(picture.begin(), ' ');
      ++point;
    }
  } else {
    while (picture.size() < kPlainPictureWidth) picture.insert(picture.begin(), ' ');
  }
  return picture.substr(0, kMaxBannerPicture);
}

void NewBannerEntry(BannerEntries& banner, const LinkProfile& profile, int n, int slot) {
  BannerEntry& entry = BannerEntryAt(banner, n);
  entry = BannerEntry{};
  entry.slot = static_cast<int16_t>(slot);
  entry.bannerPicture = BannerPicture(profile.table.at(static_cast<size_t>(slot)).picture);
}

char EntryLabel(int n) {
  if (n < 0 || n >= static_cast<int>(kDigitTable.size())) return '?';
  return kDigitTable[static_cast<size_t>(n)];
}

int AddBannerEntry(BannerEntries& banner, const LinkProfile& profile, int slot) {
  if (banner.count >= kMaxBannerEntries) return 0;
  ++banner.count;
  NewBannerEntry(banner, profile, banner.count, slot);
  return banner.count;
}

int RemoveBannerEntry(BannerEntries& banner, int slot) {
  for (int j = 1; j <= banner.count; ++j) {
    if (BannerEntryAt(banner, j).slot != slot) continue;
    // Moving up from j copies each entry before it is overwritten; the last one, now a duplicate,
    // is then blanked.
    for (int i = j; i < banner.count; ++i) BannerEntryAt(banner, i) = BannerEntryAt(banner, i + 1);
    BannerEntryAt(banner, banner.count) = BannerEntry{};
    --banner.count;
    return j;
  }
  return 0;
}

bool HasBannerEntry(const BannerEntries& banner, int slot) {
  for (int j = 1; j <= banner.count; ++j)
    if (BannerEntryAt(banner, j).slot == slot) return true;
  return false;
}

}  // namespace mon
