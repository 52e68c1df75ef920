#!/bin/sh
# The cross build's emulator: runs a Windows program under the wine loader
# given first, e.g. `wine-run.sh /usr/lib/wine/wine64 unit_tests.exe`, in the
# prefix named by WINEPREFIX.
#
# Under ctest the test run's own server is up already (the wine_server
# fixture, cmake/wine-server.sh), and the program just joins it. A program
# that finds no server running (the build's test discovery) starts one that
# stays half a minute after its last program ends, and has wine start its
# background services, both cut off from this program's output: whoever
# runs the program reads that output to its end, and would otherwise wait
# for them. A lock keeps two programs started at once from doing this twice.
#
# The program runs through wine-rerun.sh: a test program whose tests all
# passed before the host asserted at its exit runs once more, and that alone.
set -eu
wine=$1
shift
server=$(dirname "$wine")/wineserver
[ -x "$server" ] || server=wineserver
mkdir -p "$WINEPREFIX"
(
  flock 9
  if "$server" -p30 </dev/null >/dev/null 2>&1 9>&-; then
    "$wine" wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX/.vantrelo-server.lock"
exec sh "$(dirname "$0")/wine-rerun.sh" "$wine" "$@"
