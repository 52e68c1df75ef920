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
whose rated rows are gone has none, even while the page still holds their
older points (the page carries none; they come from /chart.json). The note on the next match comes when a
current session reaches a state the player's history marks and goes when it
leaves it, on the page and, asked for, on the overlay; a history without an
effect never gets one. A live update leaves the keyboard focus and a table
scrolled sideways where they were, and Copy says it copied. A stopped server
shows on the page and the card, their questions come ever less often, and a
server started again on the same port is found. The card fits the 420 × 260
source the README gives. Usage: serve_browser_test.py VANTRELO_REPORT.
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
from selenium.webdriver.common.keys import Keys  # noqa: E402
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


def row(minutes_ago, win, rating, playlist=DOUBLES, goals=1, saves=0,
        shots=1):
    """A match that ended that long ago by the local clock, as the plugin
    writes it."""
    when = datetime.datetime.now() - datetime.timedelta(minutes=minutes_ago)
    return (f"0,0,{goals},{rating},0,{playlist},{saves},100,{shots},"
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


def serve(cls, port=0, arguments=()):
    """Serves the class's game folder as its server and returns the address
    it prints."""
    cls.server = subprocess.Popen(
        [REPORT, "--serve", "--port", str(port), *arguments], cwd=cls.folder,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = first_line(cls.server.stdout, PATIENCE)
    served = re.match(
        r"Serving (http://127\.0\.0\.1:\d+/) \(Ctrl\+C stops\)$", line)
    if not served:
        raise AssertionError(f"no address printed: {line!r}")
    return served[1]


def start(cls, logs, named=None, size=(1000, 900)):
    """Writes the logs ({Steam ID: text}) into a game folder, serves it and
    opens a browser of that window size, as the class's own; `named` logs
    ({name: text}) sit beside the data folder and are named on the command
    line."""
    cls.folder = tempfile.mkdtemp(prefix="vantrelo-serve-browser.")
    os.makedirs(os.path.join(cls.folder, "bakkesmod", "data"))
    for steam_id, text in logs.items():
        with open(log_path(cls, steam_id), "w", newline="") as log:
            log.write(HEADER + text)
    for name, text in (named or {}).items():
        with open(os.path.join(cls.folder, name), "w", newline="") as log:
            log.write(HEADER + text)
    cls.arguments = ["--data-dir", ".", *named] if named else []
    try:
        cls.url = serve(cls, 0, cls.arguments)
        cls.chromium = browser_support.Browser(width=size[0], height=size[1])
        cls.browser = cls.driver = cls.chromium.driver  # driver: for Waits
    except BaseException:
        if getattr(cls, "server", None):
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


class PointsBehind(Browsing):
    """The page's figures say whether a player has a chart; the points come
    apart, from /chart.json, and may come later than the figures."""

    @classmethod
    def setUpClass(cls):
        start(cls, {STEAM_ID: row(30, True, 1000) + row(20, False, 992)})

    def test_a_figure_without_a_chart_draws_none_from_older_points(self):
        self.open_marked("")
        self.wait_for("the chart drawn", lambda: self.browser.execute_script(
            "return vantreloCharts.charts.has(arguments[0])", STEAM_ID))
        # From here on no question for points is answered: once one is held,
        # none is under way (the page asks again only after an answer).
        self.browser.execute_script("""
            const ask = window.fetch;
            window.heldCharts = 0;
            window.fetch = (url, options) => {
              if (!String(url).includes("/chart.json")) return ask(url, options);
              window.heldCharts++;
              return new Promise(() => {});
            };""")
        self.wait_for("a question for points held", lambda:
                      self.browser.execute_script("return window.heldCharts") > 0)
        self.rewrite(STEAM_ID, row(5, True, 0, CASUAL))
        self.wait_for("the figure's note that there is no chart", lambda:
                      self.text("figure.chart > p.files") ==
                      "No ranked match with a rating to chart.")
        self.assertEqual(self.browser.execute_script(
            "return [document.querySelectorAll('figure.chart .uplot').length,"
            " vantreloCharts.charts.size]"), [0, 0])
        self.assert_not_reloaded()
        self.assert_console_clean()


STANDARD = "Ranked Standard,13,1"


class Kept(Browsing):
    """A player of three playlists on a phone-wide window, whose tables
    scroll sideways: the page's live updates leave the keyboard and the
    tables where the player had them."""

    @classmethod
    def setUpClass(cls):
        start(cls, {STEAM_ID: row(40, True, 1000) + row(35, True, 700, DUEL) +
                    row(30, False, 0, CASUAL) + row(20, True, 1010)},
              size=(420, 900))
        cls.browser.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": cls.url.rstrip("/"),
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})

    shown = "main section.player > .view:not([hidden])"

    def focused(self):
        """What the focused element is: its tag, class, its own view or its
        panel's, and whether it is on the page at all."""
        return self.browser.execute_script("""
            const e = document.activeElement;
            return [e.tagName, e.className,
                    e.dataset.view ?? e.closest(".view")?.dataset.view ?? null,
                    e.isConnected];""")

    def swap_awaited(self):
        """A condition true once the page has put a new <main> in place of
        the one shown now."""
        self.browser.execute_script(
            "window.vantreloOldMain = document.querySelector('main')")
        return lambda: self.browser.execute_script(
            "return document.querySelector('main') !== window.vantreloOldMain")

    def scroll_a_table(self):
        """Scrolls the shown view's first table that is wider than the
        window sideways: its place among the page's, and its scroll."""
        return self.browser.execute_script("""
            const all = [...document.querySelectorAll("main .scroll")];
            const wide = [...document.querySelectorAll(arguments[0] +
                " .scroll")].find((e) => e.scrollWidth > e.clientWidth + 40);
            if (!wide) return null;
            wide.scrollLeft = 40;
            return [all.indexOf(wide), wide.scrollLeft];""", self.shown)

    def scroll_of(self, place):
        return self.browser.execute_script(
            "return document.querySelectorAll('main .scroll')[arguments[0]]"
            ".scrollLeft", place)

    def move_along_the_tabs(self):
        tabs = self.browser.find_elements(
            By.CSS_SELECTOR, "section.player > .views > [role=tab]")
        tabs[0].click()
        tabs[0].send_keys(Keys.ARROW_RIGHT)
        second = tabs[1].get_attribute("data-view")
        self.wait_for("the second tab focused", lambda: self.focused()[:3] == [
            "BUTTON", "", second])

    def press_copy(self):
        self.browser.find_element(
            By.CSS_SELECTOR, self.shown + " .overlay-address button.copy"
        ).click()
        self.wait_for("the button focused", lambda: self.focused()[1] == "copy")

    def test_focus_and_scroll_survive_a_live_update(self):
        self.open_marked("")
        self.wait_for("the view switch", lambda: len(self.browser.find_elements(
            By.CSS_SELECTOR, "section.player > .views > [role=tab]")) == 4)
        cases = [("a tab moved to with the arrow keys", self.move_along_the_tabs),
                 ("the Copy button just pressed", self.press_copy)]
        for i, (name, act) in enumerate(cases):
            with self.subTest(name):
                act()
                focused = self.focused()
                scrolled = self.scroll_a_table()
                self.assertIsNotNone(scrolled, "no table wider than the window")
                self.assertGreater(scrolled[1], 0)
                swapped = self.swap_awaited()
                self.append(row(10 - i, True, 1011 + i))
                self.wait_for("the page's live update", swapped)
                self.assertEqual(self.focused(), focused)
                self.assertEqual(self.scroll_of(scrolled[0]), scrolled[1])
        self.assert_not_reloaded()
        self.assert_console_clean()

    def test_copy_says_copied_and_copies_the_address(self):
        self.browser.get(self.url)
        field = self.shown + " .overlay-address "
        address = f"{self.url}overlay?steam_id={STEAM_ID}"
        # The page's first look puts a new copy of its figures in place (the
        # charts drawn differ from the markup), which a press must follow.
        self.wait_for("the page's first look", lambda: self.browser.execute_script(
            "return performance.getEntriesByType('resource').some((e) =>"
            " e.initiatorType === 'fetch' && new URL(e.name).pathname === '/')"))
        self.wait_for("the address on the served origin", lambda: self.browser.find_element(
            By.CSS_SELECTOR, field + "input").get_attribute("value") == address)
        self.assertEqual(self.text(field + "button.copy"), "Copy")
        self.browser.find_element(By.CSS_SELECTOR, field + "button.copy").click()
        self.wait_for("the button to say it copied",
                      lambda: self.text(field + "button.copy") == "Copied")
        self.assertEqual(self.browser.find_element(
            By.CSS_SELECTOR, field + "[role=status]").get_attribute(
            "textContent"), "Address copied")
        self.assertEqual(self.focused()[:2], ["BUTTON", "copy"])
        self.assertEqual(self.browser.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0], "
            "(e) => arguments[0]('refused: ' + e))"), address)


