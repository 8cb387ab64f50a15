/*
 * Holds the constant table that tells the device kinds apart, and the lookups into it. A row names
 * just what its kind has; fields it leaves out keep the defaults of DeviceKindRow. The references
 * and the span handed out point to static data and stay valid for the whole run.
 */
#include "monitor/core/device_kinds.h"

#include <array>

namespace mon {
namespace {

// clang-format off
constexpr std::array<DeviceKindRow, 6> kRows = {{
    {.kind = DeviceKind::Vkr, .reportWords = kChargerReportWords,
     .derivedTags = true, .distanceKeys = true, .profileKey = true,
     .f1 = {74, 20, "<~F1~>"}, .f10 = {73, 24, "<~F10~>"},
     .statusContext = "|VKR|"},
    {.kind = DeviceKind::KdxLaden, .reportWords = 76,
     .derivedTags = true, .distanceKeys = true,
     .f1 = {54, 4, " ~F1~,"}, .f10 = {75, 4, " ~F10~"},
     .statusContext = "|KDX|LADEN|"},
    {.kind = DeviceKind::KdxFahren, .reportWords = 25,
     .driving = true, .tripAverage = true, .derivedTags = true, .distanceKeys = true,
     .f1 = {57, 24, " ~F1~,"}, .f10 = {74, 24, " ~F10~ "},
     .helpTopic = "KDX_FAHREN"},
    {.kind = DeviceKind::KdxFahralt, .reportWords = 24,
     .driving = true, .drivingWithSpeed = true, .derivedTags = true, .distanceKeys = true,
     .f1 = {57, 24, " ~F1~,"}, .f10 = {74, 24, " ~F10~ "},
     .markingLabelsOf = DeviceKind::KdxFahren, .helpTopic = "KDX_FAHRALT"},
    {.kind = DeviceKind::Ztr, .reportWords = 14,
     .topRows = true, .driving = true, .drivingWithSpeed = true, .derivedTags = true,
     .distanceKeys = true,
     .f1 = {52, 1, " help = ~F1~, "}, .f10 = {75, 1, " ~F10~ "},
     .helpTopic = "ZTR"},
    // Slots named by its profile alone; no help of its own: a topic the document lacks
    // shows its start topic. Its labels stand where the motor controller's do, on row 1.
    {.kind = DeviceKind::Generic, .reportWords = 0,
     .f1 = {52, 1, " help = ~F1~, "}, .f10 = {75, 1, " ~F10~ "},
     .markingLabelsOf = DeviceKind::Ztr, .helpTopic = "GENERIC"},
}};
// clang-format on

constexpr DeviceKindRow kNoKind{};

}  // namespace

std::span<const DeviceKindRow> DeviceKindRows() { return kRows; }

// Searches by the kind field and not by index, so the order of the rows is free.
const DeviceKindRow& DeviceKindRowOf(DeviceKind kind) {
  for (const DeviceKindRow& row : kRows)
    if (row.kind == kind) return row;
  // A kind without a row gets the defaults instead of a null pointer, so callers can read its
  // fields at once; its label texts, statusContext and helpTopic are null, though.
  return kNoKind;
}

const DeviceKindRow& CurrentKindRow(const TagTableState& tags) {
  return DeviceKindRowOf(tags.deviceKind);
}

}  // namespace mon
