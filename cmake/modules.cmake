# Every folder is one library made of all its .cpp files, so that adding a module
# never means editing a build file. The programs (main_monitor.cpp, main_install.cpp,
# main_vkrsim.cpp, main_protdecode.cpp, main_logplot.cpp, main_fleet.cpp) are not modules.
function(cm_folder_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main_(monitor|install|vkrsim|protdecode|logplot|fleet)\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

# Links a folder library to others, whether it has sources yet or not.
function(cm_link name)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# A program the user starts (not a test or a bench): linked as CM_STATIC_RUNTIME says,
# as a static PIE where the tool chain can, else with the C++ runtime built in.
include(CheckLinkerFlag)
if(CM_STATIC_RUNTIME)
  check_linker_flag(CXX -static-pie CM_HAVE_STATIC_PIE)
  # Packed relative relocations: the start reads 1 KB of them instead of 130 KB.
  check_linker_flag(CXX "-static-pie;-Wl,-z,pack-relative-relocs" CM_HAVE_PACKED_RELOCS)
endif()
function(cm_program name)
  if(CM_STATIC_RUNTIME AND CM_HAVE_STATIC_PIE)
    # Without the unused parts of the C and C++ runtimes a start maps fewer pages.
    target_link_options(${name} PRIVATE -static-pie -Wl,--gc-sections)
    if(CM_HAVE_PACKED_RELOCS)
      target_link_options(${name} PRIVATE -Wl,-z,pack-relative-relocs)
    endif()
  elseif(CM_STATIC_RUNTIME)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# One GoogleTest program per test folder, made of all its .cpp files:
#   cm_test_folder(name [LABEL label] libraries...)
# The label goes on every test of the program; scripts/test.sh reruns only tests labelled
# "tmux" (they drive a real terminal, whose timing a loaded machine may upset).
include(GoogleTest)
find_package(GTest REQUIRED)
function(cm_test_folder name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL" "")
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} GTest::gtest GTest::gtest_main
                        Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # One variable per property: the discovery splits a value at every ";".
  set(props ENVIRONMENT "CM_BUILD_DIR=${PROJECT_BINARY_DIR}"
            ENVIRONMENT_MODIFICATION "CM_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}")
  if(arg_LABEL)
    list(APPEND props LABELS ${arg_LABEL})
  endif()
  # NO_PRETTY_VALUES: test names without GetParam()'s bytes (pointers that change per build),
  # so a flaky test is listed by a name that stays.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${props})
endfunction()
