#pragma once
#include <string>

// What tells one serial device from another that later gets the same name: for a USB
// adapter what sysfs knows of it, and its /dev/serial/by-id name. A pty or a device sysfs
// knows nothing of carries no identity: its name is all there is.
namespace host {

struct SerialIdentity {
  std::string vendor;   // idVendor of the USB device
  std::string product;  // idProduct
  std::string serial;   // its serial number; empty when it has none
  std::string byId;     // the name under /dev/serial/by-id that leads to the device
  bool operator==(const SerialIdentity&) const = default;
};

// The trees the identity is read from; tests give made-up ones.
struct SerialRoots {
  std::string sys = "/sys";
  std::string dev = "/dev";
};

// The identity of the character device rdev (a tty's number).
SerialIdentity SerialIdentityOf(unsigned long long rdev, const SerialRoots& roots = {});

}  // namespace host
