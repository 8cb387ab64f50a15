#pragma once

// The monitor from its start to its end: toolkit, options, files, the waiting screen, the
// port, then the main loop. Returns the exit code.
namespace mon {

int RunMonitor(int argc, const char* const* argv);

// The steps, for tests: everything up to the opened port. False when the program ends
// before the main loop; exitCode then holds its code.
bool StartMonitor(int argc, const char* const* argv, int& exitCode);

}  // namespace mon
