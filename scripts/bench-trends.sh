#!/usr/bin/env bash
# The trends' goals, on an optimised build: how often the test finds a
# planted step in saves and where it splits, how often it claims a change
# where there is none (200 generated 1,200-match histories each), and what
# the trends of 40,000 matches cost beside the report's summary of the same
# matches, measured in one run.
#
#   scripts/bench-trends.sh                 # seed 1, 9 repetitions
#   SEED=7 REPETITIONS=15 scripts/bench-trends.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh tests
cmake --preset ci >/dev/null
cmake --build --preset ci --target vantrelo_trends_bench vantrelo_trends_goals

build/ci/bin/vantrelo_trends_goals "${SEED:-1}"

out=$(mktemp "${TMPDIR:-/tmp}/vantrelo-bench-trends.XXXXXX.json")
trap 'rm -f "$out"' EXIT
build/ci/bin/vantrelo_trends_bench --benchmark_repetitions="${REPETITIONS:-9}" \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" \
  --benchmark_out_format=json "$@" >/dev/null

python3 - "$out" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
median = {b["run_name"]: b["real_time"] for b in data["benchmarks"]
          if b.get("aggregate_name") == "median"}
print("40,000 matches, median of the repetitions (ms):")
for name, ms in median.items():
    print(f"  {name:16s} {ms:8.3f}")
def ratio(a, b):
    return median[a] / median[b]
print(f"  trends / summary         {ratio('BM_Trends', 'BM_Summary'):.3f} (goal <= 0.25)")
print(f"  filling / summary        {ratio('BM_FillColumns', 'BM_Summary'):.3f}")
print(f"  trends / one column pass {ratio('BM_Trends', 'BM_SumColumns'):.1f}")
PY
