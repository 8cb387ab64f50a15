#pragma once
#include <string_view>

#include "tools/vkrsim/rng.h"

// A vehicle on a drive cycle as its motor or combined controller reports it: the motor
// speed rises, holds and falls, the distance counter grows with it, currents follow the
// pedal (negative while braking back into the battery), temperatures climb with the load.
// While charging the vehicle stands.
namespace vkrsim {

// One cycle: accelerate, cruise, brake, stand (line seconds).
constexpr double kAccelerateEnd = 15, kCruiseEnd = 35, kBrakeEnd = 45, kCycleSeconds = 60;
constexpr double kTopSpeedRpm = 3600;
constexpr double kStartDistanceKm = 1234.5;

struct DriveState {
  Rng rng;
  int kmConstant = 6000;  // motor turns per km, as the monitor's KM option
  bool standing = false;  // charging: no speed, no drive currents
  double seconds = 0;
  double rpm = 0;         // UPM_FEIN
  double pedal = 0;       // FAHRPEDAL, percent
  double currentSet = 0;  // I_MOTOR_SOLL, A
  double current = 0;     // I_MOTOR_IST, A
  double batteryCurrent = 0, batteryVoltage = 48;
  double distanceKm = kStartDistanceKm;     // KMZ
  double ampereHours = 0, recuperated = 0;  // AHZ, RECUP
  double energyWh = 0;                      // GENER: drawn from the battery on this drive
  double stageTemp = 30, coolantTemp = 28, batteryTemp = 22;  // T_END, T_KÜHL, T_BATT
};

void StartDrive(DriveState& state, int kmConstant, bool standing, uint64_t seed);
void AdvanceDrive(DriveState& state, double seconds);
// The physical value for a tag name; false for names the drive does not know.
bool DriveValue(const DriveState& state, std::string_view name, double& value);

}  // namespace vkrsim
