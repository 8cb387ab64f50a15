#pragma once
#include <string>
#include <string_view>

// A directory held by its descriptor, and the folders below it, reached without following
// a link out of it: what a program writes there stays there, whatever links the folders
// hold. The base itself is found by its path, links included: it is the user's choice.
namespace host {

// Tests turn the kernel's confined lookup off to run the walk of single steps.
struct ConfinedDirHooks {
  bool beneathLookup = true;  // openat2 with RESOLVE_BENEATH where the kernel has it
};
ConfinedDirHooks& ConfinedHooks();

class ConfinedDir {
 public:
  ConfinedDir() = default;
  ~ConfinedDir();
  ConfinedDir(const ConfinedDir&) = delete;
  ConfinedDir& operator=(const ConfinedDir&) = delete;

  // The base: an existing directory, by its DOS path.
  int Open(std::string_view dosDir);
  // Enters relDosDir below the base ("DATA\SUB\"; "" for the base), making the missing
  // folders when make is set. A link that leads out of the base, or a "..", is refused
  // (LedOut); where the kernel cannot confine a lookup, every link on the way is refused.
  int Enter(std::string_view relDosDir, bool make);
  bool LedOut() const { return ledOut_; }
  // The folder entered last.
  int Fd() const { return fd_; }
  // The host name a DOS name opens in the folder entered, or the name as written for a new
  // entry (mustExist false). 2, or 3 for a new name with a wildcard.
  int EntryName(std::string_view dosName, bool mustExist, std::string& hostName) const;

 private:
  int Step(const std::string& hostName, const std::string& relHost);
  void CloseAll();
  int base_ = -1;
  int fd_ = -1;
  bool ledOut_ = false;
};

}  // namespace host
