/*
 * Passes InstallMain's result to host::ExitProgram instead of returning it from main.
 */
#include "install/installer.h"
#include "platform/exit_hooks.h"

int main(int argc, char** argv) { host::ExitProgram(inst::InstallMain(argc, argv)); }
