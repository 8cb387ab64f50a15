#include "install/installer_state.h"

namespace inst {

InstallerState& TheInstaller() {
  static InstallerState state;
  return state;
}

void ResetInstaller() { TheInstaller() = InstallerState{}; }

void ResetPass(InstallerState& st) {
  st.pass = PassState{};
  st.ini.TITEL.clear();
  st.ini.COMCHECK.clear();
  st.ini.COPYFILES.clear();
  st.ini.BATNAME.clear();          // only PROGNAME and SPRPARAM carry over
  st.ini.PROGDIR.assign(1, '\\');  // not = "\\": GCC 12 warns falsely (-Wrestrict)
}

}  // namespace inst
