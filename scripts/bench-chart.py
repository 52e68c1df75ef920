#!/usr/bin/python3
"""Times the report page's rating chart in Chromium driven through Selenium,
for logs of 3,000, 40,000 and 1,000,000 matches (three ranked playlists and a
casual one, sessions of 4 to 12 matches): the page's size, the time from
navigation to the chart drawn, from the chart script's start to the chart
drawn, and the redraw after a zoom (to a tenth of the history, then the
whole again), each the median of several loads and zooms.

    scripts/bench-chart.py [build/ci/bin/vantrelo-report] [MATCHES ...]

Needs a built vantrelo-report (cmake --build --preset ci --target
vantrelo-report), chromium, chromium-driver and python3-selenium. Runs under
/usr/bin/python3, the interpreter the browser tests use, for which apt
installs python3-selenium: another python3 first on PATH may have no Selenium.
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import datetime

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "report"))
import browser_support  # noqa: E402

HEADER = ("Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,"
          "Score,Shots,Timestamp,Win\r\n")
PLAYLISTS = [(11, "Ranked Doubles", 1), (13, "Ranked Standard", 1),
             (10, "Ranked Duel", 1), (6, "Casual Standard", 0)]
LOADS = 5
ZOOMS = 9

ZOOM = """
const done = arguments[arguments.length - 1];
const u = vantreloCharts.charts.values().next().value.plot;
const min = u.data[0][0], max = u.data[0][u.data[0].length - 1];
const views = [[min + (max - min) * 0.45, min + (max - min) * 0.55], [min, max]];
const times = [];
let started = 0;
const hook = () => { times.push(performance.now() - started); next(); };
u.hooks.draw.push(hook);
function next() {
  if (times.length === views.length) {
    u.hooks.draw.splice(u.hooks.draw.indexOf(hook), 1);
    done(times);
    return;
  }
  const [a, b] = views[times.length];
  setTimeout(() => { started = performance.now(); u.setScale('x', {min: a, max: b}); }, 50);
}
next();
"""


def write_log(path, matches):
    rng = random.Random(matches)
    when = datetime.datetime(2015, 1, 1, 19, 0)
    ratings = {p[0]: 1000 for p in PLAYLISTS}
    left = 0
    with open(path, "w", newline="") as out:
        out.write(HEADER)
        for _ in range(matches):
            if left == 0:
                left = rng.randint(4, 12)
                when += datetime.timedelta(hours=rng.randint(14, 40))
            left -= 1
            when += datetime.timedelta(minutes=rng.randint(6, 12))
            pid, title, ranked = rng.choice(PLAYLISTS)
            win = rng.random() < 0.5
            ratings[pid] += (1 if win else -1) * rng.randint(5, 12) if ranked else 0
            out.write(f"0,0,1,{ratings[pid]},0,{title},{pid},{ranked},0,100,1,"
                      f"{when:%Y-%m-%d %H:%M:%S},{int(win)}\r\n")


def measure(page):
    browser = browser_support.Browser(width=1200, height=900)
    driver = browser.driver
    driver.set_script_timeout(300)
    driver.set_page_load_timeout(600)
    loads, scripts, zooms, wholes = [], [], [], []
    try:
        for _ in range(LOADS):
            driver.get("file://" + page)
            start, drawn = driver.execute_script(
                "const at = (n) => performance.getEntriesByName(n)[0].startTime;"
                "return [at('vantrelo-chart-start'), at('vantrelo-chart-drawn')]")
            loads.append(drawn)
            scripts.append(drawn - start)
        for _ in range(ZOOMS):
            zoom, whole = driver.execute_async_script(ZOOM)
            zooms.append(zoom)
            wholes.append(whole)
        errors = browser.console_errors()
    finally:
        browser.quit()
    return (statistics.median(loads), statistics.median(scripts),
            statistics.median(zooms), statistics.median(wholes), errors)


def main():
    args = sys.argv[1:]
    report = os.path.join(ROOT, "build", "ci", "bin", "vantrelo-report")
    if args and not args[0].isdigit():
        report = args.pop(0)
    sizes = [int(a) for a in args] or [3000, 40000, 1000000]
    work = tempfile.mkdtemp(prefix="vantrelo-bench-chart.")
    try:
        print("| matches | page | navigation → drawn | script start → drawn "
              "| zoom to a tenth | back to the whole |")
        print("|---:|---:|---:|---:|---:|---:|")
        for matches in sizes:
            log = os.path.join(work, "Vantrelo-Matches-76561198000000000.csv")
            page = os.path.join(work, f"report-{matches}.html")
            write_log(log, matches)
            subprocess.run([report, "--html", page, log], check=True,
                           stdout=subprocess.DEVNULL)
            load, script, zoom, whole, errors = measure(page)
            size = os.path.getsize(page)
            print(f"| {matches:,} | {size / 1e6:.2f} MB | {load:.0f} ms "
                  f"| {script:.0f} ms | {zoom:.1f} ms | {whole:.1f} ms |",
                  flush=True)
            if errors:
                print(f"console errors at {matches}: {errors}", file=sys.stderr)
                return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
