#!/usr/bin/env bash
# Times `vantrelo-report --serve` while it reads the logs again: the slowest
# answer to /overlay during the rebuild that follows a new row in a
# 1,000,000-row log (a request must never wait for a read), how long a new
# row takes to reach /report.json at 40,000 and 1,000,000 rows (the look
# once a second included), and how long SIGTERM takes to end the program
# while a rebuild of the 1,000,000-row log runs. Then what it holds: its
# peak resident memory after the first read and after one appended row of
# a log of four playlists (scripts/bench_log.py), against the peak of
# `--html` on the same log in the same run; the bound is 1.5 times, and the
# script ends with status 1 when the served peak is over it. Prints the
# figures of one run of this script; no test times any of it.
#
#   scripts/bench-serve.sh             # 5 appends per log, then memory
#   ROUNDS=9 scripts/bench-serve.sh
#   PARTS=memory MEMORY_ROWS=400000 scripts/bench-serve.sh   # memory alone
set -euo pipefail
cd "$(dirname "$0")/.."

export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-ccache}
cmake --preset ci >/dev/null
cmake --build --preset ci --target vantrelo-report
report=$PWD/build/ci/bin/vantrelo-report
rounds=${ROUNDS:-5}
parts=${PARTS:-timing memory}
memory_rows=${MEMORY_ROWS:-1000000}

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrelo-bench-serve.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/bench.py" <<'PY'
import datetime, http.client, os, signal, statistics, subprocess, sys
import threading, time, json

report, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
parts, memory_rows, make_log = sys.argv[4].split(), int(sys.argv[5]), sys.argv[6]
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
    players = json.loads(get(port, "/report.json"))["players"]
    return players[0]["matches"] if players else None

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

def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise SystemExit("no VmHWM for the served process")

def held(rows):
    """Peak resident KiB of --html on a log of four playlists, and of the
    served process after its first read and after one row appended (its
    read, render and publish done)."""
    game = os.path.join(work, f"memory-{rows}")
    data = os.path.join(game, "bakkesmod", "data")
    os.makedirs(data, exist_ok=True)
    log = os.path.join(data, "Vantrelo-Matches-76561198000000001.csv")
    subprocess.run([sys.executable, make_log, str(rows), log], check=True)
    page = subprocess.Popen([report, "--html", os.path.join(work, "page.html"),
                             log], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(page.pid, 0)
    assert status == 0, status
    html = usage.ru_maxrss  # KiB on Linux
    proc, port = start(game)
    until_matches(port, rows, limit=600)
    first = peak_kib(proc.pid)
    with open(log, "rb") as f:
        f.seek(-200, os.SEEK_END)
        last = f.read().decode().rstrip("\r\n").rsplit("\r\n", 1)[-1]
    when = datetime.datetime.strptime(last.split(",")[11], "%Y-%m-%d %H:%M:%S")
    with open(log, "a", newline="") as f:
        f.write(f"1,0,2,1100,0,Ranked Doubles,11,1,1,300,3,"
                f"{when + datetime.timedelta(minutes=10):%Y-%m-%d %H:%M:%S},1\r\n")
    until_matches(port, rows + 1, limit=600)
    appended = peak_kib(proc.pid)
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=30)
    return os.path.getsize(log), html, first, appended

ms = lambda s: f"{s * 1000:.1f} ms"
mib = lambda kib: f"{kib / 1024:.1f} MiB"
if "timing" in parts:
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
if "memory" in parts:
    size, html, first, appended = held(memory_rows)
    ratio = appended / html
    print(f"{memory_rows:>9,} rows ({mib(size / 1024)}): peak of --html {mib(html)};"
          f" served, after the first read {mib(first)}"
          f" ({first / html:.2f} x --html), after one appended row"
          f" {mib(appended)} ({ratio:.2f} x --html; bound 1.5)")
    if ratio > 1.5:
        raise SystemExit("the served peak is over 1.5 times --html's")
PY
/usr/bin/python3 "$work/bench.py" "$report" "$work" "$rounds" "$parts" \
  "$memory_rows" "$PWD/scripts/bench_log.py"
