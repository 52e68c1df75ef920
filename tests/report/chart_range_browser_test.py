#!/usr/bin/env python3
"""The rating chart's range buttons in a real browser, as a player uses them.

A log of two ranked playlists and a casual one, a match every six hours,
the latest a casual match, one ranked row without a time: each button (by
pointer, and by keyboard) zooms the all-playlists chart and a playlist's
view's chart to the period recent form counts (the last 7 or 30 days back
from the view's latest timed match, the view's last 100 matches, or all),
checked against the x range worked out here from the log's rows; the
button shown is pressed, the range is kept in the address and comes back
on a reload, an unknown range shows the whole history, and on the served
page a new match moves the zoomed range on to take it in. A second player,
whose latest match is casual and 10 days after their last ranked one, finds
"7 days" disabled and their chart on the whole history.
Usage: chart_range_browser_test.py VANTRELO_REPORT. Exits 77 (skipped)
without python3-selenium, chromium or chromium-driver.
"""
import datetime
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_support  # noqa: E402  (exits 77 without a browser)
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

REPORT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else sys.exit(
    "usage: " + __doc__)
HEADER = ("Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,"
          "Score,Shots,Timestamp,Win\r\n")
STEAM_ID = "76561198000000002"
# A second player on the page, whose latest ranked match is weeks before
# their latest match.
QUIET = "76561198000000003"
NAMES = {11: "Ranked Doubles", 10: "Ranked Duel", 6: "Private Match"}
CASUAL = 6
UNTIMED = 354  # a Ranked Doubles row in the last 100 matches
RANGES = ("7d", "30d", "100m", "all")
DAYS = {"7d": 7, "30d": 30}


def matches(start, count=402):
    """(playlist, rating, time or None) in the log's order: Doubles, Duel
    and a casual match in turn six hours apart, so the last is casual and
    the Duel match 28 steps before it is exactly 7 days older."""
    out = []
    for n in range(count):
        playlist = (11, 10, CASUAL)[n % 3]
        rating = 0 if playlist == CASUAL else 1000 + n % 17 * 3
        when = start + datetime.timedelta(hours=6 * n)
        out.append((playlist, rating, None if n == UNTIMED else when))
    return out


def quiet_matches():
    """40 Ranked Doubles matches a day apart, then a casual match 10 days
    after the last: no ranked match in the last 7 days."""
    start = datetime.datetime(2026, 1, 1, 20)
    out = [(11, 1200 + n, start + datetime.timedelta(days=n))
           for n in range(40)]
    return out + [(CASUAL, 0, out[-1][2] + datetime.timedelta(days=10))]


def log_text(rows):
    lines = [HEADER]
    for playlist, rating, when in rows:
        stamp = "" if when is None else f"{when:%Y-%m-%d %H:%M:%S}"
        lines.append(f"0,0,1,{rating},0,{NAMES[playlist]},{playlist},"
                     f"{int(playlist != CASUAL)},1,100,1,{stamp},1\r\n")
    return "".join(lines)


def expected_range(rows, view, name):
    """The x range a range button shows, from the rows alone: a view's
    matches numbered from 0 in its order, the chart drawing its ranked
    ones; from the first of those in the period to the last of them."""
    own = [r for r in rows if view == "all" or str(r[0]) == view]
    charted = [(i, r) for i, r in enumerate(own) if r[0] != CASUAL]
    if name == "all":
        first = charted[0][0]
    elif name == "100m":
        first = next(i for i, _ in charted if i >= len(own) - 100)
    else:
        latest = max(r[2] for r in own if r[2] is not None)
        since = latest - datetime.timedelta(days=DAYS[name])
        first = next(i for i, r in charted
                     if r[2] is not None and r[2] >= since)
    return [first, charted[-1][0]]


