# cmake -DPAGES=a.1,b.1 -P check_man.cmake: fails when groff warns about a page.
find_program(GROFF groff REQUIRED)
string(REPLACE "," ";" pages "${PAGES}")
foreach(page ${pages})
  execute_process(COMMAND ${GROFF} -man -ww -z ${page}
    RESULT_VARIABLE status ERROR_VARIABLE warnings OUTPUT_QUIET)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page}: groff says:\n${warnings}")
  endif()
  message(STATUS "${page}: no warnings")
endforeach()
