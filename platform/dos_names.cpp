/*
 * Gives the entries of a host directory upper-case 8.3 names and builds search records from them.
 * DirectoryNames reads and sorts the host names, has AssignDosNames name them and caches the two
 * parallel lists; ListDosDirectory then stats each entry and pairs it with its name by index.
 * Valid 8.3 names are settled before aliases, because an alias may use only what they leave free.
 * The cache is a single shared object, and a listing in it is checked against the directory's
 * present inode and change time at every lookup.
 */
#include "platform/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/dos_time.h"

namespace host {

namespace {

constexpr size_t kNameLength = 8;
constexpr size_t kExtLength = 3;
// Reaching this many directories empties the whole cache. Callers that still hold a listing keep
// it alive through their shared_ptr.
constexpr size_t kCacheLimit = 1024;
constexpr time_t kTrustAfterSeconds = 2;
// The dot is in this set, so a second dot makes a name invalid: A.B.C splits into A and B.C, and
// B.C fails. The tilde is not, so an alias can itself pass as a valid 8.3 name.
constexpr std::string_view kReserved = "\"*+,./:;<=>?[\\]|";

// Expects text that is already in upper case: a-z is refused, while bytes from 0x80 up pass
// whatever their case.
bool ValidNameChar(uint8_t c) {
  if (c >= 0x80) return true;
  if (c <= 0x20 || c == 0x7F) return false;
  if (c >= 'a' && c <= 'z') return false;
  return kReserved.find(static_cast<char>(c)) == std::string_view::npos;
}

bool ValidPart(std::string_view part, size_t maxLength) {
  if (part.empty() || part.size() > maxLength) return false;
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return ValidNameChar(static_cast<uint8_t>(c)); });
}

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

// Name and extension padded to 8+3; in a pattern '*' fills the rest of its part with '?'.
std::string FcbForm(std::string_view text) {
  std::string_view name = text, ext;
  // The dot entries stay whole; split at the dot, both would end up with a blank name part.
  if (!IsDotName(text)) {
    // Split at the first dot, "*.*" becomes eleven question marks and "A*.C" becomes A, seven
    // question marks, C and two blanks. A bare "*" leaves the extension blank, so it matches only
    // names without one.
    size_t dot = text.find('.');
    if (dot != std::string_view::npos) {
      name = text.substr(0, dot);
      ext = text.substr(dot + 1);
    }
  }
  std::string out;
  auto pad = [&out](std::string_view part, size_t length) {
    size_t start = out.size();
    for (char c : part) {
      // Characters beyond the part's length are ignored, as is everything after a '*' in the same
      // part.
      if (out.size() - start == length) break;
      if (c == '*') {
        out.append(length - (out.size() - start), '?');
        break;
      }
      out.push_back(static_cast<char>(DosUpperChar(static_cast<uint8_t>(c))));
    }
    out.append(length - (out.size() - start), ' ');
  };
  pad(name, kNameLength);
  pad(ext, kExtLength);
  return out;
}

std::string CleanAliasPart(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (ValidNameChar(static_cast<uint8_t>(c))) out.push_back(c);
  }
  return out;
}

// Base and extension an alias is made of: leading dots dropped, split at the last dot.
void AliasParts(const std::string& upper, std::string& base, std::string& ext) {
  // ".MY FILE.TAR.GZ" loses its first dot and splits into "MY FILE.TAR" and "GZ"; cleaning then
  // drops the blank and the inner dot, which gives the base MYFILETAR.
  std::string_view rest = upper;
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) {
    base = CleanAliasPart(rest);
    ext.clear();
  } else {
    base = CleanAliasPart(rest.substr(0, dot));
    // The cut comes after the cleaning, so dropped characters do not use up the three places.
    ext = CleanAliasPart(rest.substr(dot + 1)).substr(0, kExtLength);
  }
  // A name made only of dropped characters still needs something in front of the tilde.
  if (base.empty()) base.push_back('_');
}

constexpr size_t kAliasPrefix = 4;
constexpr size_t kHashChars = 3;
constexpr std::string_view kHashDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// FNV-1a over the whole host name; a round above 0 salts it for the collision rule.
uint32_t NameHash(const std::string& hostName, int round) {
  // The host bytes are hashed with their case, so two names that differ only in case normally get
  // different aliases.
  uint32_t h = 2166136261u;
  auto mix = [&h](uint8_t byte) { h = (h ^ byte) * 16777619u; };
  for (char c : hostName) mix(static_cast<uint8_t>(c));
  for (int i = 0; i < round; ++i) mix(0xA5);
  return h;
}

