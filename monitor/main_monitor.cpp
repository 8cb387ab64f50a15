/*
 * Runs the monitor and hands its result to ExitProgram.
 */
#include "monitor/app/program_options.h"
#include "platform/exit_hooks.h"

int main(int argc, char** argv) { host::ExitProgram(mon::MonitorMain(argc, argv)); }
