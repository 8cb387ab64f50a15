#include "monitor/app/startup.h"
#include "platform/exit_hooks.h"

int main(int argc, char** argv) { host::ExitProgram(mon::RunMonitor(argc, argv)); }
