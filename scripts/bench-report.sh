#!/usr/bin/env bash
# Times vantrelo-report against what a player would use instead: a Python
# script with the csv module, and pandas, each making the same summary (per
# playlist matches, wins, losses, per-match figures, MVPs, first/last/peak
# rating, current streak; sessions), on a 40,000-row log (a lifetime of heavy
# play) and a 1,000,000-row log. Prints, side by side from one run of this
# script, the median wall time of each and its peak resident memory, and the
# page's (--html, with each playlist's view) over the terminal text's.
# With BEFORE=<commit>, that commit's vantrelo-report is built beside this
# one (in build/before) and both are timed in turns on the same logs: what a
# change costs the text and the page, and the page's size.
#
#   scripts/bench-report.sh            # 9 runs of each on 40k, 5 on 1M
#   RUNS_SMALL=21 RUNS_LARGE=9 scripts/bench-report.sh
#   BEFORE=97a1fa8 ROWS=40000 scripts/bench-report.sh   # 40k rows only
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh tests
# pandas and GNU time only for this comparison, so installed here rather
# than by setup.
missing=()
for p in python3-pandas time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
# Debian's Python, whose packages (pandas) apt installs; not another python3
# that may come first on PATH.
python=/usr/bin/python3
cmake --preset ci >/dev/null
cmake --build --preset ci --target vantrelo-report

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrelo-bench-report.XXXXXX")
trap 'rm -rf "$work"' EXIT

before=
if [[ -n "${BEFORE:-}" ]]; then
  # Inside build/ (never committed), at the same depth as this checkout, so
  # a compiler cache finds the files both share; kept for the next run
  # against the same commit.
  want=$(git rev-parse "$BEFORE^{commit}")
  if [[ $(git -C build/before rev-parse HEAD 2>/dev/null) != "$want" ]]; then
    git worktree remove --force build/before 2>/dev/null || rm -rf build/before
    git worktree prune
    git worktree add -q --detach build/before "$want"
  fi
  (cd build/before && cmake --preset ci >/dev/null &&
    cmake --build --preset ci --target vantrelo-report)
  before=$PWD/build/before/build/ci/bin/vantrelo-report
fi

# The same summary with the csv module, a row at a time.
cat >"$work/summary_csv.py" <<'PY'
import csv, datetime, json, sys
stats = ("Goals", "Assists", "Saves", "Shots", "Demos")
per = {}
streak = [None, 0]
sessions, last_time, latest = 0, None, None
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    for row in csv.DictReader(f):
        pid = int(row["Playlist ID"])
        p = per.setdefault(pid, {"name": row["Playlist"], "matches": 0, "wins": 0,
                                 "mvps": 0, "first": None, "last": None,
                                 "peak": None, "streak": [None, 0],
                                 **{s: 0 for s in stats}})
        win = row["Win"] == "1"
        p["matches"] += 1
        p["wins"] += win
        p["mvps"] += int(row["MVP"]) != 0
        for s in stats:
            p[s] += int(row[s])
        mmr = int(row["MMR"])
        if mmr != -2147483648:
            p["first"] = mmr if p["first"] is None else p["first"]
            p["last"] = mmr
            p["peak"] = mmr if p["peak"] is None else max(p["peak"], mmr)
        for s in (p["streak"], streak):
            s[:] = [win, s[1] + 1] if s[0] == win else [win, 1]
        t = datetime.datetime.strptime(row["Timestamp"], "%Y-%m-%d %H:%M:%S")
        if last_time is None or abs((t - last_time).total_seconds()) >= 3600:
            sessions += 1
            latest = [t, t, 0, 0]
        latest[1] = t
        latest[2] += 1
        latest[3] += win
        last_time = t
out = {"sessions": sessions, "playlists": []}
for pid, p in sorted(per.items(), key=lambda kv: (-kv[1]["matches"], kv[0])):
    out["playlists"].append({"id": pid, "name": p["name"], "matches": p["matches"],
        "wins": p["wins"], "losses": p["matches"] - p["wins"],
        "per_match": {s.lower(): p[s] / p["matches"] for s in stats},
        "mvps": p["mvps"], "rating": [p["first"], p["last"], p["peak"]],
        "streak": p["streak"]})
