#!/usr/bin/env python3
"""vantrelo-report --serve in a real browser, driven as a player's would be.

Headless Chromium, through Selenium and Debian's chromium-driver, opens the
served page and the stream overlay; a row appended to the log must show in
each without a reload (a mark set on `window` survives), the page's zoomed
chart with a line hidden must take a new match and keep its zoom and hidden
line through the section's own refresh, the page must ask no more often
than its script is told and, for points, with the new points' tag, and the
browser's console must hold no error. Each player
keeps their own chart when another appears ahead of them, and a player
whose rated rows are gone has none. The note on the next match comes when a
current session reaches a state the player's history marks and goes when it
leaves it, on the page and, asked for, on the overlay; a history without an
effect never gets one. Usage: serve_browser_test.py VANTRELO_REPORT.
Exits 77 (skipped) without python3-selenium, chromium or chromium-driver,
which scripts/setup.sh installs.
"""
import datetime
import os
import random
import re
import time
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_support  # noqa: E402  (exits 77 without a browser)
from selenium.common.exceptions import StaleElementReferenceException  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

REPORT = sys.argv.pop(1) if len(sys.argv) > 1 else sys.exit("usage: " + __doc__)
HEADER = ("Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,"
          "Score,Shots,Timestamp,Win\r\n")
STEAM_ID = "76561198000000001"
# Generous: a loaded machine, a look at the logs each second, the page's
# each two.
PATIENCE = 30
DOUBLES = "Ranked Doubles,11,1"
DUEL = "Ranked Duel,10,1"
CASUAL = "Casual,6,0"


def row(minutes_ago, win, rating, playlist=DOUBLES):
    """A match that ended that long ago by the local clock, as the plugin
    writes it."""
    when = datetime.datetime.now() - datetime.timedelta(minutes=minutes_ago)
    return (f"0,0,1,{rating},0,{playlist},0,100,1,"
            f"{when:%Y-%m-%d %H:%M:%S},{int(win)}\r\n")


def history(slump):
    """A year of evenings of eight matches, ending weeks ago: won 55% of the
    time, or with `slump` only 25% right after exactly two losses in a row."""
    rng = random.Random(2207)
    start = datetime.datetime.now().replace(
        hour=19, minute=0, second=0, microsecond=0) - datetime.timedelta(
        days=400)
    rows = []
    for day in range(360):
        losses = 0
        for i in range(8):
            win = rng.random() < (0.25 if slump and losses == 2 else 0.55)
            when = start + datetime.timedelta(days=day, minutes=10 * i)
            rows.append(f"0,0,1,-2147483648,0,Ranked Doubles,11,1,0,100,1,"
                        f"{when:%Y-%m-%d %H:%M:%S},{int(win)}\r\n")
            losses = 0 if win else losses + 1
    return "".join(rows)


def first_line(stream, seconds):
    """The stream's first line, or "" when none comes in time."""
    line = []
    reader = threading.Thread(target=lambda: line.append(stream.readline()),
                              daemon=True)
    reader.start()
    reader.join(seconds)
    return line[0] if line else ""


def log_path(cls, steam_id):
    """Where the plugin keeps that player's log in the class's game folder."""
    return os.path.join(cls.folder, "bakkesmod", "data",
                        f"Vantrelo-Matches-{steam_id}.csv")


