#pragma once
#include "monitor/core/tag_table.h"

// The link profiles the monitor ships with: the charger VKR and its battery-system
// variant MORV. Both decode 67-word reports.
namespace mon {

constexpr int kVkrProfile = 1;
constexpr int kMorvProfile = 2;

LinkProfile VkrProfile();
LinkProfile MorvProfile();

}  // namespace mon
