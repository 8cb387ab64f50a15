#pragma once

// The whole program: --help, --version, the words, the terminal check, the broker, the view.
namespace fleet {

int FleetMain(int argc, const char* const* argv);

}  // namespace fleet
