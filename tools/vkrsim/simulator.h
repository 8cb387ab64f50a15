#pragma once
#include <cstdint>
#include <string>

#include "tools/vkrsim/pacing.h"
#include "tools/vkrsim/sim_options.h"
#include "tools/vkrsim/sim_output.h"

// The send loop: the model's reports or a capture, paced to the line, until a limit or
// the end is asked for.
namespace vkrsim {

constexpr size_t kPieceBytes = 16;  // about 18 ms of line time

struct Simulator {
  SimOptions options;
  Output* out = nullptr;
  int wakeFd = -1;  // readable when SIGINT or SIGTERM arrived
  Pacer pacer;
  uint64_t reportsSent = 0;
  uint64_t bytesSent = 0;  // bytes handed to the line (dropped ones too)
  std::string error;
};

// 0 on an orderly end (limit reached, asked to end, the file's reader gone), 1 on a
// failure with error set.
int RunSimulator(Simulator& sim);
bool StopRequested(const Simulator& sim);
// Bytes a second on the line: the charger's, or that of the profile file's device.
double LineByteRate(const SimOptions& options);

}  // namespace vkrsim
