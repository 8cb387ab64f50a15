#include "install/setup_mode.h"

#include "install/batch_file.h"
#include "install/notes.h"
#include "toolkit/string_helpers.h"

namespace inst {

namespace {

// Whether one entry of a PATH value names the directory: C:\MONITOR is not C:\MON.
bool PathHoldsDir(const std::string& pathValue, const std::string& dir) {
  const std::string wanted = tk::UpperStr(dir);
  size_t start = 0;
  while (start <= pathValue.size()) {
    size_t end = pathValue.find(';', start);
    if (end == std::string::npos) end = pathValue.size();
    std::string entry = tk::UpperStr(tk::StripBlanks(pathValue.substr(start, end - start)));
    if (entry.size() > 3 && entry.back() == '\\') entry.pop_back();
    if (!entry.empty() && entry == wanted) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

void ChooseSetupMode(InstallerState& st, uint16_t actionKey) {
  PassState& p = st.pass;
  p.AdaptPath = false;
  p.MakeBatch = false;
  // Startable already, whatever was chosen.
  if (PathHoldsDir(p.PathValue, p.TargetDir)) return;
  FindBatchInPath(p);
  p.AdaptPath = !p.BatchInPath;
  p.MakeBatch = true;
  switch (actionKey) {
    case kKeyPath:
      p.AdaptPath = true;
      p.MakeBatch = false;
      break;
    case kKeyBatch:
      p.AdaptPath = false;
      p.MakeBatch = true;
      break;
    case kKeyFiles:
      p.AdaptPath = false;
      p.MakeBatch = false;
      break;
    default: break;
  }
}

std::vector<std::string> ClosingHintTexts(const InstallerState& st) {
  const PassState& p = st.pass;
  if (st.options.english) {
    if (!p.AdaptPath && !p.MakeBatch)
      return {"You may have to change the PATH or to make a batchfile. "};
    if (p.AdaptPath) return {"You may have to restart Your computer to activate the new PATH. "};
    return {};
  }
  const size_t found = p.PathValue.find(p.TargetDir);
  const size_t position = found == std::string::npos ? 0 : found + 1;
  if (!p.AdaptPath && !p.MakeBatch && !p.BatchInPath &&
      p.PathValue.find(p.TargetDir + ";") == std::string::npos &&
      p.PathValue.size() >= position + p.TargetDir.size()) {
    return {"Sie m\x81ssen allenfalls noch den PATH anpassen oder ein Batchfile erstellen."};
  }
  if (p.AdaptPath)
    return {"Sie m\x81ssen allenfalls noch Ihren Computer neu starten um PATH zu aktivieren."};
  return {};
}

void ClosingHints(const InstallerState& st) {
  for (const std::string& hint : ClosingHintTexts(st)) ShowNote(hint);
}

}  // namespace inst
