# Running a Windows cross build's test programs under wine: the prefix they
# run in, made once per build tree, and the paths they see.
include_guard(GLOBAL)

# True when test programs are Windows programs run through an emulator.
set(VANTRELO_UNDER_WINE FALSE)
if(CMAKE_CROSSCOMPILING AND WIN32)
  if(NOT VANTRELO_WINE)
    message(FATAL_ERROR "The Windows tests run under wine, which is not "
      "installed: install wine64 (scripts/setup.sh windows does).")
  endif()
  set(VANTRELO_UNDER_WINE TRUE)
endif()

# Sets <out> to <path> (a build-machine path) as a test program sees it: wine
# shows the build machine's root as drive Z:, and a test that has moved to a
# temporary folder on C: would read "/work/..." as C:\work\...
function(vantrelo_runtime_path out path)
  if(VANTRELO_UNDER_WINE)
    set(${out} "Z:${path}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

# Makes every executable target defined in <dir> and below wait for the wine
# prefix, and every test GoogleTest finds in them run within the test run's
# wine server (the fixture below). Test discovery runs each test program
# right after linking it, and the first program wine starts would otherwise
# create the prefix, as many times over as programs link in parallel. Call it
# at the end of a folder's CMakeLists.txt, once its tests are declared.
function(vantrelo_wait_for_wine_prefix dir)
  if(NOT VANTRELO_UNDER_WINE)
    return()
  endif()
  get_property(done DIRECTORY ${dir} PROPERTY VANTRELO_WINE_TESTS_DONE)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(programs "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      add_dependencies(${target} wineprefix)
      list(APPEND programs ${target})
    endif()
  endforeach()
  if(NOT done AND programs)
    # Discovered tests exist only when ctest reads the folder: a file read
    # after GoogleTest's own gives them the fixture then, through the list
    # of names gtest_discover_tests leaves in <target>_TESTS.
    get_property(binary_dir DIRECTORY ${dir} PROPERTY BINARY_DIR)
    set(script ${binary_dir}/wine_server_fixture.cmake)
    file(WRITE ${script} "foreach(program ${programs})
  if(DEFINED \${program}_TESTS)
    set_tests_properties(\${\${program}_TESTS}
      PROPERTIES FIXTURES_REQUIRED wine_server)
  endif()
endforeach()
")
    set_property(DIRECTORY ${dir} APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    set_property(DIRECTORY ${dir} PROPERTY VANTRELO_WINE_TESTS_DONE TRUE)
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    vantrelo_wait_for_wine_prefix(${subdir})
  endforeach()
endfunction()

if(VANTRELO_UNDER_WINE AND NOT TARGET wineprefix)
  get_filename_component(_vantrelo_wine_dir ${VANTRELO_WINE} DIRECTORY)
  find_program(VANTRELO_WINESERVER NAMES wineserver wineserver64
    PATHS ${_vantrelo_wine_dir} /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT VANTRELO_WINESERVER)
    find_program(VANTRELO_WINESERVER NAMES wineserver wineserver64)
  endif()
  if(NOT VANTRELO_WINESERVER)
    message(FATAL_ERROR "wineserver not found: install wine64 (scripts/setup.sh windows)")
  endif()
  # wineboot returns while the prefix's own processes still run; waiting for
  # the server (started here without the test runs' longer keep-alive) leaves
  # a finished prefix behind.
  set(_vantrelo_prefix_done ${VANTRELO_WINEPREFIX}/system.reg)
  add_custom_command(OUTPUT ${_vantrelo_prefix_done}
    COMMAND env ${VANTRELO_WINE_ENV} ${VANTRELO_WINE} wineboot --init
    COMMAND env ${VANTRELO_WINE_ENV} ${VANTRELO_WINESERVER} -w
    COMMENT "Creating the wine prefix ${VANTRELO_WINEPREFIX}"
    VERBATIM)
  add_custom_target(wineprefix ALL DEPENDS ${_vantrelo_prefix_done})

  # One wine server for the whole test run: started before the first test,
  # with wine's services up, and kept until the last test ends, so no test
  # starts a server or races one that is shutting down.
  set(_vantrelo_wine_server sh ${CMAKE_CURRENT_LIST_DIR}/wine-server.sh
    ${VANTRELO_WINE} ${VANTRELO_WINESERVER})
  add_test(NAME wine.server.start
    COMMAND env ${VANTRELO_WINE_ENV} ${_vantrelo_wine_server} start)
  add_test(NAME wine.server.stop
    COMMAND env ${VANTRELO_WINE_ENV} ${_vantrelo_wine_server} stop)
  set_tests_properties(wine.server.start PROPERTIES
    FIXTURES_SETUP wine_server LABELS "unit;e2e;windows")
  set_tests_properties(wine.server.stop PROPERTIES
    FIXTURES_CLEANUP wine_server LABELS "unit;e2e;windows")
endif()
