#!/usr/bin/env bash
# Recent form's honesty, on an optimised build: how often its 100-match
# period claims a change where there is none, and how often it finds a late
# step in saves (400 generated 600-match histories each).
#
#   scripts/bench-recent.sh          # seed 1
#   SEED=7 scripts/bench-recent.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh tests
cmake --preset ci >/dev/null
cmake --build --preset ci --target vantrelo_recent_goals

build/ci/bin/vantrelo_recent_goals "${SEED:-1}"