// A short prefix, "~", characters of the name's hash and the extension.
std::string MakeAlias(const std::string& hostName, const std::string& base, const std::string& ext,
                      int round) {
  uint32_t h = NameHash(hostName, round);
  std::string alias = base.substr(0, kAliasPrefix) + "~";
  // The lowest base-36 digit comes first: a hash of 50 gives E, 1, 0. Three digits allow 46656
  // values, so collisions must be expected. With four prefix characters and the tilde the name
  // part is at most eight long.
  for (size_t i = 0; i < kHashChars; ++i, h /= kHashDigits.size())
    alias += kHashDigits[h % kHashDigits.size()];
  if (!ext.empty()) alias += "." + ext;
  return alias;
}

uint8_t AttrOf(const struct stat& st, const std::string& hostName) {
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) {
    attr |= dos_attr::kDirectory;
  } else if (S_ISREG(st.st_mode)) {
    attr |= dos_attr::kArchive;
  } else {
    // Devices, FIFOs and sockets come here, and so does a symlink whose target cannot be reached.
    attr |= dos_attr::kSystem;
  }
  // Only the owner's write bit counts, not whether this process may write to the entry.
  if ((st.st_mode & S_IWUSR) == 0) attr |= dos_attr::kReadOnly;
  if (!hostName.empty() && hostName.front() == '.') attr |= dos_attr::kHidden;
  return attr;
}

std::string BaseName(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// Every entry still without a name gets the alias of its own name. Where two names share
// one, the older entry keeps it and the newer goes on to a salted hash, skipping every
// alias that another name has on its own: a newcomer never moves an existing alias.
void AssignAliases(const std::vector<std::string>& hostNames, const std::vector<std::string>& upper,
                   std::vector<std::string>& names, std::unordered_set<std::string>& taken,
                   const AgeOrder& olderFirst) {
  std::vector<size_t> pending;
  // These lists run parallel to hostNames; slots of entries that already have a name stay empty.
  std::vector<std::string> base(hostNames.size()), ext(hostNames.size()), first(hostNames.size());
  std::unordered_map<std::string, std::vector<size_t>> claims;
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!names[i].empty()) continue;
    AliasParts(upper[i], base[i], ext[i]);
    first[i] = MakeAlias(hostNames[i], base[i], ext[i], 0);
    claims[first[i]].push_back(i);
    pending.push_back(i);
  }
  std::vector<size_t> losers;
  std::unordered_set<std::string> settled;
  for (size_t i : pending) {
    // Each shared alias is handled once, when its first claimant comes up.
    if (!settled.insert(first[i]).second) continue;
    std::vector<size_t> group = claims[first[i]];
    // A group of one is not sorted, so no birth time is read for an alias without rivals.
    if (group.size() > 1 && olderFirst) std::stable_sort(group.begin(), group.end(), olderFirst);
    // When a real 8.3 name already has this alias, there is no winner and the whole group goes on
    // to salted hashes.
    size_t winners = taken.insert(first[i]).second ? 1 : 0;
    if (winners == 1) names[group.front()] = first[i];
    losers.insert(losers.end(), group.begin() + winners, group.end());
  }
  // Older losers choose first, across all groups, so a newer one has to step around their choice.
  if (olderFirst) std::stable_sort(losers.begin(), losers.end(), olderFirst);
  for (size_t i : losers) {
    for (int round = 1;; ++round) {
      std::string alias = MakeAlias(hostNames[i], base[i], ext[i], round);
      // Checking claims as well as taken keeps a salted alias off every first-choice alias in the
      // directory, not just those handed out.
      if (claims.count(alias) == 0 && taken.insert(alias).second) {
        names[i] = std::move(alias);
        break;
      }
    }
  }
}

// When an entry was made: its birth time where the file system keeps one, else its
// inode number (new entries mostly get higher ones). Read only for colliding names.
struct BirthKey {
  // Without a birth time the seconds and nanoseconds stay 0 and the inode decides. If statx fails
  // the key is all zero and sorts as the oldest.
  int64_t seconds = 0, nanos = 0;
  uint64_t inode = 0;
  bool operator<(const BirthKey& o) const {
    return std::tie(seconds, nanos, inode) < std::tie(o.seconds, o.nanos, o.inode);
  }
};

