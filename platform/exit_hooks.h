#pragma once
#include <functional>

namespace host {

// Hooks run once at every end of the program, in reverse order of registration.
void AddExitHook(std::function<void()> hook);
void RunExitHooks();
// Runs the hooks, then ends the process with the code.
[[noreturn]] void ExitProgram(int code);

// SIGTERM, SIGHUP, SIGINT, SIGQUIT and SIGPIPE set a flag that the program turns into its own
// orderly end; crash signals restore the terminal and re-raise. Called by TerminalStart too.
void InstallSignalHandlers();
bool TerminationRequested();
void ClearTerminationRequest();
// Async-signal-safe text written to fd 1 on a crash signal (the terminal restore sequence).
void SetCrashRestoreText(const char* text);
// Async-signal-safe function run on a crash signal before that text is written
// (the terminal puts its saved mode back); nullptr for none.
void SetCrashRestoreHook(void (*hook)());
// Async-signal-safe functions run on SIGWINCH and SIGCONT (before waiters are woken).
void SetResizeHook(void (*hook)());
void SetContinueHook(void (*hook)());
// SIGUSR1 asks for every log file to be opened again (after a rotation), in a program that
// catches it; TakeReopenRequest is true once per request.
void CatchReopenSignal();
bool TakeReopenRequest();
// Sets the termination flag from normal code (as SIGTERM does) and wakes waiters.
void RequestTermination();
// For tests: forgets every hook without running it and clears the termination flag.
void ResetExitHooks();

}  // namespace host
