# GoogleTest for a cross build, compiled with the target's compiler from
# Debian's googletest source package: the build machine's libgtest is built
# for the build machine. Afterwards every find_package(GTest) in the project
# resolves to these targets (GTest::gtest, GTest::gtest_main, GTest::gmock,
# GTest::gmock_main).
include_guard(GLOBAL)

set(VANTRELO_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${VANTRELO_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR
    "No GoogleTest sources in ${VANTRELO_GOOGLETEST_SOURCE}: install Debian's "
    "googletest package (scripts/setup.sh windows does).")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# SYSTEM: its headers are the project's tests' system headers, outside the
# project's warnings; EXCLUDE_FROM_ALL: only what a test links is built.
add_subdirectory(${VANTRELO_GOOGLETEST_SOURCE}
  ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# A package file in the build tree for find_package(GTest) to find: the
# targets above already exist, so it only confirms them.
set(_vantrelo_gtest_config ${CMAKE_BINARY_DIR}/googletest-config)
file(WRITE ${_vantrelo_gtest_config}/GTestConfig.cmake
  "# Written by cmake/GoogleTestFromSource.cmake.\n"
  "foreach(_t gtest gtest_main gmock gmock_main)\n"
  "  if(NOT TARGET GTest::\${_t})\n"
  "    set(GTest_FOUND FALSE)\n"
  "    set(GTest_NOT_FOUND_MESSAGE \"GTest::\${_t} is not defined\")\n"
  "  endif()\n"
  "endforeach()\n")
set(GTest_DIR ${_vantrelo_gtest_config} CACHE PATH
    "GoogleTest built from source for the cross build" FORCE)
