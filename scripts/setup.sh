#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine; installs
# nothing that is already there. Pass "windows" to add the cross compiler and
# wine.
set -euo pipefail

packages=(cmake ninja-build g++ clang libgtest-dev libgmock-dev
  libbenchmark-dev nlohmann-json3-dev libcli11-dev libboost-dev clang-format
  python3 libclang-rt-14-dev valgrind chromium libpng-dev)
if [[ " $* " == *" windows "* ]]; then
  packages+=(g++-mingw-w64-x86-64-posix googletest wine64)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
