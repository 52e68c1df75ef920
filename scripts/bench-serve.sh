#!/usr/bin/env bash
# Times `vantrelo-report --serve` while it reads the logs again: the slowest
# answer to /overlay during the rebuild that follows a new row in a
# 1,000,000-row log (a request must never wait for a read), how long a new
# row takes to reach /report.json at 40,000 and 1,000,000 rows (the look
# once a second included), and how long SIGTERM takes to end the program
# while a rebuild of the 1,000,000-row log runs. Prints the figures of one
# run of this script; no test times any of it.
#
#   scripts/bench-serve.sh             # 5 appends per log
#   ROUNDS=9 scripts/bench-serve.sh
set -euo pipefail
cd "$(dirname "$0")/.."

export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-ccache}
cmake --preset ci >/dev/null
cmake --build --preset ci --target vantrelo-report
report=$PWD/build/ci/bin/vantrelo-report
rounds=${ROUNDS:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrelo-bench-serve.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/bench.py" <<'PY'
import datetime, http.client, os, signal, statistics, subprocess, sys
import threading, time, json

report, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
HEADER = ("Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,"
          "Score,Shots,Timestamp,Win\r\n")

def row(t, win, rating):
    return (f"1,0,2,{rating},0,Ranked Doubles,11,1,1,300,3,"
            f"{t:%Y-%m-%d %H:%M:%S},{int(win)}\r\n")

def make_game(rows):
    game = os.path.join(work, f"game-{rows}")
    data = os.path.join(game, "bakkesmod", "data")
    os.makedirs(data, exist_ok=True)
    log = os.path.join(data, "Vantrelo-Matches-76561198000000001.csv")
    start = datetime.datetime.now() - datetime.timedelta(minutes=rows * 2 + 60)
    with open(log, "w", newline="") as f:
        f.write(HEADER)
        f.writelines(row(start + datetime.timedelta(minutes=2 * i), i % 3 != 0,
                         1000 + i % 50) for i in range(rows))
    return game, log

def start(game):
    proc = subprocess.Popen([report, "--serve", "--port", "0"], cwd=game,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True)
    line = proc.stdout.readline()  # "Serving http://127.0.0.1:N/ ..."
    port = int(line.split(":")[2].split("/")[0])
    return proc, port

def get(port, path):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    c.request("GET", path)
    body = c.getresponse().read()
    c.close()
    return body

def matches(port):
    return json.loads(get(port, "/report.json"))["players"][0]["matches"]

def append(log, n):
    with open(log, "a", newline="") as f:
        f.write(row(datetime.datetime.now(), True, 1100 + n))

def until_matches(port, want, limit=60):
    end = time.monotonic() + limit
    while matches(port) != want:
        if time.monotonic() > end:
            raise SystemExit("the new row never reached the page")
        time.sleep(0.005)

class Asker:
    """/overlay asked for without pause on another thread; the slowest
    answer while it ran."""
    def __init__(self, port):
        self.port, self.stop, self.worst = port, threading.Event(), 0.0
        self.thread = threading.Thread(target=self.ask)
        self.thread.start()
    def ask(self):
        while not self.stop.is_set():
            t = time.perf_counter()
            get(self.port, "/overlay")
            self.worst = max(self.worst, time.perf_counter() - t)
    def end(self):
        self.stop.set()
        self.thread.join()
        return self.worst

def reach(rows):
    """Seconds from an append to the row in /report.json; the slowest
    /overlay answer meanwhile, and for comparison over as long with nothing
    appended (what the machine's own load costs a request)."""
    game, log = make_game(rows)
    proc, port = start(game)
    delays, slowest, idle = [], [], []
    for n in range(rounds):
        have = matches(port)
        asker = Asker(port)
        t = time.perf_counter()
        append(log, n)
        until_matches(port, have + 1)
        delays.append(time.perf_counter() - t)
        time.sleep(0.2)
        slowest.append(asker.end())
        asker = Asker(port)
        time.sleep(delays[-1] + 0.2)
        idle.append(asker.end())
        time.sleep(1.1)  # the next append lands at a fresh phase of the look
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=30)
    return delays, slowest, idle

def busy(pid):
    def ticks():
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    before = ticks()
    time.sleep(0.05)
    return ticks() - before >= 3

def stop_during_rebuild(rows):
    game, log = make_game(rows)
    times = []
    for n in range(rounds):
        proc, port = start(game)
        append(log, n)
        while not busy(proc.pid):
            pass
        t = time.perf_counter()
        proc.send_signal(signal.SIGTERM)
        code = proc.wait(timeout=30)
        times.append(time.perf_counter() - t)
        assert code == 0, code
    return times

ms = lambda s: f"{s * 1000:.1f} ms"
for rows in (40_000, 1_000_000):
    delays, slowest, idle = reach(rows)
    print(f"{rows:>9,} rows: new row on the page, median {ms(statistics.median(delays))}"
          f" (min {ms(min(delays))}, max {ms(max(delays))});"
          f" slowest /overlay during the rebuilds {ms(max(slowest))}"
          f" (median of rounds {ms(statistics.median(slowest))});"
          f" with nothing appended {ms(max(idle))}"
          f" (median of rounds {ms(statistics.median(idle))})")
stops = stop_during_rebuild(1_000_000)
print(f"SIGTERM during a 1,000,000-row rebuild: exit after median "
      f"{ms(statistics.median(stops))}, max {ms(max(stops))}, all status 0")
PY
/usr/bin/python3 "$work/bench.py" "$report" "$work" "$rounds"