out["latest_session"] = [str(latest[0]), str(latest[1]), latest[2], latest[3]]
json.dump(out, sys.stdout)
PY

# The same summary with pandas, a column at a time.
cat >"$work/summary_pandas.py" <<'PY'
import json, sys
import pandas as pd
stats = ["Goals", "Assists", "Saves", "Shots", "Demos"]
log = pd.read_csv(sys.argv[1])
log["Time"] = pd.to_datetime(log["Timestamp"], format="%Y-%m-%d %H:%M:%S")
log["MVP"] = log["MVP"] != 0
rated = log[log["MMR"] != -2147483648]
groups = log.groupby("Playlist ID")
table = groups.agg(name=("Playlist", "last"), matches=("Win", "size"),
                   wins=("Win", "sum"), mvps=("MVP", "sum"),
                   **{s: (s, "mean") for s in stats})
ratings = rated.groupby("Playlist ID")["MMR"].agg(["first", "last", "max"])
def streak(wins):
    runs = (wins != wins.shift()).cumsum()
    return [bool(wins.iloc[-1]), int((runs == runs.iloc[-1]).sum())]
streaks = groups["Win"].apply(streak)
gap = log["Time"].diff().abs() >= pd.Timedelta(hours=1)
session = gap.cumsum()
latest = log[session == session.iloc[-1]]
table = table.sort_values("matches", ascending=False, kind="stable")
out = {"sessions": int(session.iloc[-1]) + 1, "playlists": []}
for pid, p in table.iterrows():
    r = ratings.loc[pid] if pid in ratings.index else None
    out["playlists"].append({"id": int(pid), "name": p["name"],
        "matches": int(p["matches"]), "wins": int(p["wins"]),
        "losses": int(p["matches"] - p["wins"]),
        "per_match": {s.lower(): float(p[s]) for s in stats},
        "mvps": int(p["mvps"]),
        "rating": None if r is None else [int(r["first"]), int(r["last"]), int(r["max"])],
        "streak": streaks.loc[pid]})
out["latest_session"] = [str(latest["Time"].iloc[0]), str(latest["Time"].iloc[-1]),
                         len(latest), int(latest["Win"].sum())]
json.dump(out, sys.stdout)
PY

# Median wall time of a command over n runs, each started with posix_spawn
# (no copy of this script's memory), and its peak resident memory from one
# more run under GNU time: a child's peak counts what it shared with its
# parent before exec, and time's own is a few hundred KiB.
cat >"$work/measure.py" <<'PY'
import json, os, statistics, subprocess, sys, tempfile, time
n, command = int(sys.argv[1]), sys.argv[2:]
times = []
with open(os.devnull, "wb") as null:
    for _ in range(n):
        start = time.perf_counter()
        pid = os.posix_spawnp(command[0], command, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1)])
        _, status = os.waitpid(pid, 0)
        times.append(time.perf_counter() - start)
        if status != 0:
            sys.exit(f"{command} failed")
    with tempfile.NamedTemporaryFile("r") as peak:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name, *command],
                       stdout=null, check=True)
        peak_kib = int(peak.read().split()[-1])
print(json.dumps({"ms": statistics.median(times) * 1000, "peak_kib": peak_kib}))
PY

# Each command of a pair in turn, n times, so a machine's load falls on
# both alike: the medians, their ratio, and the page's size from each.
cat >"$work/compare.py" <<'PY'
import json, os, statistics, sys, time
n, work, before, after, log = int(sys.argv[1]), *sys.argv[2:]
def timed(command):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        pid = os.posix_spawnp(command[0], command, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1)])
        _, status = os.waitpid(pid, 0)
    if status != 0:
        sys.exit(f"{command} failed")
    return time.perf_counter() - start