class Ranges(browser_support.Waits):
    """What a test reads of the page's charts and buttons."""

    def x_range(self, view, player=STEAM_ID):
        key = player if view == "all" else f"{player}/{view}"
        return self.driver.execute_script(
            "const c = window.vantreloCharts?.charts.get(arguments[0]);"
            "return c ? [c.plot.scales.x.min, c.plot.scales.x.max] : null;",
            key)

    def pressed(self, view, player=STEAM_ID):
        """The ranges whose button is pressed in the view's chart."""
        return self.driver.execute_script(
            "return [...document.querySelectorAll(`section.player[data-key="
            "'${arguments[1]}'] .view[data-view='${arguments[0]}'] .ranges"
            " [aria-pressed=true]`)].map((b) => b.dataset.range);",
            view, player)

    def button(self, view, name, player=STEAM_ID):
        return self.driver.find_element(
            By.CSS_SELECTOR, f"section.player[data-key='{player}'] "
            f".view[data-view='{view}'] .ranges [data-range='{name}']")

    def hash(self):
        return self.driver.execute_script("return location.hash")

    def assert_shows(self, view, name, rows, player=STEAM_ID):
        self.assert_becomes(lambda: self.x_range(view, player),
                            expected_range(rows, view, name),
                            f"{view} chart on {name}")
        self.assert_becomes(lambda: self.pressed(view, player), [name])


