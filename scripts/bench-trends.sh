#!/usr/bin/env bash
# The trends' goals, on an optimised build: how often the test finds a
# planted step in saves and where it splits, how often it claims a change
# where there is none (200 generated 1,200-match histories each), which step
# halfway through 600-match histories it finds half the time beside the step
# the figures call detectable (400 histories a step), and what the trends of
# 40,000 matches cost beside the report's summary of the same matches,
# measured in one run.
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
# The benchmark writes its log beside the temporary files.
trap 'rm -f "$out" "${TMPDIR:-/tmp}/vantrelo-trends-bench.csv"' EXIT
build/ci/bin/vantrelo_trends_bench --benchmark_repetitions="${REPETITIONS:-9}" \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" \
  --benchmark_out_format=json "$@" >/dev/null

# Wall and CPU time: on a machine shared with other work the CPU time is
# the steadier measure, so the ratios use it.
python3 - "$out" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
wall, cpu = {}, {}
for b in data["benchmarks"]:
    if b.get("aggregate_name") == "median":
        wall[b["run_name"]] = b["real_time"]
        cpu[b["run_name"]] = b["cpu_time"]
print("40,000 matches, medians of the repetitions:  wall ms    CPU ms")
for name in wall:
    print(f"  {name:40s} {wall[name]:8.3f}  {cpu[name]:8.3f}")
def ratio(a, b):
    return cpu[a] / cpu[b]
# The trends' whole cost in the report: the summary's pass with them less
# the same pass without, set against the rest of the read and summary.
whole = cpu["BM_Summary"] - cpu["BM_SummaryWithoutTrends"]
rest = cpu["BM_ReadAndSummary"] - whole
print("CPU time ratios:")
print(f"  trends in the pass (columns kept and computed) / the rest of the log read and summary  {whole / rest:.3f} (goal <= 0.25)")
print(f"  computing alone / log read and summary  {ratio('BM_Trends', 'BM_ReadAndSummary'):.3f}")
print(f"  filling the columns / log read and summary  {ratio('BM_FillColumns', 'BM_ReadAndSummary'):.3f}")
print(f"  trends / one pass summing the columns  {ratio('BM_Trends', 'BM_SumColumns'):.1f}")
PY
