# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer for every
# target, with the standard library's own checks; any report fails the run.
option(VANTRELO_SANITIZE "Build with ASan, UBSan and LSan" OFF)

if(VANTRELO_SANITIZE)
  set(_vantrelo_san -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${_vantrelo_san})
  add_link_options(${_vantrelo_san})
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()