BirthKey BirthOf(const std::string& hostPath) {
  struct statx sx {};
  BirthKey key;
  // A symlink is dated by itself, not by its target.
  if (statx(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_INO, &sx) != 0)
    return key;
  key.inode = sx.stx_ino;
  // statx can succeed without supplying a birth time; the returned mask tells whether the field
  // was filled.
  if ((sx.stx_mask & STATX_BTIME) != 0) {
    key.seconds = sx.stx_btime.tv_sec;
    key.nanos = sx.stx_btime.tv_nsec;
  }
  return key;
}

AgeOrder BirthOrder(const std::string& hostDir, const std::vector<std::string>& hostNames) {
  // Sorting copies the comparator, so the keys are shared among the copies: each entry is read at
  // most once and its key cannot change in mid-sort. hostNames is held by reference and must
  // outlive the returned order.
  auto keys = std::make_shared<std::unordered_map<size_t, BirthKey>>();
  return [keys, hostDir, &hostNames](size_t a, size_t b) {
    auto keyOf = [&](size_t i) {
      auto found = keys->find(i);
      if (found == keys->end())
        found = keys->emplace(i, BirthOf(JoinHost(hostDir, hostNames[i]))).first;
      return found->second;
    };
    return keyOf(a) < keyOf(b);
  };
}

}  // namespace

uint8_t DosUpperChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  switch (c) {
    case 0x81: return 0x9A;  // ü
    case 0x82: return 0x90;  // é
    case 0x84: return 0x8E;  // ä
    case 0x86: return 0x8F;  // å
    case 0x87: return 0x80;  // ç
    case 0x91: return 0x92;  // æ
    case 0x94: return 0x99;  // ö
    case 0xA4: return 0xA5;  // ñ
    // A letter without a capital in the code page, such as 0x85 (à), stays as it is.
    default: return c;
  }
}

std::string DosUpper(std::string_view cp437) {
  std::string out(cp437);
  for (char& c : out) c = static_cast<char>(DosUpperChar(static_cast<uint8_t>(c)));
  return out;
}

bool IsValid83(std::string_view name) {
  // Both sides of a dot must be filled, so "README." and ".RC" are refused.
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return ValidPart(name, kNameLength);
  return ValidPart(name.substr(0, dot), kNameLength) && ValidPart(name.substr(dot + 1), kExtLength);
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// Both forms are eleven bytes long, so they compare position by position. A '?' also matches
// padding: "AB?" matches AB.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::string p = FcbForm(pattern);
  std::string n = FcbForm(name);
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

bool AttrMatches(uint8_t mask, uint8_t attr) {
  constexpr uint8_t kSpecial = dos_attr::kDirectory | dos_attr::kHidden | dos_attr::kSystem |
                               dos_attr::kVolumeId;
  // A hidden directory (0x12) against the mask 0x10 leaves 0x02 over, so it does not match.
  return (attr & kSpecial & ~mask) == 0;
}

std::vector<std::string> AssignDosNames(const std::vector<std::string>& sortedHostNames,
                                        const AgeOrder& olderFirst) {
  size_t count = sortedHostNames.size();
  std::vector<std::string> names(count), upper(count);
  std::vector<bool> valid(count);
  for (size_t i = 0; i < count; ++i) {
    const std::string& hostName = sortedHostNames[i];
    std::string cp = Utf8ToCp437(hostName);
    upper[i] = DosUpper(cp);
    // A name with characters that do not survive the trip through CP437 and back cannot keep its
    // own form and gets an alias.
    valid[i] = Cp437ToUtf8(cp) == hostName && IsValid83(upper[i]);
  }
  std::unordered_set<std::string> taken;
  // Names already in upper case claim their form before their lower-case twins.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < count; ++i) {
      if (!valid[i] || !names[i].empty()) continue;
      bool isUpper = upper[i] == Utf8ToCp437(sortedHostNames[i]);
      if (pass == 0 && !isUpper) continue;
      // With "README" and "readme", the first pass gives README to the former; the latter finds it
      // taken in the second pass and is left for an alias. Among twins that are not upper case,
      // the first in list order wins.
      if (taken.insert(upper[i]).second) names[i] = upper[i];
    }
  }
  AssignAliases(sortedHostNames, upper, names, taken, olderFirst);
  return names;
}

