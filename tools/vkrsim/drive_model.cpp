/*
 * Simulates a vehicle repeating a fixed drive cycle, or standing still. StartDrive resets the
 * state; AdvanceDrive derives speed and pedal from the clock, then the currents, then voltage,
 * counters and temperatures, each step using results of the one before. DriveValue looks the
 * results up by tag name.
 */
#include "tools/vkrsim/drive_model.h"

#include <algorithm>
#include <cmath>

namespace vkrsim {
namespace {

constexpr double kCruiseWobbleRpm = 150;
constexpr double kAmpsPerPedalPercent = 2.4;
constexpr double kBrakeAmps = -110;       // regenerative braking
constexpr double kMotorLagPerSecond = 3;  // the current follows its set value this fast
constexpr double kBatteryShare = 0.8;     // battery current per motor current
constexpr double kInternalOhms = 0.02;
constexpr double kRestVoltage = 48.5;

// Smooth 0..1 over 0..1.
double Ease(double x) {
  x = std::clamp(x, 0.0, 1.0);
  // Flat at both ends, so speed changes start and stop gently: 0.25 gives 0.156, 0.5 gives 0.5.
  return x * x * (3 - 2 * x);
}

struct Target {
  double rpm, pedal;
  bool braking;
};

Target CycleTarget(double t) {
  // The bounds are exclusive: at t = 75 s c is 15, the first moment of cruising. At c = 40 braking
  // is half done and the speed is 1800.
  const double c = std::fmod(t, kCycleSeconds);
  if (c < kAccelerateEnd) return {kTopSpeedRpm * Ease(c / kAccelerateEnd), 85, false};
  if (c < kCruiseEnd) {
    const double wobble = kCruiseWobbleRpm * std::sin((c - kAccelerateEnd) * 0.6);
    return {kTopSpeedRpm + wobble, 45, false};
  }
  if (c < kBrakeEnd)
    return {kTopSpeedRpm * (1 - Ease((c - kCruiseEnd) / (kBrakeEnd - kCruiseEnd))), 0, true};
  return {0, 0, false};
}

// Temperatures approach a level with a time constant (seconds).
void Approach(double& value, double level, double seconds, double timeConstant) {
  // The min stops a step longer than the time constant from overshooting the level.
  value += (level - value) * std::min(1.0, seconds / timeConstant);
}

}  // namespace

void StartDrive(DriveState& s, int kmConstant, bool standing, uint64_t seed) {
  s = DriveState{};
  // The xor starts this generator from another seed than StartCharge uses for the same number.
  SeedRng(s.rng, seed ^ 0x64726976ull);
  // Zero or less falls back to the default, since the distance formula divides by this value.
  s.kmConstant = kmConstant > 0 ? kmConstant : 6000;
  s.standing = standing;
}

void AdvanceDrive(DriveState& s, double seconds) {
  if (seconds <= 0) return;
  s.seconds += seconds;
  Target t = s.standing ? Target{0, 0, false} : CycleTarget(s.seconds);
  // A number is drawn even at rest, so the generator advances once per step whatever the speed;
  // the factor 0 keeps a standing vehicle at exactly 0.
  const double jitter = (UniformRandom(s.rng) * 2 - 1) * (t.rpm > 0 ? 8 : 0);
  s.rpm = std::max(0.0, t.rpm + jitter);
  s.pedal = t.pedal;
  // Braking current fades with speed: -110 A at 3600 rpm, -55 A at 1800. Otherwise the pedal sets
  // it, 85 percent giving 204 A.
  s.currentSet = t.braking ? kBrakeAmps * (s.rpm / kTopSpeedRpm) : t.pedal * kAmpsPerPedalPercent;
  // The time constant is 1/3 s, so a step at least that long lands on the set value at once.
  Approach(s.current, s.currentSet, seconds, 1 / kMotorLagPerSecond);
  s.batteryCurrent = s.current * kBatteryShare;
  s.batteryVoltage = kRestVoltage - s.batteryCurrent * kInternalOhms;
  // Turns per minute to km: 3600 rpm at 6000 turns per km is 0.01 km each second.
  s.distanceKm += s.rpm / 60 / s.kmConstant * seconds;
  // The sign of the battery current picks the counter: drawn charge goes here, returned charge to
  // recuperated as a positive amount. Energy counts only what is drawn.
  s.ampereHours += std::max(0.0, s.batteryCurrent) * seconds / 3600;
  s.recuperated += std::max(0.0, -s.batteryCurrent) * seconds / 3600;
  s.energyWh += std::max(0.0, s.batteryCurrent) * s.batteryVoltage * seconds / 3600;
  Approach(s.stageTemp, 35 + std::fabs(s.current) * 0.25, seconds, 40);
  Approach(s.coolantTemp, s.stageTemp - 6, seconds, 90);
  Approach(s.batteryTemp, 22 + std::fabs(s.batteryCurrent) * 0.05, seconds, 300);
}

bool DriveValue(const DriveState& s, std::string_view name, double& value) {
  struct Entry {
    std::string_view name;
    double DriveState::*field;
  };
  static constexpr Entry kValues[] = {
      {"UPM_FEIN", &DriveState::rpm},
      {"FAHRPEDAL", &DriveState::pedal},
      {"I_MOTOR_SOLL", &DriveState::currentSet},
      {"I_MOTOR_IST", &DriveState::current},
      {"I_BATT", &DriveState::batteryCurrent},
      {"U_BATT", &DriveState::batteryVoltage},
      {"KMZ", &DriveState::distanceKm},
      {"AHZ", &DriveState::ampereHours},
      {"RECUP", &DriveState::recuperated},
      {"T_END", &DriveState::stageTemp},
      {"T_K\x9AHL", &DriveState::coolantTemp},
      {"T_BATT", &DriveState::batteryTemp},
      {"GENER", &DriveState::energyWh},
  };
  for (const Entry& e : kValues) {
    if (e.name == name) {
      value = s.*e.field;
      return true;
    }
  }
  // An unknown name leaves value untouched.
  return false;
}

}  // namespace vkrsim
