#!/usr/bin/env bash
# Every test: formatting, the optimised build with warnings as errors, the
# sanitizer build, the row-encoding fuzzer, and the Windows cross-build under
# wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh windows

echo "== clang-format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== ci: build with warnings as errors, run every test"
cmake --preset ci
cmake --build --preset ci
ctest --preset ci

echo "== asan: AddressSanitizer, UBSan, LeakSanitizer"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan

echo "== fuzz: row encoding under libFuzzer (clang), about a minute from the corpus"
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz

echo "== mingw: Windows x86-64 cross-build, every test under wine"
cmake --preset mingw
cmake --build --preset mingw
ctest --preset mingw
