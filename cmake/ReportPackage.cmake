# The zip players get (target `package`, Windows builds):
# Vantrelo-<version>-win64.zip with vantrelo-report.exe, the player's guide
# and the license notice of the chart library built into the program (taken
# from the package npm fetched), and nothing else. The module is left out: this build of it is made
# against the project's own host layer and cannot load in the real host.
include_guard(GLOBAL)

install(TARGETS vantrelo-report RUNTIME DESTINATION . COMPONENT report)
# The guide with CR LF line ends, as Windows' own text tools expect.
file(READ ${PROJECT_SOURCE_DIR}/docs/player-guide.txt _vantrelo_guide)
string(REPLACE "\n" "\r\n" _vantrelo_guide "${_vantrelo_guide}")
file(WRITE ${PROJECT_BINARY_DIR}/package-files/README.txt "${_vantrelo_guide}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/docs/player-guide.txt)
install(FILES ${PROJECT_BINARY_DIR}/package-files/README.txt
  DESTINATION . COMPONENT report)
install(FILES ${VANTRELO_UPLOT_DIR}/LICENSE DESTINATION . COMPONENT report
  RENAME uPlot-LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Vantrelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Vantrelo-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# The program without its debugging information: a tenth of the size.
set(CPACK_STRIP_FILES ON)
# Only the report's files, whatever else gets install rules one day.
set(CPACK_COMPONENTS_ALL report)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
