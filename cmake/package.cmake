# A Debian package of every program: scripts/package.sh, or cpack in a build tree.
set(CM_DEBIAN_VERSION ${CM_VERSION_TEXT}-1)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME charger-monitor)
set(CPACK_PACKAGE_VERSION ${CM_VERSION_TEXT})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "Charger monitor developers <charger-monitor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Text-mode monitor and installer for battery chargers")
set(CPACK_PACKAGE_DESCRIPTION
  "A monitor that listens to a charger on a serial port, decodes its reports\nand shows them on full-screen text pages with CSV data logs, an on/off log\nand a supervised temperature test; an installer driven by INSTALL.INI; a\ncharger simulator; offline tools for protocol files and data logs.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The machine's option file lies in /etc, outside the /usr prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/conffiles)
# install(PROGRAMS) files are no targets, which CPACK_STRIP_FILES leaves alone.
set(CPACK_CM_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/strip.cmake)

# What Debian wants beside the programs: the copyright, a changelog of the package's
# version, the lintian overrides, and the option file as a conffile.
set(CM_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog.Debian)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.Debian.in ${CM_CHANGELOG} @ONLY)
execute_process(COMMAND gzip -9nf --keep ${CM_CHANGELOG})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${CM_CHANGELOG}.gz DESTINATION ${CM_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME charger-monitor)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/monitor.ini DESTINATION /etc/charger-monitor)
include(CPack)
