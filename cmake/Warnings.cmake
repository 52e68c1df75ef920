# Warning flags every target of the project takes, as an interface target.
option(VANTRELO_WERROR "Treat warnings as errors" OFF)

add_library(vantrelo_warnings INTERFACE)
if(MSVC)
  target_compile_options(vantrelo_warnings INTERFACE /W4 $<$<BOOL:${VANTRELO_WERROR}>:/WX>)
else()
  target_compile_options(vantrelo_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
    $<$<BOOL:${VANTRELO_WERROR}>:-Werror>)
endif()