class Stopped(Browsing):
    """A page and a card whose server stops, then starts again on the same
    port."""

    @classmethod
    def setUpClass(cls):
        start(cls, {STEAM_ID: row(30, True, 1000) + row(20, False, 990)})

    def note(self):
        return self.browser.execute_script(
            "return document.querySelector('.connection')?.textContent")

    def test_page_and_card_say_so_while_the_server_is_gone(self):
        self.browser.get(self.url + "overlay")
        card = self.browser.current_window_handle
        self.wait_for("the card's empty note", lambda: self.note() == "")
        self.browser.switch_to.new_window("tab")
        page = self.browser.current_window_handle
        self.open_marked("")
        self.wait_for("the page's empty note", lambda: self.note() == "")
        port = int(self.url.rsplit(":", 1)[1].rstrip("/"))

        self.server.send_signal(signal.SIGTERM)
        self.assertEqual(self.server.wait(PATIENCE), 0)
        self.server.stdout.close()
        self.server.stderr.close()
        stopped = datetime.datetime.now()
        self.wait_for("the page's note", lambda: self.note())
        said = re.fullmatch(r"not connected; figures as of (\d\d:\d\d)",
                            self.note())
        self.assertTrue(said, self.note())
        # The last answer came in the seconds before the stop.
        self.assertIn(said[1], {f"{stopped - datetime.timedelta(seconds=s):%H:%M}"
                                for s in range(0, 31)})

        # Measured over a window, not waited for: at the periods told, a
        # question to each route every 2 s and 1 s, 24 in 16 s; with the
        # waits doubling, about 5.
        self.chromium.requested()
        time.sleep(16)
        asked = [u for u in self.chromium.requested() if
                 re.search(r"/(report|chart)\.json$", u)]
        self.assertLessEqual(len(asked), 8, asked)
        self.assertGreater(len(asked), 0)

        self.browser.switch_to.window(card)
        self.wait_for("the card's dot", lambda: self.note())
        dot = self.browser.find_element(By.CSS_SELECTOR, ".connection").rect
        self.assertLessEqual(max(dot["width"], dot["height"]), 12, dot)

        type(self).url = serve(type(self), port, self.arguments)
        # The longest wait between looks and the server's first read.
        slow = WebDriverWait(self.browser, 60, poll_frequency=0.2)
        slow.until(lambda _: self.note() == "", "the card's dot to go")
        self.browser.switch_to.window(page)
        slow.until(lambda _: self.note() == "", "the page's note to go")
        self.assert_not_reloaded()


