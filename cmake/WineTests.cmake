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
# prefix. Test discovery runs each test program right after linking it, and
# the first program wine starts would otherwise create the prefix, as many
# times over as programs link in parallel.
function(vantrelo_wait_for_wine_prefix dir)
  if(NOT VANTRELO_UNDER_WINE)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      add_dependencies(${target} wineprefix)
    endif()
  endforeach()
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
endif()
