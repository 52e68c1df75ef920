# Cross-build for 64-bit Windows with mingw-w64 (posix threads), run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Header-only packages hold no code built for one machine, so the build
# machine's copies serve the Windows build as they are. Their headers sit in
# /usr/include among the build machine's C library headers, which must never
# reach the MinGW compiler; so each package's header folder and package files
# are linked into a root of their own in the build tree, and find_package is
# pointed there. Every other search stays inside the MinGW root.
set(_vantrelo_header_only_root ${CMAKE_BINARY_DIR}/header-only)
foreach(_vantrelo_pkg IN ITEMS nlohmann_json:nlohmann CLI11:CLI)
  string(REPLACE ":" ";" _vantrelo_pkg ${_vantrelo_pkg})
  list(GET _vantrelo_pkg 1 _vantrelo_headers)
  list(GET _vantrelo_pkg 0 _vantrelo_pkg)
  set(_vantrelo_config ${_vantrelo_header_only_root}/share/cmake/${_vantrelo_pkg})
  if(EXISTS /usr/share/cmake/${_vantrelo_pkg}
     AND EXISTS /usr/include/${_vantrelo_headers})
    file(MAKE_DIRECTORY ${_vantrelo_header_only_root}/include
         ${_vantrelo_header_only_root}/share/cmake)
    file(CREATE_LINK /usr/include/${_vantrelo_headers}
         ${_vantrelo_header_only_root}/include/${_vantrelo_headers} SYMBOLIC)
    file(CREATE_LINK /usr/share/cmake/${_vantrelo_pkg} ${_vantrelo_config}
         SYMBOLIC)
    set(${_vantrelo_pkg}_DIR ${_vantrelo_config}
        CACHE PATH "Header-only package, linked from the build machine")
  endif()
endforeach()

# Boost's Asio and Beast are header-only as well, but Debian's package files
# for Boost find their headers by their real place, all of /usr/include; so
# the header folder is linked into the same root and a package file of our
# own there names Boost::headers with that root alone.
if(EXISTS /usr/include/boost/version.hpp)
  set(_vantrelo_config ${_vantrelo_header_only_root}/share/cmake/Boost)
  file(MAKE_DIRECTORY ${_vantrelo_header_only_root}/include ${_vantrelo_config})
  file(CREATE_LINK /usr/include/boost
       ${_vantrelo_header_only_root}/include/boost SYMBOLIC)
  file(STRINGS /usr/include/boost/version.hpp _vantrelo_boost
       REGEX "^#define BOOST_LIB_VERSION \"[0-9_]+\"")
  string(REGEX MATCH "[0-9]+_[0-9]+" _vantrelo_boost "${_vantrelo_boost}")
  string(REPLACE "_" "." _vantrelo_boost "${_vantrelo_boost}")
  file(WRITE ${_vantrelo_config}/BoostConfig.cmake
    "if(NOT TARGET Boost::headers)\n"
    "  add_library(Boost::headers INTERFACE IMPORTED)\n"
    "  set_target_properties(Boost::headers PROPERTIES\n"
    "    INTERFACE_INCLUDE_DIRECTORIES ${_vantrelo_header_only_root}/include\n"
    "    INTERFACE_COMPILE_DEFINITIONS BOOST_ALL_NO_LIB)\n"
    "endif()\n")
  file(WRITE ${_vantrelo_config}/BoostConfigVersion.cmake
    "set(PACKAGE_VERSION ${_vantrelo_boost})\n"
    "if(NOT PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)\n"
    "  set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
    "endif()\n")
  set(Boost_DIR ${_vantrelo_config}
      CACHE PATH "Boost's headers, linked from the build machine")
endif()

# libstdc++, libgcc and winpthread go into every binary, so Vantrelo.dll, the
# host DLL and the test programs load with nothing but system DLLs beside
# them: on Windows as under wine.
foreach(_vantrelo_kind IN ITEMS EXE SHARED MODULE)
  set(CMAKE_${_vantrelo_kind}_LINKER_FLAGS_INIT "-static")
endforeach()

# Debian's wine64 package keeps its loader off PATH.
find_program(VANTRELO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT VANTRELO_WINE)
  find_program(VANTRELO_WINE NAMES wine64 wine)
endif()
# Every program run under wine, whether by test discovery during the build or
# by ctest, gets the build tree's own prefix, so results never depend on
# ~/.wine and two build trees never share one; wine's own chatter and its
# offers to install .NET and a browser engine are off.
set(VANTRELO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix
    CACHE PATH "Wine prefix the cross-built programs run in")
set(VANTRELO_WINE_ENV WINEPREFIX=${VANTRELO_WINEPREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml=)
if(VANTRELO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env ${VANTRELO_WINE_ENV} ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh
      ${VANTRELO_WINE})
endif()
