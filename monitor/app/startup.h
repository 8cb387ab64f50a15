#pragma once
#include <functional>

// The monitor from its start to its end: toolkit, options, files, the waiting screen, the
// port, then the main loop. Returns the exit code.
namespace mon {

struct MonitorSession;
struct Settings;

// A profile file (PROFILE:file) that cannot be read or is faulty.
constexpr int kProfileFileExitCode = 11;  // the DOS code of "Invalid format"

int RunMonitor(MonitorSession& session, int argc, const char* const* argv);

// Runs once the options are read and the hooks installed, before the parameter help and
// before any file is touched; false (with the exit code) ends the program there.
using StartCheck = std::function<bool(int& exitCode)>;

// The steps, for tests: everything up to the opened port. False when the program ends
// before the main loop; exitCode then holds its code.
bool StartMonitor(MonitorSession& session, int argc, const char* const* argv, int& exitCode,
                  const StartCheck& check = {});

// The sound backend the options ask for: silent with NOSOUND, else the console tone or
// the terminal bell.
void StartSound(const Settings& settings);

// Window 1 over the whole screen, as the waiting screen and the pages use it.
void OpenScreenWindow();

// Hands the language and MONO to the dialog engine and gives it the help document of the
// chosen language. Call after the toolkit is started (tk::InitMarkup).
void ShareSettingsWithToolkit(const Settings& settings);

}  // namespace mon
