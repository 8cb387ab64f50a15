#pragma once
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// DOS names of host directory entries: upper case, 8.3 names and hash-based aliases,
// attributes, wildcard and attribute-mask matching.
namespace host {

namespace dos_attr {
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kVolumeId = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;
constexpr uint8_t kAnyFile = 0x3F;
}  // namespace dos_attr

// One directory entry as DOS lists it.
struct SearchRec {
  std::string name;  // upper-case 8.3 name or alias
  uint8_t attr = 0;
  uint32_t time = 0;  // packed stamp
  int64_t size = 0;
  std::string hostPath;  // the host entry
  bool symlink = false;  // the host entry is a symbolic link
};

// Upper case of DOS file names (CP437): a-z and the accented letters that have an
// upper-case form in the code page.
uint8_t DosUpperChar(uint8_t c);
std::string DosUpper(std::string_view cp437);
// An upper-case CP437 text that DOS accepts as a file name: 1-8 characters, optionally
// "." and 1-3 characters, none of them a blank, control or reserved character.
bool IsValid83(std::string_view name);

// DOS wildcard match of an 8.3 name against a pattern (name and extension padded to 8+3).
bool WildcardMatch(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view name);
// Plain, read-only and archive entries always match; directory, hidden, system and volume
// only when the mask has their bit.
bool AttrMatches(uint8_t mask, uint8_t attr);

// True when entry a (an index into the names) was made before entry b.
using AgeOrder = std::function<bool(size_t a, size_t b)>;
// The DOS names of a directory's host entries, given sorted by host name: every name
// whose upper-case form is a valid 8.3 name not claimed before keeps that form (an
// already upper-case name first), the others get an alias made from the name alone:
// up to four characters of it, "~", three characters of a hash of the whole name, the
// extension (MEAS~K3F.CSV). Only names whose aliases collide need their age: the oldest
// keeps the alias, the others take salted hashes (host-name order without an age order).
std::vector<std::string> AssignDosNames(const std::vector<std::string>& sortedHostNames,
                                        const AgeOrder& olderFirst = {});
// The host names of a directory, sorted bytewise; false when it cannot be read.
bool ReadHostNames(const std::string& hostDir, std::vector<std::string>& names,
                   int* error = nullptr);

// The host names of a directory (sorted) with their DOS names.
struct DirNames {
  std::vector<std::string> host, dos;
};
// Listings kept while their directory is unchanged (same inode and change time, which
// unlike the modification time cannot be set back), so that walks and path lookups do not
// read every parent again. A listing is kept only when the directory was last changed
// well before it was read, so a change within the file system's time resolution is seen.
struct DosNameCache {
  struct Entry {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec ctime{};
    std::shared_ptr<const DirNames> names;
  };
  std::unordered_map<std::string, Entry> entries;
  uint64_t reads = 0;  // folders read from the host since the reset
};
DosNameCache& TheDosNames();
void ResetDosNameCache();
// The names of a directory; null when it cannot be read.
std::shared_ptr<const DirNames> DirectoryNames(const std::string& hostDir, int* error = nullptr);

// Every entry of a host directory with its DOS name, in host-name order. Sockets, FIFOs
// and devices carry the system attribute, so plain searches leave them out.
std::vector<SearchRec> ListDosDirectory(const std::string& hostDir);
// The entry of one host path (stat follows a symlink; `name` left empty).
bool StatEntry(const std::string& hostPath, SearchRec& rec, int* error = nullptr);

// The host path is a directory (or a symlink to one).
bool IsHostDirectory(const std::string& hostPath);

// Joins a host directory and one name.
std::string JoinHost(const std::string& dir, const std::string& name);

}  // namespace host
