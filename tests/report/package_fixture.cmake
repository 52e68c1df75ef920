# Makes the zip players get and unpacks it for the package test, the way a
# player would: `cmake -DBUILD_DIR=<mingw build> -DUNPACK_DIR=<dir> -P
# package_fixture.cmake`. The zip is built by the build tree's own `package`
# target; the folder is emptied first, so nothing from an earlier run stays.
foreach(var BUILD_DIR UNPACK_DIR ZIP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not set")
  endif()
endforeach()
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target package
  RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT built EQUAL 0 OR NOT EXISTS ${ZIP})
  message(FATAL_ERROR "no ${ZIP} from the package target:\n${output}")
endif()
file(REMOVE_RECURSE ${UNPACK_DIR})
file(MAKE_DIRECTORY ${UNPACK_DIR})
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${UNPACK_DIR})
message(STATUS "${ZIP} unpacked into ${UNPACK_DIR}")
