/*
 * Checks that the installer's port count and the device paths follow the variables COM1 to COM4,
 * with empty files in a temporary directory standing for devices.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "install/serial_ports.h"
#include "platform/serial_line.h"

namespace {

TEST(InstallSerialPorts, CountsThePortsWhoseDeviceExists) {
  const std::string dir = std::filesystem::temp_directory_path() / "inst_ports_test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/one");
  std::ofstream(dir + "/three");
  const struct {
    const char *com1, *com2, *com3, *com4;
    int count;
  } cases[] = {
      {"one", "none", "three", "none", 2},
      {"none", "none", "none", "none", 0},
      {"one", "three", "one", "three", 4},
  };
  // The third case points two ports at each file and still expects 4: ports are counted, not
  // distinct devices.
  for (const auto& c : cases) {
    int port = 1;
    for (const char* name : {c.com1, c.com2, c.com3, c.com4})
      setenv(("COM" + std::to_string(port++)).c_str(), (dir + "/" + name).c_str(), 1);
    EXPECT_EQ(inst::SerialPortCount(), c.count);
  }
  EXPECT_EQ(host::ComDevicePath(3), dir + "/one");
  for (int p = 1; p <= 4; ++p) unsetenv(("COM" + std::to_string(p)).c_str());
  // With COM2 unset, the path falls back to the system's second serial device.
  EXPECT_EQ(host::ComDevicePath(2), "/dev/ttyS1");
  std::filesystem::remove_all(dir);
}

}  // namespace
