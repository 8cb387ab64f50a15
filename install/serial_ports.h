#pragma once
#include <string>

// The serial ports the PC has, as the installer's dialog asks for them.
namespace inst {

// How many of COM1..COM4 have a device (at most 4).
int SerialPortCount();

}  // namespace inst
