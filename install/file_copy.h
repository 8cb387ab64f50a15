#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "install/installer_state.h"
#include "platform/dos_file.h"

// Copying the files of one file pattern from the distribution into the installation.
namespace inst {

constexpr size_t kCopyBufferSize = 32768;

// Writes one block to the target; returns how many bytes it wrote.
using BlockWriter = std::function<size_t(host::DosFile& target, std::string_view block)>;

struct FileCopy {
  std::vector<char> buffer = std::vector<char>(kCopyBufferSize);  // reused for every file
  BlockWriter writer;                                             // empty: DosFile::Write
};
FileCopy& TheFileCopy();
void ResetCopier();

// Copies source to target in blocks of the buffer's size, until a read returns less. A
// block written short (a full disk) ends in IoFailure 101 unless the file names a code.
void CopyBlocks(host::DosFile& source, host::DosFile& target, const std::string& targetName);
// The source and target directory of a file pattern, each ending with "\".
struct CopyDirs {
  std::string source;   // source directory
  std::string pattern;  // name and extension of the files to copy
  std::string target;   // target directory (relative to the installation directory)
  std::string below;    // the same below the installation directory, "" for itself
};
CopyDirs CopyDirsOf(const PassState& p, const std::string& fileSpec);
// Copies every plain file that matches the file pattern; for a program, writes its
// batch file first when MakeBatch is set.
void CopyFileSet(InstallerState& st, const std::string& fileSpec, bool isProgram);

}  // namespace inst
