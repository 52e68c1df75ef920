#!/bin/sh
# Runs a test program, and once more only when its run failed in the one way
# that is not the test's: GoogleTest said every test passed ("[  PASSED  ]",
# no "[  FAILED  ]") and then the build machine's C library asserted, as wine's
# host loader was seen to at a process's exit. Any other failure is the
# program's own and is its answer at once. Usage: wine-rerun.sh PROGRAM [ARG...]
#
# The host's assertion is told by its text on standard error, "Assertion
# `...' failed" (glibc's assert and ld.so's "Inconsistency detected by ld.so:
# ... Assertion `...' failed!"); a Windows program's own assert words it
# otherwise ("Assertion failed: ..."), so it is never taken for one.
#
# Both outputs pass through as they come, each to its own stream (test
# discovery reads standard output alone), and are kept for the decision.
set -u
kept=$(mktemp -d "${TMPDIR:-/tmp}/vantrelo-wine-run.XXXXXX") || exit 125
trap 'rm -rf "$kept"' EXIT
mkfifo "$kept/out.pipe" "$kept/err.pipe" || exit 125
tee "$kept/out" <"$kept/out.pipe" &
out=$!
tee "$kept/err" <"$kept/err.pipe" >&2 &
err=$!
"$@" >"$kept/out.pipe" 2>"$kept/err.pipe"
status=$?
wait "$out" "$err"
[ "$status" -eq 0 ] && exit 0

if grep -q '^\[  PASSED  \]' "$kept/out" &&
  ! grep -q '^\[  FAILED  \]' "$kept/out" &&
  grep -q "Assertion \`.*' failed" "$kept/err"; then
  echo "wine-rerun.sh: every test passed, then the host asserted at exit" \
    "(status $status): running the program once more" >&2
  "$@"
  exit
fi
exit "$status"
