#!/usr/bin/env bash
# Installs what building the programs needs, builds the module, simhost and
# vantrelo-report (no tests), then plays the bundled scenario in a fresh
# folder, shows the log it leaves, and runs the report there as a player
# would in the game's folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset programs >/dev/null
cmake --build --preset programs

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/vantrelo-run.XXXXXX")
build/programs/bin/simhost --workdir "$run_dir"
echo
echo "Log left in $run_dir/bakkesmod/data:"
head -n 5 "$run_dir"/bakkesmod/data/Vantrelo-Matches-*.csv

# The report finds the log in bakkesmod/data under the folder it runs in,
# prints the summary and writes the page.
echo
echo "vantrelo-report --html evening.html, run in $run_dir:"
echo
report=$PWD/build/programs/bin/vantrelo-report
(cd "$run_dir" && "$report" --html evening.html)
