# The page's chart library, fetched by npm from tools/report's lock file into
# the build tree at configure time (once: a build tree that has it keeps it),
# and the page's browser files turned into a C++ source at build time.
include_guard(GLOBAL)

# Cached, so the tests' folder sees them too.
set(VANTRELO_NPM_DIR ${PROJECT_BINARY_DIR}/npm CACHE INTERNAL "")
set(VANTRELO_UPLOT_DIR ${VANTRELO_NPM_DIR}/node_modules/uplot CACHE INTERNAL "")

# Fetches the packages the lock file pins, with their integrity checked, when
# the build tree has not got them or the lock file changed since.
function(vantrelo_npm_ci source_dir)
  set(_lock ${source_dir}/package-lock.json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${source_dir}/package.json ${_lock})
  file(SHA256 ${_lock} _want)
  set(_stamp ${VANTRELO_NPM_DIR}/lock.sha256)
  if(EXISTS ${_stamp} AND EXISTS ${VANTRELO_UPLOT_DIR}/dist/uPlot.iife.min.js)
    file(READ ${_stamp} _have)
    if(_have STREQUAL _want)
      return()
    endif()
  endif()
  find_program(VANTRELO_NPM npm)
  if(NOT VANTRELO_NPM)
    message(FATAL_ERROR "npm is needed to fetch the page's chart library "
      "(scripts/setup.sh installs it)")
  endif()
  file(MAKE_DIRECTORY ${VANTRELO_NPM_DIR})
  file(COPY ${source_dir}/package.json ${_lock} DESTINATION ${VANTRELO_NPM_DIR})
  message(STATUS "Fetching the page's chart library: npm ci in ${VANTRELO_NPM_DIR}")
  execute_process(
    COMMAND ${VANTRELO_NPM} ci --no-audit --no-fund --ignore-scripts
    WORKING_DIRECTORY ${VANTRELO_NPM_DIR}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${VANTRELO_NPM_DIR}:\n${_out}")
  endif()
  file(WRITE ${_stamp} "${_want}")
endfunction()

# Writes `output`, a C++ source defining, for each NAME FILE pair, the
# function `std::string_view NAME()` in vantrelo::report that returns the
# file's bytes exactly. Runs at build time and again when a file changes.
function(vantrelo_embed_files output)
  set(_pairs ${ARGN})
  set(_files)
  list(LENGTH _pairs _count)
  math(EXPR _last "${_count} - 1")
  foreach(_i RANGE 1 ${_last} 2)
    list(GET _pairs ${_i} _file)
    list(APPEND _files ${_file})
  endforeach()
  string(REPLACE ";" "|" _joined "${_pairs}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} "-DPAIRS=${_joined}"
      -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
    DEPENDS ${_files} ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
    COMMENT "Embedding the page's scripts and styles"
    VERBATIM)
endfunction()
