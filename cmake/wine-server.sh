#!/bin/sh
# The wine server a test run's Windows programs share, in the prefix named by
# WINEPREFIX: `wine-server.sh WINE WINESERVER start` before the first test,
# `... stop` after the last (ctest's wine_server fixture, and scripts/test.sh
# around the programs it runs itself).
#
# start: a server still running from the build's test discovery would end
# 30 s after its last program, perhaps in the middle of the tests, so it is
# stopped first. The new one stays until `stop`; wineboot brings up wine's
# services once, cut off from every output, so no test program starts them
# and no test runner waits on a pipe they hold.
set -eu
wine=$1
server=$2
case $3 in
start)
  mkdir -p "$WINEPREFIX"
  "$server" -k </dev/null >/dev/null 2>&1 || true
  "$server" -w
  "$server" -p </dev/null >/dev/null 2>&1
  "$wine" wineboot </dev/null >/dev/null 2>&1
  ;;
stop)
  # Ends the server and any program of the prefix still running.
  "$server" -k </dev/null >/dev/null 2>&1 || true
  "$server" -w
  ;;
*)
  echo "usage: wine-server.sh WINE WINESERVER start|stop" >&2
  exit 2
  ;;
esac
