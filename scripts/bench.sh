#!/usr/bin/env bash
# Runs the plugin benchmarks on an optimised build and prints each median
# beside the ratios that matter: capture over its host calls, completion over
# the job's floor, and completion with a large log over an empty one.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh tests
cmake --preset ci >/dev/null
cmake --build --preset ci --target vantrelo_bench

out=$(mktemp "${TMPDIR:-/tmp}/vantrelo-bench.XXXXXX.json")
build/ci/bin/vantrelo_bench --benchmark_repetitions="${REPETITIONS:-5}" \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" \
  --benchmark_out_format=json "$@"

python3 - "$out" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
median = {}
counters = {}
for b in data["benchmarks"]:
    if b.get("aggregate_name") == "median":
        name = b["run_name"].replace("/manual_time", "").replace("/iterations:1", "")
        median[name] = b["real_time"] if b["time_unit"] == "ns" else b["real_time"] * 1e9
        counters[name] = {k: v for k, v in b.items() if k.endswith("KiB") or k == "waiting_rows"}
def ratio(a, b):
    return f"{median[a] / median[b]:.2f}" if a in median and b in median else "n/a"
print()
print("median ns:")
for name, ns in median.items():
    print(f"  {name:40s} {ns:12.0f}")
print("ratios:")
print("  capture / host calls alone          ", ratio("BM_CaptureQualifying", "BM_CaptureHostCallsOnly"))
print("  completion / job floor             ", ratio("BM_Completion/10000", "BM_Floor/JobFloor"), "(target <= 1.10)")
print("  completion / bare append floor      ", ratio("BM_Completion/10000", "BM_Floor/BareAppend"))
print("  straightforward streams / floor     ", ratio("BM_StraightforwardStreams", "BM_Floor/BareAppend"))
print("  completion 10k rows / 0 rows        ", ratio("BM_Completion/10000", "BM_Completion/0"), "(target <= 1.1)")
print("  completion 1M rows / 0 rows         ", ratio("BM_Completion/1000000", "BM_Completion/0"), "(target <= 1.1)")
for name, c in counters.items():
    if c:
        print(f"  {name}: " + ", ".join(f"{k} {v:.0f}" for k, v in c.items()))
PY
