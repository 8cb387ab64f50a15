/*
 * Hands the command line to FleetMain and its result to host::ExitProgram.
 */
#include "fleet/fleet_program.h"
#include "platform/exit_hooks.h"

int main(int argc, char** argv) { host::ExitProgram(fleet::FleetMain(argc, argv)); }
