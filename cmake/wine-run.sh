#!/bin/sh
# The cross build's emulator: runs a Windows program under the wine loader
# given first, e.g. `wine-run.sh /usr/lib/wine/wine64 unit_tests.exe`, in the
# prefix named by WINEPREFIX.
#
# The first program to find no wine server running starts one that stays half
# a minute after its last program ends, and has wine start its background
# services, both cut off from this program's output: a test runner reads that
# output to its end, and would otherwise wait for them. Every later test run
# then skips wine's start-up (about 0.1 s instead of seconds), and nothing is
# left running for long once the tests are done. A lock keeps two programs
# started at once from doing this twice.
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
exec "$wine" "$@"
