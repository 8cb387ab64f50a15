#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "monitor/serial/async.h"
#include "platform/serial_identity.h"
#include "platform/serial_line.h"
#include "tests/serial/pty_pair.h"

namespace {

namespace fs = std::filesystem;
using host::SerialIdentity;

// A made-up /sys and /dev: USB adapters with their attributes, and the device numbers that
// lead to them, as the kernel and udev lay them out.
class FakeDeviceTree {
 public:
  FakeDeviceTree() {
    top_ = fs::temp_directory_path() /
           ("fakesys_" + std::to_string(getpid()) + "_" + std::to_string(next_++));
    fs::create_directories(top_ / "sys" / "dev" / "char");
    fs::create_directories(top_ / "dev" / "serial" / "by-id");
    roots.sys = (top_ / "sys").string();
    roots.dev = (top_ / "dev").string();
  }
  ~FakeDeviceTree() { fs::remove_all(top_); }
  FakeDeviceTree(const FakeDeviceTree&) = delete;
  FakeDeviceTree& operator=(const FakeDeviceTree&) = delete;

  // A USB adapter at a port of the hub; serial "" leaves the attribute out.
  void AddUsb(const std::string& port, const std::string& vendor, const std::string& product,
              const std::string& serial) {
    const fs::path dir = Usb(port);
    fs::create_directories(dir);
    Write(dir / "idVendor", vendor);
    Write(dir / "idProduct", product);
    if (!serial.empty()) Write(dir / "serial", serial);
  }
  // The tty `name` of the adapter at `port` has the number rdev, and a by-id name.
  void AddTty(unsigned long long rdev, const std::string& port, const std::string& name,
              const std::string& byId = "") {
    const fs::path tty = Usb(port) / (port + ":1.0") / name / "tty" / name;
    fs::create_directories(tty);
    PointAt(rdev, tty);
    if (!byId.empty())
      fs::create_symlink("../../" + name, top_ / "dev" / "serial" / "by-id" / byId);
  }
  // A tty that no USB device stands above (a UART on the main board).
  void AddBoardTty(unsigned long long rdev, const std::string& name) {
    const fs::path tty = top_ / "sys" / "devices" / "platform" / "serial8250" / "tty" / name;
    fs::create_directories(tty);
    PointAt(rdev, tty);
  }
  // The number now leads to the tty of another adapter, as when another one took the name.
  void PointAt(unsigned long long rdev, const fs::path& target) {
    const fs::path link = top_ / "sys" / "dev" / "char" /
                          (std::to_string(major(rdev)) + ":" + std::to_string(minor(rdev)));
    fs::remove(link);
    fs::create_symlink(target, link);
  }
  fs::path TtyOf(const std::string& port, const std::string& name) const {
    return Usb(port) / (port + ":1.0") / name / "tty" / name;
  }

  host::SerialRoots roots;

 private:
  fs::path Usb(const std::string& port) const { return top_ / "sys" / "devices" / "usb1" / port; }
  static void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text << "\n";
  }
  fs::path top_;
  static inline int next_ = 0;
};

TEST(SerialIdentity, WhatSysfsTellsOfADevice) {
  FakeDeviceTree tree;
  tree.AddUsb("1-1", "0403", "6001", "A10KX3Q2");
  tree.AddTty(makedev(188, 0), "1-1", "ttyUSB0", "usb-FTDI_FT232R_A10KX3Q2-if00-port0");
  tree.AddUsb("1-2", "067b", "2303", "");
  tree.AddTty(makedev(188, 1), "1-2", "ttyUSB1");
  tree.AddBoardTty(makedev(4, 64), "ttyS0");
  struct Case {
    const char* what;
    unsigned long long rdev;
    SerialIdentity identity;
  } cases[] = {
      {"an adapter with a serial number and a by-id name",
       makedev(188, 0),
       {"0403", "6001", "A10KX3Q2", "usb-FTDI_FT232R_A10KX3Q2-if00-port0"}},
      {"an adapter without either", makedev(188, 1), {"067b", "2303", "", ""}},
      {"a UART of the board", makedev(4, 64), {}},
      {"a pty, which sysfs does not list", makedev(136, 7), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::SerialIdentityOf(c.rdev, tree.roots), c.identity);
  }
}

