# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer, with the
# standard library's own checks, as an interface target every target links:
# empty unless VANTRELO_SANITIZE is on; any report fails the run.
option(VANTRELO_SANITIZE "Build with ASan, UBSan and LSan" OFF)

add_library(vantrelo_sanitizers INTERFACE)
if(VANTRELO_SANITIZE)
  set(_vantrelo_san -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  target_compile_options(vantrelo_sanitizers INTERFACE ${_vantrelo_san})
  target_link_options(vantrelo_sanitizers INTERFACE ${_vantrelo_san})
  target_compile_definitions(vantrelo_sanitizers INTERFACE _GLIBCXX_ASSERTIONS)
endif()
