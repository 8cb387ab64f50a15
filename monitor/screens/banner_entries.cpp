/*
 * Keeps the one list of banner entries and derives the picture each is drawn with. AddBannerEntry
 * appends at the end and RemoveBannerEntry closes the gap, so the entries after a removed one get
 * new numbers. An entry refers to its tag by slot number.
 */
#include "monitor/screens/banner_entries.h"

#include <stdexcept>

#include "monitor/core/tag_table.h"

namespace mon {

namespace {
BannerEntries gEntries;

constexpr std::string_view kWidePicturePrefix = "#####.####";
constexpr std::string_view kWideBannerPicture = "  #####.###";
constexpr size_t kDecimalPointLimit = 8;  // 1-based position the point is moved up to
constexpr size_t kPointPictureWidth = 11;
constexpr size_t kPlainPictureWidth = 7;
}  // namespace

BannerEntries& TheBannerEntries() { return gEntries; }
void ResetBannerEntries() { gEntries = BannerEntries{}; }

// The bound is the capacity, not count, so a number above count gives an unused entry and no
// exception.
BannerEntry& BannerEntryAt(int n) {
  if (n < 1 || n > kMaxBannerEntries) throw std::out_of_range("banner entry");
  return gEntries.entries[static_cast<size_t>(n - 1)];
}

// Blanks go in front until the point is at position 8 or the picture has 11 characters: "###.#"
// gets four. Without a point the picture is filled to seven, so "####" gets three.
std::string BannerPicture(std::string_view tagPicture) {
  std::string picture(tagPicture.substr(0, kMaxPicture));
  if (picture.starts_with(kWidePicturePrefix)) return std::string(kWideBannerPicture);
  size_t point = picture.find('.');
  if (point != std::string::npos) {
    while (point + 1 < kDecimalPointLimit && picture.size() < kPointPictureWidth) {
      picture.insert(picture.begin(), ' ');
      ++point;
    }
  } else {
    while (picture.size() < kPlainPictureWidth) picture.insert(picture.begin(), ' ');
  }
  return picture.substr(0, kMaxBannerPicture);
}

void NewBannerEntry(int n, int slot) {
  BannerEntry& entry = BannerEntryAt(n);
  entry = BannerEntry{};
  entry.slot = static_cast<int16_t>(slot);
  entry.bannerPicture = BannerPicture(ActiveSlot(slot).picture);
}

char EntryLabel(int n) {
  if (n < 0 || n >= static_cast<int>(kDigitTable.size())) return '?';
  return kDigitTable[static_cast<size_t>(n)];
}

int AddBannerEntry(int slot) {
  if (gEntries.count >= kMaxBannerEntries) return 0;
  ++gEntries.count;
  NewBannerEntry(gEntries.count, slot);
  return gEntries.count;
}

int RemoveBannerEntry(int slot) {
  for (int j = 1; j <= gEntries.count; ++j) {
    if (BannerEntryAt(j).slot != slot) continue;
    for (int i = j; i < gEntries.count; ++i) BannerEntryAt(i) = BannerEntryAt(i + 1);
    // The shift leaves a second copy of the last entry; it is cleared while count still names it.
    BannerEntryAt(gEntries.count) = BannerEntry{};
    --gEntries.count;
    return j;
  }
  return 0;
}

bool HasBannerEntry(int slot) {
  for (int j = 1; j <= gEntries.count; ++j)
    if (BannerEntryAt(j).slot == slot) return true;
  return false;
}

}  // namespace mon