def start(cls, logs, named=None):
    """Writes the logs ({Steam ID: text}) into a game folder, serves it and
    opens a browser, as the class's own; `named` logs ({name: text}) sit
    beside the data folder and are named on the command line."""
    cls.folder = tempfile.mkdtemp(prefix="vantrelo-serve-browser.")
    os.makedirs(os.path.join(cls.folder, "bakkesmod", "data"))
    for steam_id, text in logs.items():
        with open(log_path(cls, steam_id), "w", newline="") as log:
            log.write(HEADER + text)
    for name, text in (named or {}).items():
        with open(os.path.join(cls.folder, name), "w", newline="") as log:
            log.write(HEADER + text)
    arguments = ["--data-dir", ".", *named] if named else []
    cls.server = subprocess.Popen(
        [REPORT, "--serve", "--port", "0", *arguments], cwd=cls.folder,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = first_line(cls.server.stdout, PATIENCE)
        served = re.match(
            r"Serving (http://127\.0\.0\.1:\d+/) \(Ctrl\+C stops\)$", line)
        if not served:
            raise AssertionError(f"no address printed: {line!r}")
        cls.url = served[1]
        cls.chromium = browser_support.Browser(width=1000, height=900)
        cls.browser = cls.driver = cls.chromium.driver  # driver: for Waits
    except BaseException:
        cls.server.kill()
        cls.server.wait()
        shutil.rmtree(cls.folder, ignore_errors=True)
        raise


class Browsing(browser_support.Waits, unittest.TestCase):
    """A served game folder and a browser on it, for the class's tests."""

    @classmethod
    def tearDownClass(cls):
        cls.chromium.quit()
        cls.server.send_signal(signal.SIGTERM)
        try:
            code = cls.server.wait(PATIENCE)
        except subprocess.TimeoutExpired:
            cls.server.kill()
            cls.server.wait()
            code = None
        shutil.rmtree(cls.folder, ignore_errors=True)
        if code != 0:
            raise AssertionError(f"stopped with {code}: {cls.server.stderr.read()}")

    def append(self, text, steam_id=STEAM_ID):
        with open(log_path(self, steam_id), "a", newline="") as log:
            log.write(text)

    def rewrite(self, steam_id, text):
        """The player's log, new or resaved, with those rows alone."""
        with open(log_path(self, steam_id), "w", newline="") as log:
            log.write(HEADER + text)

    def text(self, selector):
        return self.browser.find_element(By.CSS_SELECTOR, selector).text

    def wait_for(self, what, condition):
        # An element found just before the page swapped it is stale: the
        # swap this waits for, so look again.
        WebDriverWait(self.browser, PATIENCE, poll_frequency=0.2,
                      ignored_exceptions=[StaleElementReferenceException]
                      ).until(lambda _: condition(), message=what)

    def settled(self, what, value):
        """value(), read again while the page swaps the element it found: a
        page just opened refreshes its own section at its first look."""
        seen = []
        self.wait_for(what, lambda: seen.append(value()) or True)
        return seen[-1]

    def chart(self, key, script, *args):
        """Runs `script` with `u`, the chart library's chart of that
        player's key."""
        return self.browser.execute_script(
            "const u = vantreloCharts.charts.get(arguments[0]).plot;" + script,
            key, *args)

    def x_range(self, key=STEAM_ID):
        return self.chart(key, "return [u.scales.x.min, u.scales.x.max]")

    def markup(self, *selectors):
        return {selector: self.browser.find_element(
            By.CSS_SELECTOR, selector).get_attribute("innerHTML")
            for selector in selectors}

    def open_marked(self, path):
        """Opens the page and marks its window, which a reload would lose."""
        self.browser.get(self.url + path)
        self.browser.execute_script("window.vantreloMark = 'no reload'")

    def assert_not_reloaded(self):
        self.assertEqual(self.browser.execute_script(
            "return window.vantreloMark"), "no reload")

    def assert_console_clean(self):
        self.assertEqual(self.chromium.console_errors(), [])


class Served(Browsing):
    @classmethod
    def setUpClass(cls):
        start(cls, {STEAM_ID: row(30, True, 1000) + row(25, True, 900, DUEL) +
                    row(20, True, 1010) + row(10, False, 1002)})

    def record(self):
        return self.text('[data-field="record"]')

    def matches(self):
        return int(re.match(r"(\d+) match", self.record())[1])

    def legend(self):
        """The Doubles line's entry: its latest rating and change."""
        return self.text(
            "figure.chart .u-legend .u-series:nth-child(2) .u-value")

    def test_page_shows_a_new_row_in_place(self):
        self.open_marked("")
        matches = self.settled("the record line", self.matches)
        markup = self.settled("the page's markup", lambda: self.markup(
            "figure.chart", '[data-field="insights"]', "table.sessions"))
        self.append(row(1, True, 1015))
        self.wait_for("the record line to count the new match",
                      lambda: self.matches() == matches + 1)
        self.assert_not_reloaded()
        # The tables, the chart and the insights follow it (the chart's
        # points by a question of their own).
        self.assert_becomes(lambda: self.text(
            'tr[data-playlist="all"] td[data-field="matches"]'),
            str(matches + 1))
        self.assert_becomes(lambda: self.text(
            'tr[data-playlist="11"] td[data-field="rating-last"]'), "1015")
        self.assert_soon(lambda: self.legend().startswith("1015 "),
                         "the legend's new rating")
        self.assert_becomes(lambda: self.text(
            'table.sessions tbody tr td[data-field="matches"]'),
            str(matches + 1))
        for selector, before in markup.items():
            self.assert_soon(lambda: self.markup(selector)[selector] != before,
                             selector)
        self.assert_console_clean()

    def test_chart_keeps_its_zoom_and_hidden_line_through_new_matches(self):
        self.open_marked("")
        matches = self.settled("the record line", self.matches)
        over = self.browser.find_element(By.CSS_SELECTOR, "figure.chart .u-over")
        whole = self.x_range()
        width = over.size["width"]
        # Then off the chart, above it: the legend shows the latest ratings.
        # (By offset: an element of the section could be swapped meanwhile.)
        ActionChains(self.browser).move_to_element_with_offset(
            over, int(-width * 0.3), 0).click_and_hold().move_by_offset(
            int(width * 0.5), 0).release().move_by_offset(
            0, -(over.size["height"] // 2 + 20)).perform()
        zoomed = self.settle(self.x_range, lambda r: r != whole)
        self.assertGreater(zoomed[0], whole[0])
        self.assertLess(zoomed[1], whole[1])
        self.browser.find_element(
            By.CSS_SELECTOR, "figure.chart .u-legend .u-series:nth-child(3)"
        ).click()  # the Duel's line hidden
        hidden = "return u.series.map((s) => s.show)"
        self.assert_becomes(lambda: self.chart(STEAM_ID, hidden),
                            [True, True, False])
        self.append(row(5, True, 1021))
        appended = time.monotonic()
        self.wait_for("the legend to show the new rating",
                      lambda: self.legend().startswith("1021 "))
        # Said, not asserted: the goal is three seconds.
        print(f"new rating charted {time.monotonic() - appended:.1f} s after "
              "the row was appended", file=sys.stderr)
        self.assert_becomes(self.x_range, zoomed)
        # The section's own refresh moves the drawn chart into it.
        self.wait_for("the record line to count the new match",
                      lambda: self.matches() == matches + 1)
        self.assert_becomes(self.x_range, zoomed)
        self.assert_becomes(lambda: self.chart(STEAM_ID, hidden),
                            [True, True, False])
        self.assert_soon(lambda: self.legend().startswith("1021 "),
                         "the legend's new rating")
        self.assert_not_reloaded()
        self.assert_console_clean()

    def test_page_asks_as_often_as_told_and_with_its_new_points_tag(self):
        self.open_marked("")
        periods = self.browser.execute_script(
            "const told = document.querySelector('script[data-probe]').dataset;"
            "return {'/report.json': Number(told.every),"
            " '/chart.json': Number(told.chartEvery)}")
        self.append(row(4, True, 1030))
        self.wait_for("the legend to show the new rating",
                      lambda: self.legend().startswith("1030 "))
        self.chromium.answers_sent()  # up to the new points
        started = time.monotonic()
        answers = []
        statuses = lambda path: [s for p, s in answers if p == path]
        self.wait_for("four more answers to each question", lambda: answers.extend(
            self.chromium.answers_sent()) or all(
            len(statuses(path)) >= 4 for path in periods))
        seconds = time.monotonic() - started
        # Nothing new since: each question for points or figures is
        # answered 304. The log can hand over the answer with the new ones
        # late, so that one may come first.
        self.assertEqual(set(statuses("/chart.json")[1:]), {304}, answers)
        self.assertEqual(set(statuses("/report.json")[1:]), {304}, answers)
        # A question a period, and one under way or logged late at the
        # start.
        for path, period in periods.items():
            self.assertLessEqual(len(statuses(path)),
                                 seconds * 1000 / period + 3, (path, seconds))
        self.assert_console_clean()

    def test_overlay_shows_a_new_row_in_place(self):
        self.open_marked("overlay")
        body = self.browser.find_element(By.TAG_NAME, "body")
        self.assertEqual(body.value_of_css_property("background-color"),
                         "rgba(0, 0, 0, 0)")
        self.assertNotIn(STEAM_ID, body.text)
        self.assertNotIn("bakkesmod", body.text)
        wins, losses, marks, streak = self.settled("the card", lambda: (
            *map(int, self.text('[data-field="record"]').split("–")),
            len(self.browser.find_elements(By.CSS_SELECTOR, ".mark")),
            self.text('[data-field="streak"]')))
        losses_in_a_row = int(streak[1:]) if streak.startswith("L") else 0
        self.append(row(0, False, 995))
        self.wait_for("the card to count the new loss", lambda: self.text(
            '[data-field="record"]') == f"{wins}–{losses + 1}")
        self.assert_not_reloaded()
        self.assert_becomes(lambda: len(self.browser.find_elements(
            By.CSS_SELECTOR, ".mark")), min(marks + 1, 10))
        self.assert_becomes(lambda: self.text('[data-field="streak"]'),
                            f"L{losses_in_a_row + 1}")
        self.assert_becomes(lambda: self.browser.find_elements(
            By.CSS_SELECTOR, ".mark")[-1].text, "L")
        self.assert_console_clean()


FAIR_ID = "76561198000000002"


class Noted(Browsing):
    """Two players: one whose history slumps after two losses in a row, one
    whose history is a fair coin."""

    @classmethod
    def setUpClass(cls):
        start(cls, {STEAM_ID: history(True), FAIR_ID: history(False)})

    def section(self, steam_id):
        return f'section[data-steam-id="{steam_id}"]'

    def notes(self, steam_id):
        return self.browser.find_elements(
            By.CSS_SELECTOR, self.section(steam_id) + ' [data-field="now"]')

    def matches(self, steam_id):
        return int(re.match(r"(\d+) match", self.text(
            self.section(steam_id) + ' [data-field="record"]'))[1])

    def card_notes(self, query):
        self.browser.get(self.url + "overlay?" + query)
        return [e.text for e in self.browser.find_elements(
            By.CSS_SELECTOR, '[data-field="note"]')]

    def test_the_note_comes_and_goes_with_the_session(self):
        self.open_marked("")
        self.assertEqual(self.settled("the notes", lambda: [
            self.notes(STEAM_ID), self.notes(FAIR_ID)]), [[], []])
        fair = self.settled("the fair player's record",
                            lambda: self.matches(FAIR_ID))
        self.append(row(1, False, -2147483648) + row(0, False, -2147483648))
        self.append(row(1, False, -2147483648) + row(0, False, -2147483648),
                    FAIR_ID)
        appended = time.monotonic()
        self.wait_for("the note on two losses in a row",
                      lambda: self.notes(STEAM_ID))
        # Said, not asserted: the goal is three seconds, on a loaded
        # machine it can take longer.
        print(f"note shown {time.monotonic() - appended:.1f} s after the "
              "rows were appended", file=sys.stderr)
        self.assert_not_reloaded()
        self.assertRegex(
            self.notes(STEAM_ID)[0].text,
            r"^Now: 2 losses in a row\. After 2 losses in a row you have won "
            r"\d+% \(\d+–\d+%\) of \d+ matches; \d+% overall\.$")
        self.wait_for("the fair player's two losses",
                      lambda: self.matches(FAIR_ID) == fair + 2)
        self.assert_becomes(lambda: self.notes(FAIR_ID), [])

        self.assertEqual(self.card_notes(f"steam_id={STEAM_ID}"), [])
        self.assertEqual(self.card_notes(f"steam_id={FAIR_ID}&note=1"), [])
        noted = self.card_notes(f"steam_id={STEAM_ID}&note=1")
        self.assertEqual(len(noted), 1)
        self.assertTrue(noted[0].startswith("Now: 2 losses in a row."), noted)

        self.open_marked("")
        self.append(row(0, True, -2147483648))
        self.wait_for("the note to go after a win",
                      lambda: not self.notes(STEAM_ID))
        self.assert_not_reloaded()
        self.assert_console_clean()


HIGH_ID = "76561198000000003"
QUOTED = 'a "quoted" log.csv'


class Keyed(Browsing):
    """Each player's chart under their own key: a player with a lower Steam
    ID, listed first, appears beside one with a chart, then that one's
    rated rows go; a log named with quotes in its name keeps its chart too."""

    @classmethod
    def setUpClass(cls):
        start(cls, {HIGH_ID: row(40, True, 1000) + row(30, False, 993) +
                    row(20, True, 0, CASUAL)},
              {QUOTED: row(50, True, 700, DUEL) + row(45, True, 708, DUEL)})

    def figure(self, key):
        """Whether the figure of that key is there, has a chart drawn, is
        the chart kept under its key, and its note without one."""
        return self.browser.execute_script("""
            const figure = [...document.querySelectorAll("figure.chart")]
                .find((f) => f.dataset.chart === arguments[0]);
            if (!figure) return null;
            return [!!figure.querySelector(".uplot"),
                    vantreloCharts.charts.get(arguments[0])?.figure === figure,
                    figure.querySelector(":scope > p.files")?.textContent ??
                        null];
            """, key)

    def quoted(self):
        return self.browser.execute_script(
            "return [...document.querySelectorAll('figure.chart')]"
            ".map((f) => f.dataset.chart).find((k) => k.endsWith(arguments[0]))",
            QUOTED)

    def zoom(self, key):
        self.chart(key, "u.setScale('x', {min: 0.25, max: 0.75})")
        return self.x_range(key)

    def legend(self, key):
        return self.chart(key, "return [...u.root.querySelectorAll("
                          "'.u-series')].slice(1).map((e) => e.textContent)")

    def test_each_player_keeps_their_own_chart(self):
        self.open_marked("")
        drawn = [True, True, None]
        self.wait_for("the charts drawn", lambda: self.figure(HIGH_ID) == drawn)
        quoted = self.quoted()
        self.assertEqual(self.figure(quoted), drawn)
        zoomed = {key: self.zoom(key) for key in (HIGH_ID, quoted)}

        self.rewrite(STEAM_ID, row(5, True, 0, CASUAL))
        self.wait_for("the new player's section", lambda: self.figure(
            STEAM_ID) is not None)
        order = self.browser.execute_script(
            "return [...document.querySelectorAll('section.player')]"
            ".map((s) => s.dataset.steamId)")
        self.assertLess(order.index(STEAM_ID), order.index(HIGH_ID), order)
        none = [False, False, "No ranked match with a rating to chart."]
        self.assert_becomes(lambda: self.figure(STEAM_ID), none)
        for key in (HIGH_ID, quoted):
            self.assert_becomes(lambda: self.figure(key), drawn, key)
            self.assert_becomes(lambda: self.x_range(key), zoomed[key], key)
        self.assertRegex(self.legend(HIGH_ID)[0], r"^Ranked Doubles993 ")

        # New points reach their own player's chart.
        self.append(row(4, True, 1011), HIGH_ID)
        self.wait_for("the new rating on its player's chart", lambda: self.legend(
            HIGH_ID)[0].startswith("Ranked Doubles1011 "))
        self.assert_becomes(lambda: self.x_range(HIGH_ID), zoomed[HIGH_ID])
        self.assert_becomes(lambda: self.figure(STEAM_ID), none)

        # Its rated rows gone, the player has no chart.
        self.rewrite(HIGH_ID, row(20, True, 0, CASUAL))
        self.wait_for("the player without a ranked rating",
                      lambda: self.figure(HIGH_ID) == none)
        self.assert_becomes(lambda: self.figure(quoted), drawn)
        self.assert_becomes(lambda: self.x_range(quoted), zoomed[quoted])
        self.assert_not_reloaded()
        self.assert_console_clean()


if __name__ == "__main__":
    unittest.main(verbosity=2)
