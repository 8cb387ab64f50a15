#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/core/tag_table.h"

// The simulator's command line.
namespace vkrsim {

enum class SinkKind { None, Pty, Device, File };

struct SimOptions {
  SinkKind sink = SinkKind::None;
  std::string target;    // device path or file name ("-" is stdout)
  std::string copyFile;  // with --pty: where what went out on the pty is kept too
  int profile = 1;       // 1 vkr, 2 morv
  bool fast = false;
  uint64_t reports = 0;  // 0: no limit
  double seconds = 0;    // line seconds; 0: no limit
  double noise = 0;
  double gapSeconds = 0;
  int gapEvery = 0;
  bool hot = false;
  uint64_t seed = 1;
  bool protfile = false;
  std::string replay;       // capture to play back instead of the model
  std::string profileFile;  // --profile-file: the device that file describes
  std::optional<mon::LinkProfile> fileProfile;
  int kmConstant = 6000;  // motor turns per km of the drive
  bool help = false;
  bool version = false;
};

// False with a one-line reason for a wrong command line.
bool ParseOptions(const std::vector<std::string>& args, SimOptions& options, std::string& error);
std::string HelpText(std::string_view program = "vkrsim");

}  // namespace vkrsim