class WrittenPage(Ranges, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vantrelo-range-browser.")
        cls.rows = matches(datetime.datetime(2026, 2, 1, 9))
        cls.quiet = quiet_matches()
        logs = []
        for player, rows in ((STEAM_ID, cls.rows), (QUIET, cls.quiet)):
            logs.append(os.path.join(cls.folder,
                                     f"Vantrelo-Matches-{player}.csv"))
            with open(logs[-1], "w", newline="") as out:
                out.write(log_text(rows))
        cls.page = os.path.join(cls.folder, "report.html")
        subprocess.run([REPORT, "--html", cls.page, *logs], check=True,
                       stdout=subprocess.DEVNULL)
        cls.browser = browser_support.Browser()
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def tearDown(self):
        self.assertEqual(self.browser.console_errors(), [])

    def open(self, fragment=""):
        # From another page, so each test starts from a load of its own.
        self.driver.get("about:blank")
        self.driver.get("file://" + self.page + fragment)
        self.assert_soon(lambda: self.driver.execute_script(
            "return document.readyState") == "complete")

    def test_the_whole_history_shows_first(self):
        self.open()
        self.assert_shows("all", "all", self.rows)

    def test_each_button_zooms_to_its_period_and_keeps_it_in_the_address(self):
        self.open()
        for name in ("7d", "100m", "30d", "all"):
            with self.subTest(range=name):
                self.button("all", name).click()
                self.assert_shows("all", name, self.rows)
                self.assert_becomes(self.hash, f"#{STEAM_ID}/all//{name}")

    def test_a_views_chart_counts_its_periods_from_its_own_matches(self):
        self.open(f"#{STEAM_ID}/11")
        for name in RANGES:
            with self.subTest(range=name):
                self.button("11", name).click()
                self.assert_shows("11", name, self.rows)
        # The range is the player's: another view opens on it.
        self.button("11", "30d").click()
        self.driver.find_element(
            By.CSS_SELECTOR, f"section.player[data-key='{STEAM_ID}'] "
            ".views [data-view='10']").click()
        self.assert_shows("10", "30d", self.rows)
        self.assert_becomes(self.hash, f"#{STEAM_ID}/10//30d")

    def test_keys_reach_and_press_the_buttons(self):
        self.open()
        self.button("all", "7d").send_keys(Keys.ENTER)
        self.assert_shows("all", "7d", self.rows)
        self.button("all", "7d").send_keys(Keys.TAB)
        self.assert_becomes(lambda: self.driver.execute_script(
            "return document.activeElement.dataset.range"), "30d")
        self.driver.switch_to.active_element.send_keys(Keys.SPACE)
        self.assert_shows("all", "30d", self.rows)
        self.assertEqual(
            self.button("all", "7d").find_element(By.XPATH, "..")
            .get_attribute("aria-label"),
            "Chart range")

    def test_reload_comes_back_to_the_view_period_and_range(self):
        self.open(f"#{STEAM_ID}/11/30d/100m")
        self.assert_shows("11", "100m", self.rows)
        self.driver.refresh()
        self.assert_shows("11", "100m", self.rows)
        self.assert_becomes(lambda: self.driver.execute_script(
            "return document.querySelector(`section.player[data-key="
            "'${arguments[0]}'] .view[data-view='11'] .periods"
            " [aria-selected=true]`).dataset.period", STEAM_ID), "30d")

    def test_an_unknown_range_shows_the_whole_history(self):
        for fragment in (f"#{STEAM_ID}/all//1y", f"#{STEAM_ID}/all//<b>",
                         f"#{STEAM_ID}/all//7D",
                         f"#{STEAM_ID}/all//constructor"):
            with self.subTest(fragment=fragment):
                self.open(fragment)
                self.assert_shows("all", "all", self.rows)

    def test_a_period_with_no_ranked_match_is_disabled_and_shows_all(self):
        self.open(f"#{QUIET}/all//7d")
        self.assert_shows("all", "all", self.quiet, QUIET)
        self.assert_becomes(lambda: [self.button("all", name, QUIET)
                                     .is_enabled() for name in RANGES],
                            [False, True, True, True])
        self.button("all", "30d", QUIET).click()
        self.assert_shows("all", "30d", self.quiet, QUIET)
        # The other player's chart keeps its own range.
        self.assert_shows("all", "all", self.rows)
        self.assert_becomes(self.hash, f"#{QUIET}/all//30d")

    def test_a_zoom_of_ones_own_unpresses_and_a_press_zooms_back(self):
        self.open(f"#{STEAM_ID}/all//7d")
        self.assert_shows("all", "7d", self.rows)
        self.driver.execute_script(
            "vantreloCharts.charts.get(arguments[0]).plot"
            ".setScale('x', {min: 10, max: 40})", STEAM_ID)
        self.assert_becomes(lambda: self.pressed("all"), [])
        self.button("all", "7d").click()
        self.assert_shows("all", "7d", self.rows)


class ServedPage(Ranges, unittest.TestCase):
    """The program serving a folder with the log; a new match reaches the
    chart while a range is shown."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vantrelo-range-serve.")
        data = os.path.join(cls.folder, "bakkesmod", "data")
        os.makedirs(data)
        start = datetime.datetime.now().replace(microsecond=0) - \
            datetime.timedelta(hours=6 * 402)
        cls.rows = matches(start)
        cls.log = os.path.join(data, f"Vantrelo-Matches-{STEAM_ID}.csv")
        with open(cls.log, "w", newline="") as out:
            out.write(log_text(cls.rows))
        cls.server, cls.url = browser_support.serve(REPORT, cls.folder)
        cls.browser = browser_support.Browser()
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.send_signal(signal.SIGTERM)
        cls.server.wait(browser_support.PATIENCE)
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_a_new_match_moves_the_range_on(self):
        self.driver.get(f"{self.url}#{STEAM_ID}/all//7d")
        self.assert_shows("all", "7d", self.rows)
        # Before the clock's now: a match from the future is not counted.
        when = self.rows[-1][2] + datetime.timedelta(hours=5)
        # A Duel match: Duel stays the first playlist (most played, then by
        # id), so the chart extends its lines rather than being drawn anew.
        added = (10, 1500, when)
        with open(self.log, "a", newline="") as log:
            log.write(log_text([added])[len(HEADER):])
        rows = self.rows + [added]
        self.assert_shows("all", "7d", rows)
        self.assertNotEqual(expected_range(rows, "all", "7d"),
                            expected_range(self.rows, "all", "7d"))
        self.assertEqual(self.browser.console_errors(), [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
