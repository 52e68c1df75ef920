#!/usr/bin/env python3
"""The page's rating chart in a real browser, used as a player would.

vantrelo-report writes the page for a small log of two ranked playlists, a
casual one and a row with no time; headless Chromium, driven through
Selenium, opens it believing it is in a zone far from UTC. The chart must
draw, list each ranked playlist with its latest rating and change, hide a
line on a click, show a hovered match's own date and time, playlist,
rating, change and result, zoom on a drag and return to the first view on a
double-click, join each line across other playlists' matches and mark each
session's first match, with no console error and nothing fetched but the
page. A long history shows a playlist's one rated match as a dot at every
zoom, and marks sessions only while 60 or fewer start in view.
Usage: chart_browser_test.py VANTRELO_REPORT. Exits 77 (skipped) without
python3-selenium, chromium or chromium-driver.
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_support  # noqa: E402  (exits 77 without a browser)
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

REPORT = sys.argv.pop(1) if len(sys.argv) > 1 else sys.exit("usage: " + __doc__)
HEADER = ("Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,"
          "Score,Shots,Timestamp,Win\r\n")
PLAYLISTS = {11: "Ranked Doubles", 10: "Ranked Duel", 6: "Private Match"}
NO_TIME = 17  # the one row without a time
STEAM_ID = "76561198000000000"  # the chart's key on the page
LONE = 50  # the long history's one Ranked Duel match

# Pixels of the chart's canvas near a colour ("#rrggbb"), within `tolerance`
# in each channel: in the rectangle of canvas pixels x0..x1, y0..y1, or,
# with `columns`, the columns of the plot holding at least `columns` such
# pixels.
NEAR = """
const [hex, tolerance, columns, x0, y0, x1, y1] = arguments;
const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
const near = (px, i) => want.every((c, k) => Math.abs(px[i + k] - c) <= tolerance);
if (!columns) {
  const px = u.ctx.getImageData(x0, y0, x1 - x0 + 1, y1 - y0 + 1).data;
  let n = 0;
  for (let i = 0; i < px.length; i += 4) n += near(px, i) ? 1 : 0;
  return n;
}
const {left, top, width, height} = u.bbox;
const px = u.ctx.getImageData(left, top, width, height).data;
const found = [];
for (let x = 0; x < width; x++) {
  let n = 0;
  for (let y = 0; y < height; y++) n += near(px, (y * width + x) * 4) ? 1 : 0;
  if (n >= columns) found.push(left + x);
}
return found;
"""


def fixture():
    """Three evenings of matches: (number, playlist id, rating, time, win)."""
    matches = []
    ratings = {11: 1000, 10: 900, 6: 0}
    for number in range(36):
        evening, slot = divmod(number, 12)
        when = (datetime.datetime(2026, 3, 2 + evening, 20, 5) +
                datetime.timedelta(minutes=9 * slot))
        playlist = (11, 11, 10, 6)[number % 4]
        win = number % 3 != 1
        if playlist != 6:
            ratings[playlist] += (8 if win else -7) + number % 2
        matches.append((number, playlist, ratings[playlist],
                        None if number == NO_TIME else when, win))
    return matches


def long_history():
    """100 Ranked Doubles matches around 1000 and one Ranked Duel match,
    rated far above them, in sessions of one and two matches a day apart."""
    matches = []
    day = datetime.datetime(2026, 1, 1, 20, 0)
    for number in range(101):
        if number % 3 != 2:  # sessions of 1, 2, 1, 2, … matches
            day += datetime.timedelta(days=1)
        when = day + datetime.timedelta(minutes=10 * (number % 3 == 2))
        if number == LONE:
            matches.append((number, 10, 1400, when, True))
        else:
            matches.append((number, 11, 1000 + number % 7 * 5, when,
                            number % 2 == 0))
    return matches


def session_starts(matches):
    """The first match of each evening: the report's sessions here."""
    starts, last = [], None
    for number, _, _, when, _ in matches:
        day = None if when is None else when.date()
        if day is not None and day != last:
            starts.append(number)
            last = day
    return starts


def log_text(matches):
    rows = [HEADER]
    for _, playlist, rating, when, win in matches:
        stamp = "" if when is None else f"{when:%Y-%m-%d %H:%M:%S}"
        ranked = int(playlist != 6)
        rows.append(f"0,0,1,{rating},0,{PLAYLISTS[playlist]},{playlist},"
                    f"{ranked},0,100,1,{stamp},{int(win)}\r\n")
    return "".join(rows)


def us_date_time(when):
    """How en-US writes a medium date and a short time."""
    hour = when.hour % 12 or 12
    half = "AM" if when.hour < 12 else "PM"
    return f"{when:%b} {when.day}, {when.year}, {hour}:{when:%M} {half}"


def plain(text):
    """Text with the narrow and no-break spaces ICU uses as plain ones."""
    return text.replace("\u202f", " ").replace("\u00a0", " ")


