#include "platform/serial_identity.h"

#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

namespace host {
namespace {

namespace fs = std::filesystem;

// The first line of a sysfs attribute; empty when there is none.
std::string Attribute(const fs::path& dir, const char* name) {
  std::ifstream in(dir / name);
  std::string line;
  std::getline(in, line);
  return line;
}

// The USB device above the tty in the device tree: the folder that has an idVendor.
void ReadUsbDevice(fs::path at, const fs::path& top, SerialIdentity& id) {
  std::error_code ec;
  for (; !at.empty() && at != top && at != at.parent_path(); at = at.parent_path()) {
    if (!fs::exists(at / "idVendor", ec)) continue;
    id.vendor = Attribute(at, "idVendor");
    id.product = Attribute(at, "idProduct");
    id.serial = Attribute(at, "serial");
    return;
  }
}

// The by-id link whose target has the device's kernel name.
std::string ByIdName(const fs::path& folder, const std::string& kernelName) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = fs::read_symlink(it->path(), ec);
    if (!ec && target.filename() == kernelName) return it->path().filename().string();
    ec.clear();
  }
  return "";
}

}  // namespace

SerialIdentity SerialIdentityOf(unsigned long long rdev, const SerialRoots& roots) {
  SerialIdentity id;
  const fs::path top = roots.sys;
  const fs::path link = top / "dev" / "char" /
                        (std::to_string(major(rdev)) + ":" + std::to_string(minor(rdev)));
  std::error_code ec;
  const fs::path device = fs::canonical(link, ec);
  if (ec) return id;  // a pty: sysfs has no entry for it
  const fs::path canonicalTop = fs::canonical(top, ec);
  ReadUsbDevice(device, ec ? top : canonicalTop, id);
  id.byId = ByIdName(fs::path(roots.dev) / "serial" / "by-id", device.filename().string());
  return id;
}

}  // namespace host