class Fitted(Browsing):
    """The card in the 420 × 260 browser source the README gives, for a
    session of fourteen matches in three ranked playlists that ends in the
    two losses the player's history marks, with fewer goals and more saves
    and shots than the year before: every line the card can hold."""

    @classmethod
    def setUpClass(cls):
        results = [1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 0]
        rows = []
        for i, win in enumerate(results):
            playlist = (DUEL if i in (3, 7, 9) else STANDARD if i == 5
                        else DOUBLES)
            rows.append(row(2 + 3 * (len(results) - 1 - i), win,
                            1000 + 7 * i, playlist, goals=i % 2,
                            saves=3 + i % 2, shots=5 + i % 2))
        start(cls, {STEAM_ID: history(True) + "".join(rows)})
        cls.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 420, "height": 260, "deviceScaleFactor": 1,
            "mobile": False})

    def test_the_card_fits_the_source(self):
        for query in ("note=1&recent=1", f"steam_id={STEAM_ID}&note=1", "",
                      "playlist=11&note=1&recent=1"):
            with self.subTest(query):
                self.browser.get(f"{self.url}overlay?{query}")
                found = lambda css: self.browser.find_elements(
                    By.CSS_SELECTOR, css)
                if "playlist" not in query:
                    self.assertEqual(len(found("[data-field=rating]")), 3)
                    self.assertEqual(len(found(".mark")), 10)
                    self.assertEqual([e.text for e in found(
                        "[data-field=more]")], ["+4"])
                    self.assertEqual(len(found("[data-field=note]")),
                                     int("note" in query))
                self.assertEqual(
                    [e.text for e in found("[data-field=recent]")],
                    ["Last 30 days: goals down, saves up, +1 more"]
                    if "recent" in query else [])
                box = self.browser.execute_script("""
                    const card = document.querySelector("#card");
                    const r = card.getBoundingClientRect();
                    const page = document.documentElement;
                    return {view: [innerWidth, innerHeight],
                            card: [r.left, r.top, r.right, r.bottom],
                            page: [page.scrollWidth, page.scrollHeight]};""")
                self.assertEqual(box["view"], [420, 260])
                left, top, right, bottom = box["card"]
                self.assertGreaterEqual(min(left, top), 0, box)
                self.assertLessEqual(right, 420, box)
                self.assertLessEqual(bottom, 260, box)
                self.assertLessEqual(box["page"][0], 420, box)
                self.assertLessEqual(box["page"][1], 260, box)
        self.assert_console_clean()


if __name__ == "__main__":
    unittest.main(verbosity=2)
