# Run as a script (cmake -P) by vantrelo_embed_files: each file's bytes as a
# char array, so any byte survives and no string-literal limit applies.
# OUTPUT: the source to write; PAIRS: NAME|FILE|NAME|FILE...
string(REPLACE "|" ";" _pairs "${PAIRS}")
list(LENGTH _pairs _count)
math(EXPR _last "${_count} - 1")
set(_body "// Generated at build time from the page's browser files; not edited.\n")
string(APPEND _body "#include <string_view>\n\nnamespace vantrelo::report {\n")
foreach(_i RANGE 0 ${_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET _pairs ${_i} _name)
  list(GET _pairs ${_j} _file)
  file(READ ${_file} _hex HEX)
  string(LENGTH "${_hex}" _digits)
  math(EXPR _size "${_digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _bytes "${_hex}")
  # Lines of 16 bytes keep the source readable by tools (CMake's regular
  # expressions have no counted repeat).
  string(REPEAT "'[^']+'," 16 _line)
  string(REGEX REPLACE "(${_line})" "\\1\n" _bytes "${_bytes}")
  string(APPEND _body "\nnamespace {\nconstexpr char k_${_name}[] = {\n"
    "${_bytes}'\\0'};\n}  // namespace\n"
    "std::string_view ${_name}() { return {k_${_name}, ${_size}}; }\n")
endforeach()
string(APPEND _body "\n}  // namespace vantrelo::report\n")
# Written only when changed, so an unchanged file rebuilds nothing.
set(_old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} _old)
endif()
if(NOT _old STREQUAL _body)
  file(WRITE ${OUTPUT} "${_body}")
endif()