bool ReadHostNames(const std::string& hostDir, std::vector<std::string>& names, int* error) {
  names.clear();
  DIR* dir = opendir(hostDir.c_str());
  if (dir == nullptr) {
    if (error != nullptr) *error = DosErrorFromErrno(errno);
    return false;
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!IsDotName(name)) names.push_back(std::move(name));
  }
  closedir(dir);
  // The order of readdir is arbitrary; sorting keeps the naming independent of it.
  std::sort(names.begin(), names.end());
  return true;
}

bool IsHostDirectory(const std::string& hostPath) {
  struct stat st {};
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool StatEntry(const std::string& hostPath, SearchRec& rec, int* error) {
  struct stat st {};
  // lstat comes first so that a dangling link still yields a record. With no target to read, the
  // link's own data stands: system attribute and size 0.
  if (lstat(hostPath.c_str(), &st) != 0) {
    if (error != nullptr) *error = DosErrorFromErrno(errno);
    return false;
  }
  rec.symlink = S_ISLNK(st.st_mode);
  if (rec.symlink) {
    struct stat target {};
    if (stat(hostPath.c_str(), &target) == 0) st = target;
  }
  rec.hostPath = hostPath;
  // The hidden attribute follows the link's own name, even when the other data comes from the
  // target.
  rec.attr = AttrOf(st, BaseName(hostPath));
  rec.time = DosTimeFromEpoch(st.st_mtime);
  rec.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  return true;
}

DosNameCache& TheDosNames() {
  static DosNameCache cache;
  return cache;
}

// Also sets the read counter back to 0.
void ResetDosNameCache() { TheDosNames() = DosNameCache{}; }

std::shared_ptr<const DirNames> DirectoryNames(const std::string& hostDir, int* error) {
  DosNameCache& cache = TheDosNames();
  struct stat st {};
  if (stat(hostDir.c_str(), &st) != 0) {
    if (error != nullptr) *error = DosErrorFromErrno(errno);
    return nullptr;
  }
  auto found = cache.entries.find(hostDir);
  if (found != cache.entries.end()) {
    const DosNameCache::Entry& e = found->second;
    // Adding, removing or renaming an entry moves the directory's change time. The device and
    // inode catch another directory that now sits at the same path.
    if (e.dev == st.st_dev && e.ino == st.st_ino && e.ctime.tv_sec == st.st_ctim.tv_sec &&
        e.ctime.tv_nsec == st.st_ctim.tv_nsec) {
      return e.names;
    }
    cache.entries.erase(found);
  }
  timespec readAt{};
  // The directory was stat'ed before this point and is read after it, so a change made during the
  // read shows up as a newer change time at the next lookup.
  clock_gettime(CLOCK_REALTIME, &readAt);
  auto names = std::make_shared<DirNames>();
  ++cache.reads;
  if (!ReadHostNames(hostDir, names->host, error)) return nullptr;
  names->dos = AssignDosNames(names->host, BirthOrder(hostDir, names->host));
  // For a directory read at second 100, a last change at 97 is old enough to keep the listing; one
  // at 98 is not, and the result is returned uncached.
  if (st.st_ctim.tv_sec + kTrustAfterSeconds < readAt.tv_sec) {
    if (cache.entries.size() >= kCacheLimit) cache.entries.clear();
    cache.entries[hostDir] = DosNameCache::Entry{st.st_dev, st.st_ino, st.st_ctim, names};
  }
  return names;
}

std::vector<SearchRec> ListDosDirectory(const std::string& hostDir) {
  std::vector<SearchRec> out;
  std::shared_ptr<const DirNames> names = DirectoryNames(hostDir);
  // An unreadable directory gives the same empty list as an empty one.
  if (names == nullptr) return out;
  out.reserve(names->host.size());
  for (size_t i = 0; i < names->host.size(); ++i) {
    SearchRec rec;
    // An entry that vanished since it was listed is left out.
    if (!StatEntry(JoinHost(hostDir, names->host[i]), rec)) continue;
    rec.name = names->dos[i];
    out.push_back(std::move(rec));
  }
  return out;
}

}  // namespace host
