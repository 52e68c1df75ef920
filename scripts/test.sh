#!/usr/bin/env bash
# Every test: formatting, the optimised build with warnings as errors, the
# sanitizer build, the row-encoding fuzzer, and the Windows cross-build under
# wine. Installs what the programs and the tests need first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh tests windows

# Configure, build and test one preset.
preset() {
  cmake --preset "$1"
  cmake --build --preset "$1"
  ctest --preset "$1"
}

echo "== clang-format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== ci: build with warnings as errors, run every test"
preset ci

echo "== asan: AddressSanitizer, UBSan, LeakSanitizer"
preset asan

echo "== fuzz: row encoding under libFuzzer (clang), about a minute from the corpus"
preset fuzz

echo "== mingw: Windows x86-64 cross-build, every test under wine"
preset mingw

echo "== mingw: the Windows and the Linux simhost leave the same log"
# The bundled evening played by both builds; the logs must match byte for
# byte once the capture times, the only wall-clock values, are masked.
# simhost.exe runs in a wine server of its own, as the tests did, stopped at
# the end whatever happens.
root=$PWD
wine=$(sed -n 's/^VANTRELO_WINE:FILEPATH=//p' build/mingw/CMakeCache.txt)
wineserver=$(sed -n 's/^VANTRELO_WINESERVER:FILEPATH=//p' build/mingw/CMakeCache.txt)
export WINEPREFIX=$root/build/mingw/wineprefix WINEDEBUG=-all
compare_dir=$(mktemp -d "${TMPDIR:-/tmp}/vantrelo-compare.XXXXXX")
trap 'cmake/wine-server.sh "$wine" "$wineserver" stop; rm -rf "$compare_dir"' EXIT
cmake/wine-server.sh "$wine" "$wineserver" start
build/ci/bin/simhost --workdir "$compare_dir/linux" >/dev/null
(cd "$compare_dir" &&
  "$root/cmake/wine-run.sh" "$wine" "$root/build/mingw/bin/simhost.exe" \
    --workdir windows >/dev/null)
mask() { sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/T/g' "$1"; }
data=bakkesmod/data
diff <(ls "$compare_dir/linux/$data") <(ls "$compare_dir/windows/$data")
for log in "$compare_dir/linux/$data"/*.csv; do
  name=${log##*/}
  cmp <(mask "$log") <(mask "$compare_dir/windows/$data/$name")
  echo "$name: identical, $(wc -c <"$log") bytes"
done
