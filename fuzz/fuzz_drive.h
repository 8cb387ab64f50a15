#pragma once
// Drives C: and D: of the fuzzer's own in a fresh temporary folder, for the targets that
// read files through the DOS file services. Made once per process; each input rewrites
// its file. The DOS services move the process's working directory into the drive, so
// libFuzzer needs absolute corpus and artifact paths (scripts/fuzz.sh gives them).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos_files.h"

namespace fuzzdrive {

struct Drive {
  std::string root;   // host folder of C:
  std::string other;  // host folder of D:, beside it
};

inline const Drive& TheDrive() {
  static const Drive drive = [] {
    char tmpl[] = "/tmp/FZXXXXXX";
    if (!mkdtemp(tmpl)) __builtin_trap();
    Drive d{std::string(tmpl) + "/C", std::string(tmpl) + "/D"};
    if (mkdir(d.root.c_str(), 0755) != 0 || mkdir(d.other.c_str(), 0755) != 0) __builtin_trap();
    for (char c = 'A'; c <= 'Z'; ++c) unsetenv((std::string("DOSDRIVE_") + c).c_str());
    setenv("DOSDRIVE_C", d.root.c_str(), 1);
    setenv("DOSDRIVE_D", d.other.c_str(), 1);
    if (chdir(d.root.c_str()) != 0) __builtin_trap();
    host::ResetDosFiles();
    return d;
  }();
  // The folders go when the fuzzer ends (it leaves through exit()).
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(std::filesystem::path(TheDrive().root).parent_path(), ec);
    });
    return true;
  }();
  (void)cleanup;
  return drive;
}

// Writes the bytes as a host file below C:'s folder.
inline void WriteHostFile(const std::string& name, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen((TheDrive().root + "/" + name).c_str(), "wb");
  if (!f) __builtin_trap();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) __builtin_trap();
  std::fclose(f);
}

inline std::string ReadHostFile(const std::string& name) {
  std::string out;
  std::FILE* f = std::fopen((TheDrive().root + "/" + name).c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

}  // namespace fuzzdrive
