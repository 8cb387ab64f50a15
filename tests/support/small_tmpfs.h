#pragma once
#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace support {

// A tmpfs of a few KB mounted on a new folder, where a disk runs full at once; unmounted at
// the end. Mounted() is false where the test may not mount (then it skips).
class SmallTmpfs {
 public:
  SmallTmpfs(const std::string& folder, int kilobytes) : folder_(folder) {
    std::filesystem::create_directory(folder_);
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace support
