#pragma once
#include <functional>

namespace host {

// Hooks run once at every end of the program, in reverse order of registration.
void AddExitHook(std::function<void()> hook);
void RunExitHooks();
// Runs the hooks, then ends the process with the code.
[[noreturn]] void ExitProgram(int code);

// SIGTERM, SIGHUP and SIGINT set a flag that the program turns into its own orderly end;
// crash signals restore the terminal and re-raise. Called by TerminalStart too.
void InstallSignalHandlers();
bool TerminationRequested();
void ClearTerminationRequest();
// Async-signal-safe text written to fd 1 on a crash signal (the terminal restore sequence).
void SetCrashRestoreText(const char* text);

}  // namespace host