class ChartTest(browser_support.Waits, unittest.TestCase):
    """The page written for the class's matches, open in a browser."""

    @classmethod
    def open_page(cls, matches):
        cls.folder = tempfile.mkdtemp(prefix="vantrelo-chart-browser.")
        cls.matches = matches
        log = os.path.join(cls.folder, f"Vantrelo-Matches-{STEAM_ID}.csv")
        with open(log, "w", newline="") as out:
            out.write(log_text(cls.matches))
        cls.page = os.path.join(cls.folder, "report.html")
        subprocess.run([REPORT, "--html", cls.page, log], check=True,
                       stdout=subprocess.DEVNULL)
        cls.browser = browser_support.Browser(zone="Pacific/Auckland")
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.driver.get("file://" + self.page)
        self.assert_soon(lambda: self.driver.execute_script(
            "return window.vantreloCharts?.charts.has(arguments[0])",
            STEAM_ID), "the chart drawn")
        self.browser.requested()  # the page itself
        self.over = self.driver.find_element(By.CSS_SELECTOR,
                                             "figure.chart .u-over")

    def tearDown(self):
        self.assertEqual(self.browser.console_errors(), [])
        self.assertEqual(self.browser.requested(), [])

    def js(self, script, *args):
        return self.driver.execute_script(
            f"const u = vantreloCharts.charts.get('{STEAM_ID}').plot;" +
            script, *args)

    def colour(self, playlist):
        return self.js("return vantreloCharts.charts.get(arguments[0]).d"
                       ".lists.find((p) => p.id === arguments[1]).colour",
                       STEAM_ID, playlist)

    def at(self, number, rating):
        """Where that match's point is, in the canvas's pixels."""
        return self.js("return [Math.round(u.valToPos(arguments[0], 'x', true)),"
                       " Math.round(u.valToPos(arguments[1], 'y', true))]",
                       number, rating)

    def near(self, colour, x0, y0, x1, y1, tolerance=40):
        return self.js(NEAR, colour, tolerance, 0, x0, y0, x1, y1)

    def session_marks(self):
        """The plot's columns the session marks' colour runs down."""
        mark = self.js("return getComputedStyle(u.root)"
                       ".getPropertyValue('--session-mark').trim()")
        return self.js(NEAR, mark, 8, 10)

    def marks_expected(self, starts):
        """The columns of marks just before those matches."""
        return self.js("return arguments[0].map((s) =>"
                       " Math.round(u.valToPos(s - 0.5, 'x', true)))", starts)

    def view(self, low, high):
        self.js("u.setScale('x', {min: arguments[0], max: arguments[1]})",
                low, high)
        self.assert_becomes(self.x_range, [low, high])

    def canvas(self):
        return self.js("return u.ctx.canvas.toDataURL()")

    def x_range(self):
        return self.js("return [u.scales.x.min, u.scales.x.max]")

    def point_at(self, number, rating):
        """Moves the pointer onto that match's point."""
        x, y, width, height = self.js(
            "const r = u.over.getBoundingClientRect();"
            "return [u.valToPos(arguments[0], 'x'),"
            " u.valToPos(arguments[1], 'y'), r.width, r.height]",
            number, rating)
        ActionChains(self.driver).move_to_element_with_offset(
            self.over, int(x - width / 2), int(y - height / 2)).perform()

    def latest(self, playlist):
        ratings = [m[2] for m in self.matches if m[1] == playlist]
        return ratings[-1], ratings[-1] - ratings[0]


