# A Debian package of every program: scripts/package.sh, or cpack in a build tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME charger-monitor)
set(CPACK_PACKAGE_VERSION ${CM_VERSION_TEXT})
set(CPACK_PACKAGE_CONTACT "Charger monitor developers <charger-monitor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Text-mode monitor and installer for battery chargers")
set(CPACK_PACKAGE_DESCRIPTION
  "A monitor that listens to a charger on a serial port, decodes its reports and shows them on\n full-screen text pages with CSV data logs, an on/off log and a supervised temperature test;\n an installer driven by INSTALL.INI; a charger simulator; offline tools for protocol files\n and data logs.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
