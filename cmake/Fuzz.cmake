# libFuzzer targets: clang only, each built with AddressSanitizer and
# UndefinedBehaviorSanitizer, any report stopping the run.
include_guard(GLOBAL)

option(VANTRELO_BUILD_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(VANTRELO_BUILD_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR
    "VANTRELO_BUILD_FUZZ needs clang (libFuzzer); configure with "
    "CMAKE_CXX_COMPILER=clang++, e.g. `cmake --preset fuzz`.")
endif()

# Builds fuzzer <target> from <sources>; the fuzzing engine supplies main.
function(vantrelo_add_fuzzer target)
  add_executable(${target} ${ARGN})
  set(_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  target_compile_options(${target} PRIVATE ${_flags})
  target_link_options(${target} PRIVATE ${_flags})
  target_link_libraries(${target} PRIVATE vantrelo_warnings)
endfunction()
