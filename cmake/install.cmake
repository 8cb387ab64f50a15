# Install rules. On PATH every program carries the prefix "charger-": the installer's own
# name would otherwise shadow install(1). Inside, the programs keep their names.
include(GNUInstallDirs)
set(CM_COMMAND_PREFIX "charger-")
set(CM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/charger-monitor)

find_program(CM_HELP2MAN help2man)
set(CM_MAN_PAGES)

# The program under its command name, and its manual page made from its --help and
# --version (with the sections of man/NAME.h2m), so page and help never drift apart.
function(cm_install_program target name summary)
  if(NOT TARGET ${target})
    return()
  endif()
  set(command ${CM_COMMAND_PREFIX}${name})
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${command})
  if(NOT CM_HELP2MAN)
    return()
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${command}.1)
  set(include ${PROJECT_SOURCE_DIR}/man/${name}.h2m)
  # help2man names the page after the file it runs: a link with the command's name. A
  # program that does not end on --help fails the build instead of hanging it.
  set(link ${PROJECT_BINARY_DIR}/man/bin/${command})
  add_custom_command(OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man/bin
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${target}> ${link}
    COMMAND ${CMAKE_COMMAND} -E env LANG=C LC_ALL=C LC_MESSAGES=C timeout 60
            ${CM_HELP2MAN} --no-info --section=1 --name=${summary} --include=${include}
            --version-string=${CM_VERSION_TEXT} --output=${page} ${link}
    COMMAND gzip -9nf --keep ${page}
    DEPENDS ${target} ${include}
    COMMENT "Manual page ${command}.1"
    VERBATIM)
  add_custom_target(man_${name} ALL DEPENDS ${page})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(CM_MAN_PAGES ${CM_MAN_PAGES} ${page} PARENT_SCOPE)
endfunction()

cm_install_program(monitor monitor "listen to a charger on a serial port and show its reports")
cm_install_program(install_program install "install a distribution driven by INSTALL.INI")
cm_install_program(vkrsim vkrsim "play a charger's serial reports into a pty, a device or a file")
cm_install_program(protdecode protdecode "decode a protocol file or capture into a data log")
cm_install_program(logplot logplot "draw a data log as an SVG chart")
cm_install_program(fleet fleet "show every charger under a broker root in one table")

install(FILES README.md DESTINATION ${CM_DOC_DIR})
# One bash completion file for every program, found by bash-completion under each name.
foreach(command monitor install vkrsim protdecode logplot fleet)
  install(FILES contrib/bash-completion/charger-monitor
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${CM_COMMAND_PREFIX}${command})
endforeach()
install(DIRECTORY tools/sample_dist/ DESTINATION ${CM_DOC_DIR}/examples/sample_dist)
foreach(dir examples contrib)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir})
    install(DIRECTORY ${dir}/ DESTINATION ${CM_DOC_DIR}/${dir})
  endif()
endforeach()

# The headless monitor as a service: the unit and its template for one monitor per bay,
# the system user and its folders; the package's postinst makes them at once.
install(FILES contrib/charger-monitor.service contrib/charger-monitor@.service
        DESTINATION lib/systemd/system)
install(FILES contrib/charger-monitor.sysusers DESTINATION lib/sysusers.d RENAME charger-monitor.conf)
install(FILES contrib/charger-monitor.tmpfiles DESTINATION lib/tmpfiles.d RENAME charger-monitor.conf)
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/postinst)

if(CM_MAN_PAGES)
  # Every page must read without a single warning of the formatter.
  string(JOIN "," pages ${CM_MAN_PAGES})
  add_test(NAME ManPages.FormatWithoutWarnings
    COMMAND ${CMAKE_COMMAND} -DPAGES=${pages} -P ${PROJECT_SOURCE_DIR}/cmake/check_man.cmake)
  add_test(NAME ManPages.NameTheInstalledCommand
    COMMAND ${CMAKE_COMMAND} -DPAGES=${pages} -P ${PROJECT_SOURCE_DIR}/cmake/check_man_names.cmake)
endif()

# The units verified and scored where systemd-analyze is there (no running systemd needed).
find_program(CM_SYSTEMD_ANALYZE systemd-analyze)
if(CM_SYSTEMD_ANALYZE AND TARGET monitor)
  add_test(NAME Units.VerifiedAndExposureBelowFour
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/scripts/check_units.sh ${PROJECT_SOURCE_DIR}
            $<TARGET_FILE:monitor>)
endif()
