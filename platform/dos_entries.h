#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"

// Directory entries through DOS names: existence, erase, rename, directories, attributes,
// stamps, and the directory search.
namespace host {

bool FileExists(std::string_view dosPath);  // a file or directory
int EraseFile(std::string_view dosPath);
int RenameFile(std::string_view from, std::string_view to);
int MakeDir(std::string_view dosPath);
int RemoveDir(std::string_view dosPath);

// Attributes from the host: directory, read-only (no owner write bit), hidden (leading dot),
// archive (every regular file). Setting read-only clears/sets the write bits; others ignored.
int GetFileAttr(std::string_view dosPath, uint8_t& attr);
int SetFileAttr(std::string_view dosPath, uint8_t attr);

int GetFileTime(std::string_view dosPath, uint32_t& packed);
int SetFileTime(std::string_view dosPath, uint32_t packed);
int GetFileSize(std::string_view dosPath, int64_t& size);

// FindFirst/FindNext over "DIR\PATTERN". error 18 when no (more) entries; "." and ".." are
// listed for subdirectories when the mask has the directory bit. A name without wildcards
// finds its entry the way a path resolves (long host names too).
class DirSearch {
 public:
  int FindFirst(std::string_view dosPattern, uint8_t attrMask, SearchRec& rec);
  int FindNext(SearchRec& rec);

 private:
  std::vector<SearchRec> entries_;
  size_t next_ = 0;
};

// Tree walks never enter a symlinked directory, nor /proc, /sys or /dev, nor "." or "..".
bool TreeWalkMayEnter(const SearchRec& dir);

}  // namespace host
