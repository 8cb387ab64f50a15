/*
 * Keeps the link profiles with their slot tables and turns raw report words into tag values.
 * Profile numbers count from 1 and go through Profile, which checks them; lookups by name search
 * the active profile's table. A word passes from DecodeWord to StoreWord, which scales it into its
 * slot, where GetTagValue finds it. The device kind is stored, not worked out on reading, so
 * UpdateDeviceKind has to follow a change of the active profile or its report size.
 */
#include "monitor/core/tag_table.h"

#include <algorithm>
#include <cmath>

#include "monitor/core/device_kinds.h"
#include "monitor/core/profiles.h"

namespace mon {
namespace {

constexpr int kKmzReportWords = 25;

TagRecord EndMarker() {
  TagRecord r;
  r.name = "EOT";
  r.encoding = 1;
  r.divisor = 1;
  r.reference = kFrameMarkerReference;
  return r;
}

// Walks never leave the slots between the end markers, whatever a profile claims.
int SlotLimit(const LinkProfile& p, int count) {
  // With 69 slots the last is 68, so the limit is at most 67. An empty table or a negative count
  // gives 0, and a walk from 1 then does nothing.
  return std::min(std::max(count, 0), std::max(LastSlot(p) - 1, 0));
}

uint16_t Low16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }

// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would not fit
// after the shift by 24.
uint32_t Whole32(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

TagTableState::TagTableState() : profiles{VkrProfile(), MorvProfile()} {}

int RegisterProfile(TagTableState& tags, const LinkProfile& profile) {
  tags.profiles.push_back(profile);
  return ProfileCount(tags);
}

int ProfileCount(const TagTableState& tags) { return static_cast<int>(tags.profiles.size()); }

// Index 0 becomes a huge size_t after the subtraction, so at() throws for it just as for a number
// past the end.
LinkProfile& Profile(TagTableState& tags, int index) {
  return tags.profiles.at(static_cast<size_t>(index - 1));
}

const LinkProfile& Profile(const TagTableState& tags, int index) {
  return tags.profiles.at(static_cast<size_t>(index - 1));
}

LinkProfile& ActiveLinkProfile(TagTableState& tags) { return Profile(tags, tags.activeProfile); }

const LinkProfile& ActiveLinkProfile(const TagTableState& tags) {
  return Profile(tags, tags.activeProfile);
}

TagTable EmptyTagTable(int reportWords) {
  TagTable t(static_cast<size_t>(std::clamp(reportWords, 0, kMaxReportWords) + 2));
  t.front() = EndMarker();
  t.back() = EndMarker();
  return t;
}

int LastSlot(const LinkProfile& profile) { return static_cast<int>(profile.table.size()) - 1; }

TagRecord& Slot(TagTableState& tags, int profile, int index) {
  return Profile(tags, profile).table.at(static_cast<size_t>(index));
}

TagRecord& ActiveSlot(TagTableState& tags, int index) {
  return Slot(tags, tags.activeProfile, index);
}

// The end markers lie outside the walk, so 0 can mean "not found" without hiding a real hit.
int FindTagSlot(const TagTableState& tags, std::string_view name) {
  const LinkProfile& p = ActiveLinkProfile(tags);
  const int last = SlotLimit(p, p.tagCount);
  for (int i = 1; i <= last; ++i) {
    if (p.table[i].name == name) return i;
  }
  return 0;
}

// A tag whose value is 0 looks the same as a missing one; FindTagSlot tells them apart.
double GetTagValue(const TagTableState& tags, std::string_view name) {
  const int i = FindTagSlot(tags, name);
  return i == 0 ? 0.0 : ActiveLinkProfile(tags).table.at(static_cast<size_t>(i)).value;
}

void SetTagValue(TagTableState& tags, std::string_view name, double value) {
  const int i = FindTagSlot(tags, name);
  if (i != 0) ActiveSlot(tags, i).value = value;
}

bool DecodeWord(const uint8_t* bytes, int wordSize, int encoding, double& decoded, bool& invalid) {
  const bool wide = wordSize != 2;
  // A 2-byte word stops at the first test, so bytes 2 and 3, which may belong to the next word,
  // are not read.
  const bool upperUsed = wide && (bytes[2] != 0 || bytes[3] != 0);
  const uint16_t low = Low16(bytes);
  switch (encoding) {
    case 0:
      // The bytes FF FF as a 2-byte word give -1 here and 65535 under encoding 1.
      decoded = wide ? static_cast<int32_t>(Whole32(bytes)) : static_cast<int16_t>(low);
      return true;
    case 1: decoded = wide ? Whole32(bytes) : low; return true;
    case 2:
    case 3:
      decoded = static_cast<int16_t>(low);
      // In a 4-byte word even a sign-extended negative breaks the rule: FE FF FF FF decodes to -2
      // but is marked invalid.
      if (upperUsed || (encoding == 3 && decoded < 0)) invalid = true;
      return true;
    case 4:
      decoded = low;
      if (upperUsed) invalid = true;
      return true;
    default: return false;
  }
}

void StoreWord(TagRecord& slot, const uint8_t* bytes, int wordSize, bool& invalid) {
  double decoded = 0;
  if (DecodeWord(bytes, wordSize, slot.encoding, decoded, invalid)) {
    // A raw 250 with divisor 10 and offset 5 is stored as 30.
    slot.value = decoded / slot.divisor + slot.offset;
  }
}

DeviceKind DeviceKindOf(int reportWords) {
  // The listed kinds go first, since their sizes also lie in the generic range. Rows with size 0
  // are skipped, so an empty report never matches one.
  for (const DeviceKindRow& row : DeviceKindRows())
    if (row.reportWords != 0 && row.reportWords == reportWords) return row.kind;
  return reportWords >= 1 && reportWords <= kMaxReportWords ? DeviceKind::Generic
                                                            : DeviceKind::None;
}

void UpdateDeviceKind(TagTableState& tags) {
  tags.deviceKind = DeviceKindOf(ActiveLinkProfile(tags).reportWords);
}

void AdjustKmzDivisor(LinkProfile& p, int kmConstant) {
  if (p.reportWords != kKmzReportWords) return;
  // The walk covers the report's words, not tagCount, so KMZ is found even where a search by name
  // would stop earlier.
  const int last = SlotLimit(p, p.reportWords);
  for (int i = 1; i <= last; ++i) {
    if (p.table[i].name == "KMZ") {
      // A constant of 6000 gives 4500; 6001 gives 4500.75, rounded to 4501.
      p.table[i].divisor = std::round(kmConstant * 0.75);
      return;
    }
  }
}

void AdjustKmzDivisor(TagTableState& tags, int kmConstant) {
  for (LinkProfile& p : tags.profiles) AdjustKmzDivisor(p, kmConstant);
}

}  // namespace mon
