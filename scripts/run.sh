#!/usr/bin/env bash
# Builds the module and simhost, then plays the bundled scenario in a fresh
# folder and shows the log it leaves.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset ci >/dev/null
cmake --build --preset ci --target simhost Vantrelo

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/vantrelo-run.XXXXXX")
build/ci/bin/simhost --workdir "$run_dir"
echo
echo "Log left in $run_dir/bakkesmod/data:"
head -n 5 "$run_dir"/bakkesmod/data/Vantrelo-Matches-*.csv