// The pty under the link stands for the tty of the adapter at `port`; its number in rdev.
void PlugIn(FakeDeviceTree& tree, const PtyPair& pty, const std::string& port, const fs::path& link,
            unsigned long long& rdev) {
  struct stat st {};
  ASSERT_EQ(stat(pty.path.c_str(), &st), 0);
  rdev = st.st_rdev;
  tree.AddTty(rdev, port, "ttyUSB0");
  PointLinkAt(link.string(), pty.path);
}

// The name goes with the device, so that the freed pty number is not taken meanwhile.
void Unplug(PtyPair& pty, const fs::path& link) {
  PointLinkAt(link.string(), link.string() + ".gone");
  pty.Close();
}

// Our adapter (serial A10KX3Q2) plugged in under a link that stands for its name.
class IdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.AddUsb("1-1", "0403", "6001", "A10KX3Q2");
    link = fs::temp_directory_path() / ("serial_id_" + std::to_string(getpid()));
    ASSERT_TRUE(first.Ok());
    ASSERT_NO_FATAL_FAILURE(PlugIn(tree, first, "1-1", link, rdev));
  }
  void TearDown() override { fs::remove(link); }

  FakeDeviceTree tree;
  fs::path link;
  PtyPair first;
  unsigned long long rdev = 0;
};

// The soak's fault with USB adapters: after an unplug another adapter gets the name. It is
// left alone and told of once; the monitor waits for its own adapter, which is taken back
// wherever it now is (a pty stands in for the tty node, the fake sysfs for what it is).
TEST_F(IdentityTest, AReopenTakesOnlyTheSameDevice) {
  tree.AddUsb("1-2", "0403", "6001", "B77QZ001");
  host::SerialLine line;
  line.roots = tree.roots;
  line.reopenIntervalMs = 20;
  ASSERT_TRUE(line.Open(link.string(), {}, nullptr)) << line.errorText;
  EXPECT_EQ(line.identity.serial, "A10KX3Q2");
  Unplug(first, link);
  ASSERT_TRUE(WaitUntil([&] { return !line.connected; }));

  PtyPair next;
  ASSERT_TRUE(next.Ok());
  ASSERT_NO_FATAL_FAILURE(PlugIn(tree, next, "1-2", link, rdev));  // the other adapter
  ASSERT_TRUE(WaitUntil([&] { return line.otherDeviceFinds == 1; }));
  int tries = line.reopenTries;
  ASSERT_TRUE(WaitUntil([&] { return line.reopenTries >= tries + 3; }));
  EXPECT_EQ(line.otherDeviceFinds, 1);  // told once, not at every try
  EXPECT_FALSE(line.connected);
  ASSERT_TRUE(next.Write({1, 2, 3}));
  tries = line.reopenTries;
  ASSERT_TRUE(WaitUntil([&] { return line.reopenTries >= tries + 2; }));
  EXPECT_EQ(line.bytesRead, 0u);

  tree.AddUsb("1-3", "0403", "6001", "A10KX3Q2");  // our adapter, replugged elsewhere
  tree.AddTty(makedev(188, 5), "1-3", "ttyUSB5");
  tree.PointAt(rdev, tree.TtyOf("1-3", "ttyUSB5"));
  ASSERT_TRUE(WaitUntil([&] { return line.connected.load(); }));
  EXPECT_FALSE(line.otherDevice);
  EXPECT_EQ(line.reconnects, 1);
  line.Close();
}

// The driver's side: the waiting screen and the headless run get one line of it.
TEST_F(IdentityTest, TheDriverTellsOfAnotherDeviceOnce) {
  tree.AddUsb("1-2", "10c4", "ea60", "0001");
  setenv("COM1", link.c_str(), 1);
  mon::AsyncDriver d;
  mon::Async_Init(d);
  d.line.roots = tree.roots;
  d.line.reopenIntervalMs = 20;
  ASSERT_TRUE(mon::Async_Open(d, 1, 9600, 'e', 8, 1));
  EXPECT_EQ(mon::Async_LineNotice(d), "");
  Unplug(first, link);
  PtyPair other;
  ASSERT_TRUE(other.Ok());
  ASSERT_NO_FATAL_FAILURE(PlugIn(tree, other, "1-2", link, rdev));
  ASSERT_TRUE(WaitUntil([&] { return d.line.otherDeviceFinds == 1; }));
  EXPECT_EQ(mon::Async_LineNotice(d), "another device now has the name " + link.string());
  EXPECT_EQ(mon::Async_LineNotice(d), "");
  mon::Async_Init(d);
  d.line.roots = {};
  unsetenv("COM1");
}

}  // namespace