class ChartInBrowser(ChartTest):
    @classmethod
    def setUpClass(cls):
        cls.open_page(fixture())

    def test_legend_lists_the_ranked_playlists_with_their_latest_rating(self):
        def entries():
            return [
                plain(e.find_element(By.CSS_SELECTOR, ".u-label").text + ": " +
                      e.find_element(By.CSS_SELECTOR, ".u-value").text)
                for e in self.driver.find_elements(
                    By.CSS_SELECTOR, "figure.chart .u-legend .u-series")
                if e.is_displayed()]
        expected = []
        for playlist in (11, 10):
            last, change = self.latest(playlist)
            sign = "+" if change > 0 else ""
            expected.append(f"{PLAYLISTS[playlist]}: {last} ({sign}{change})")
        self.assert_becomes(entries, expected)

    def test_a_click_on_a_legend_entry_hides_and_shows_its_line(self):
        drawn = self.canvas()
        # The drawing holds both lines' colours before anything is hidden.
        self.assertTrue(self.js("return u.series.slice(1).every(s => s.show)"))
        duel = self.driver.find_elements(
            By.CSS_SELECTOR, "figure.chart .u-legend .u-series")[2]
        duel.click()
        self.assert_becomes(lambda: self.js("return u.series[2].show"), False)
        self.assert_soon(lambda: self.canvas() != drawn, "the line hidden")
        duel.click()
        self.assert_becomes(self.canvas, drawn, "the line shown again")

    def test_hover_shows_the_match_pointed_at(self):
        # A Duel match, a Doubles one, the row without a time, and the
        # Duel's first.
        for number in (22, 20, NO_TIME, 2):
            with self.subTest(number=number):
                _, playlist, rating, time, win = self.matches[number]
                when = "time unknown" if time is None else us_date_time(time)
                before = [m[2] for m in self.matches[:number]
                          if m[1] == playlist]
                if before:
                    change = rating - before[-1]
                    change = f"({'+' if change > 0 else ''}{change})"
                else:
                    change = "(first rating)"
                self.point_at(number, rating)
                self.assert_becomes(
                    lambda: plain(self.driver.find_element(
                        By.CSS_SELECTOR, "figure.chart .readout").text),
                    f"{when} · {PLAYLISTS[playlist]} · {rating} "
                    f"{change} · {'W' if win else 'L'}")

    def test_a_line_joins_its_matches_across_other_playlists(self):
        # Matches 4 and 5 are Doubles, between the Duel's 2 and 6: the
        # Duel's line crosses their column.
        duel = [m for m in self.matches if m[1] == 10]
        self.assertEqual([duel[0][0], duel[1][0]], [2, 6])
        x, _ = self.at(4, 0)
        _, top = self.at(0, max(duel[0][2], duel[1][2]))
        _, bottom = self.at(0, min(duel[0][2], duel[1][2]))
        self.assertGreater(
            self.near(self.colour(10), x, top - 3, x, bottom + 3), 0)

    def test_a_mark_before_each_sessions_first_match(self):
        starts = session_starts(self.matches)
        self.assertEqual(starts, [0, 12, 24])
        # None before the first match of all.
        self.assertEqual(self.session_marks(),
                         self.marks_expected(starts[1:]))

    def test_a_drag_zooms_and_a_double_click_returns_to_the_first_view(self):
        first = self.x_range()
        ranked = [m[0] for m in self.matches if m[1] != 6]
        self.assertEqual(first, [ranked[0], ranked[-1]])
        width = self.over.size["width"]
        ActionChains(self.driver).move_to_element_with_offset(
            self.over, int(-width * 0.2), 0).click_and_hold().move_by_offset(
            int(width * 0.3), 0).release().perform()
        low, high = self.settle(self.x_range, lambda r: r != first)
        self.assertGreater(low, first[0])
        self.assertLess(high, first[1])
        self.assertLess(high - low, (first[1] - first[0]) * 0.5)
        ActionChains(self.driver).double_click(self.over).perform()
        self.assert_becomes(self.x_range, first)

    def test_without_scripting_the_page_says_the_chart_needs_it(self):
        with open(self.page, encoding="utf-8") as page:
            text = page.read()
        self.assertIn("<noscript><p class=\"files\">The rating chart needs "
                      "scripting", text)
        self.assertNotIn("src=", text)


class LongChartInBrowser(ChartTest):
    """More matches than the library shows points for."""

    @classmethod
    def setUpClass(cls):
        cls.open_page(long_history())

    def assert_dot(self, number, rating, colour):
        """A dot of radius 3 px or more: every pixel whose centre is within
        3 px of the point's, across and down, is the line's colour (once the
        chart has drawn the view it was just given)."""
        x, y = self.at(number, rating)
        self.assert_becomes(lambda: (self.near(colour, x - 3, y, x + 2, y),
                                     self.near(colour, x, y - 3, x, y + 2)),
                            (6, 6))

    def test_a_playlists_one_match_in_view_is_a_dot_at_every_zoom(self):
        entries = [e.text for e in self.driver.find_elements(
            By.CSS_SELECTOR, "figure.chart .u-legend .u-series .u-label")]
        self.assertIn("Ranked Duel", entries)
        duel = self.colour(10)
        # The whole history, with too many matches for the library's
        # points; ten around it, with points; it alone.
        for low, high in ((0, 100), (LONE - 5, LONE + 5),
                          (LONE - 0.4, LONE + 0.4)):
            with self.subTest(view=(low, high)):
                self.view(low, high)
                self.assert_dot(LONE, 1400, duel)

    def test_sessions_are_marked_while_60_or_fewer_start_in_view(self):
        starts = session_starts(self.matches)
        self.assertGreater(len(starts), 62)
        self.assertEqual(self.session_marks(), [])
        # From just before the second session's mark to just past the
        # 60th or the 61st start.
        for last, shown in ((60, True), (61, False)):
            with self.subTest(starts_in_view=last):
                self.view(starts[1] - 0.6, starts[last] + 0.4)
                self.assert_becomes(
                    self.session_marks,
                    self.marks_expected(starts[1:last + 1]) if shown else [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
