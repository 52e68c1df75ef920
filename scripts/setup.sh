#!/usr/bin/env bash
# Installs what is missing on a Debian machine, and nothing that is there
# already, so it can run before every build.
#
#   scripts/setup.sh                what building the programs needs (the
#                                   module, simhost, vantrelo-report)
#   scripts/setup.sh tests          and what the tests and benchmarks need
#   scripts/setup.sh tests windows  and the Windows cross-build with wine
set -euo pipefail

# Compilers and build tools, the libraries the programs build with, and npm,
# which the build uses to fetch the page's chart.
packages=(g++ cmake ninja-build nlohmann-json3-dev libcli11-dev libboost-dev)
for group in "$@"; do
  case $group in
  tests)
    # GoogleTest and Google Benchmark; clang and its runtime for the fuzzer;
    # the formatting check; valgrind; Python and libpng, which tests read
    # logs and pages with; Chromium, its driver and Selenium for the page.
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang
      libclang-rt-14-dev clang-format valgrind python3 libpng-dev chromium
      chromium-driver python3-selenium)
    ;;
  windows)
    # The cross compiler, GoogleTest's sources to build with it, and wine.
    packages+=(g++-mingw-w64-x86-64-posix googletest wine64)
    ;;
  *)
    echo "setup: unknown group '$group' (groups: tests, windows)" >&2
    exit 2
    ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$p")
done
# Only when no npm is on PATH at all: a Node.js installed from elsewhere
# brings its own npm, and Debian's npm package conflicts with that Node.js.
command -v npm >/dev/null || missing+=(npm)

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