for output in ("text", "page"):
    times = {"before": [], "this": []}
    for _ in range(n):
        for name, program in (("before", before), ("this", after)):
            args = [program, log] if output == "text" else [
                program, "--html", f"{work}/{name}.html", log]
            times[name].append(timed(args))
    b, a = (statistics.median(times[k]) * 1000 for k in ("before", "this"))
    line = f"  {output}: before {b:8.1f} ms, this build {a:8.1f} ms, this / before {a / b:.3f}"
    if output == "page":
        sizes = [os.path.getsize(f"{work}/{k}.html") for k in ("before", "this")]
        line += f"; page {sizes[0] / 1e6:.2f} MB before, {sizes[1] / 1e6:.2f} MB now"
    print(line)
PY

report=$PWD/build/ci/bin/vantrelo-report
small=${RUNS_SMALL:-9}
large=${RUNS_LARGE:-5}
for rows in ${ROWS:-40000 1000000}; do
  mkdir -p "$work/$rows/bakkesmod/data"
  log=$work/$rows/bakkesmod/data/Vantrelo-Matches-76561198000000000.csv
  "$python" scripts/bench_log.py "$rows" "$log"
  # The three agree before they are timed.
  "$report" --json "$log" >"$work/report.json"
  "$python" "$work/summary_csv.py" "$log" >"$work/csv.json"
  "$python" "$work/summary_pandas.py" "$log" >"$work/pandas.json"
  "$python" - "$work" <<'PY'
import json, sys
d = sys.argv[1]
report = json.load(open(f"{d}/report.json"))["players"][0]
mine = [(p["id"], p["matches"], p["wins"], p["mvps"],
         [p["rating"]["first"], p["rating"]["last"], p["rating"]["peak"]],
         [p["streak"]["result"] == "win", p["streak"]["length"]])
        for p in report["playlists"]]
for tool in ("csv", "pandas"):
    other = json.load(open(f"{d}/{tool}.json"))
    theirs = [(p["id"], p["matches"], p["wins"], p["mvps"], p["rating"], p["streak"])
              for p in other["playlists"]]
    assert theirs == mine, (tool, theirs, mine)
    assert other["latest_session"][2:] == [report["latest_session"]["matches"],
                                           report["latest_session"]["wins"]], tool
print("figures agree: vantrelo-report, csv module, pandas")
PY
  runs=$small
  [[ $rows -gt 100000 ]] && runs=$large
  bytes=$(stat -c %s "$log")
  echo "== $rows rows ($((bytes / 1024)) KiB), median of $runs runs"
  if [[ -n $before ]]; then
    echo "  beside $BEFORE, in turns:"
    "$python" "$work/compare.py" "$runs" "$work" "$before" "$report" "$log"
  fi
  for tool in report-text report-html python-csv pandas; do
    case $tool in
      report-text) command=("$report" "$log") ;;
      report-html) command=("$report" --html "$work/page.html" "$log") ;;
      python-csv) command=("$python" "$work/summary_csv.py" "$log") ;;
      pandas) command=("$python" "$work/summary_pandas.py" "$log") ;;
    esac
    "$python" "$work/measure.py" "$runs" "${command[@]}" >"$work/$rows-$tool.json"
    "$python" - "$work/$rows-$tool.json" "$tool" <<'PY'
import json, sys
m = json.load(open(sys.argv[1]))
print(f"  {sys.argv[2]:<12} {m['ms']:9.1f} ms   peak {m['peak_kib'] / 1024:7.1f} MiB")
PY
  done
  "$python" - "$work" "$rows" "$bytes" <<'PY'
import json, sys
d, rows, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
m = {t: json.load(open(f"{d}/{rows}-{t}.json"))
     for t in ("report-text", "report-html", "python-csv", "pandas")}
text, page = m["report-text"], m["report-html"]
print(f"  pandas / report (text): {m['pandas']['ms'] / text['ms']:.1f} x;"
      f" csv module / report: {m['python-csv']['ms'] / text['ms']:.1f} x;"
      f" report peak / log size: {text['peak_kib'] * 1024 / size:.2f}")
# The page reads every playlist's figures too (its views): its time against
# the text's from this same run, and its peak against the log.
print(f"  page / text time: {page['ms'] / text['ms']:.2f} (goal: at most 1.8);"
      f" page peak / log size: {page['peak_kib'] * 1024 / size:.2f}"
      f" (goal on 1,000,000 rows: at most 1)")
PY
done
