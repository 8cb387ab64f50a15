#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// The connected device as a table of named values (tags), one table per link profile.
// Word i of a report is decoded into slot i of the active profile's table.
namespace mon {

// A table holds reportWords + 2 slots: the words between two end markers. The shipped
// charger tables have 69 (slots 0..68); the largest device kind's reports have 76 words.
constexpr int kTagSlots = 69;
constexpr int kLastSlot = kTagSlots - 1;
constexpr int kMaxReportWords = 76;
// The charger's report size: it belongs to the built-in profiles 1 and 2.
constexpr int kChargerReportWords = 67;
constexpr int kMaxTagSlots = kMaxReportWords + 2;
constexpr int kMaxTagName = 15;
constexpr int kMaxPicture = 17;
// Reference of the end-marker slots; rounded to 32 bits it is the frame marker's pattern.
constexpr double kFrameMarkerReference = -2147450880.0;
constexpr uint32_t kFrameMarker = 0x80008000u;
constexpr int kPenerSlot = 21;  // holds the VKR/MORV profile key in its reference

struct TagRecord {
  uint8_t row = 0;  // screen row on the device page, 0 when not shown
  uint8_t column = 0;
  uint8_t encoding = 0;  // 0..4, see DecodeWord; 5..255 leave the value alone
  double offset = 0;
  double divisor = 1;
  uint8_t order = 0;    // marking order on the page, 0 = not markable
  uint8_t marked = 0;   // 1 = chosen for the data log
  std::string picture;  // FormatPicture picture, up to 17 characters
  std::string name;     // compared exactly, up to 15 characters
  double value = 0;
  double reference = 0;  // end markers: frame marker; PENER: profile key
};

// Slot 0, the words of a report, and an end marker last.
using TagTable = std::vector<TagRecord>;

// Fixed text of a device page, drawn as its frame (CP437).
struct PageLine {
  uint8_t row = 0;
  uint8_t column = 0;
  std::string text;
  bool operator==(const PageLine&) const = default;
};

struct LinkProfile {
  std::string name;  // for titles and machine-readable output

  uint16_t baud = 9600;
  char parity = 'e';
  int16_t stopBits = 1;
  int16_t wordSize = 4;          // bytes per report word, 4 or 2
  int16_t alternateProfile = 0;  // profile index (1-based)
  int16_t reportWords = 0;       // data words per report
  int16_t tagCount = 0;          // slots searched by name, shown and logged
  TagTable table;
  std::vector<PageLine> pageLines;  // the page of a profile from a file; none when built in
};

// Numeric values are the device codes (2 is unused). Generic: a device of any other report
// size up to kMaxReportWords, shown and logged by its profile alone.
enum class DeviceKind : int16_t {
  None = 0,
  Vkr = 1,
  KdxLaden = 3,
  KdxFahren = 4,
  KdxFahralt = 5,
  Ztr = 6,
  Generic = 7,
};

// The profiles and the indices the monitor keeps while it runs.
struct TagTableState {
  TagTableState();  // the shipped profiles with fresh values, profile 1 active
  // Profile n is profiles[n - 1]; a deque so that registering keeps references valid.
  std::deque<LinkProfile> profiles;
  int16_t activeProfile = 1;  // table every lookup uses
  int16_t lockedProfile = 0;  // profile whose page was drawn last, 0 = none
  DeviceKind deviceKind = DeviceKind::None;
};

// Profile registry. Profiles are numbered from 1; RegisterProfile returns the new number.
int RegisterProfile(TagTableState& tags, const LinkProfile& profile);
int ProfileCount(const TagTableState& tags);
// index 1..ProfileCount(); std::out_of_range otherwise
LinkProfile& Profile(TagTableState& tags, int index);
const LinkProfile& Profile(const TagTableState& tags, int index);
LinkProfile& ActiveLinkProfile(TagTableState& tags);
const LinkProfile& ActiveLinkProfile(const TagTableState& tags);

// A table of reportWords + 2 slots with the two end markers set and the others empty.
TagTable EmptyTagTable(int reportWords = kTagSlots - 2);
// The end marker that closes a table: its last slot.
int LastSlot(const LinkProfile& profile);

// Slot access for pages, logs, marking and banner: slots 0..LastSlot (walks use 1..tagCount).
// std::out_of_range outside the table.
TagRecord& Slot(TagTableState& tags, int profile, int index);
TagRecord& ActiveSlot(TagTableState& tags, int index);

// First slot 1..tagCount of the active table with exactly that name; 0 when none.
int FindTagSlot(const TagTableState& tags, std::string_view name);
double GetTagValue(const TagTableState& tags, std::string_view name);  // 0 when no slot has it
void SetTagValue(TagTableState& tags, std::string_view name, double value);

// Decodes one little-endian report word (wordSize 4 or 2 bytes from `bytes`). Sets `invalid`
// (never clears it) when the word breaks its encoding's rule. Returns false for encodings
// 5..255, whose slot keeps its value; `decoded` is then untouched.
bool DecodeWord(const uint8_t* bytes, int wordSize, int encoding, double& decoded, bool& invalid);
// Decodes the word into the slot: value = decoded / divisor + offset, stored even when
// the word made the report invalid.
void StoreWord(TagRecord& slot, const uint8_t* bytes, int wordSize, bool& invalid);

DeviceKind DeviceKindOf(int reportWords);
// DeviceKind from the active profile's reportWords.
void UpdateDeviceKind(TagTableState& tags);

// The divisor of KMZ in every profile with 25-word reports: round(kmConstant * 0.75).
void AdjustKmzDivisor(TagTableState& tags, int kmConstant);
// The same for one profile (a simulator's copy).
void AdjustKmzDivisor(LinkProfile& profile, int kmConstant);

}  // namespace mon
