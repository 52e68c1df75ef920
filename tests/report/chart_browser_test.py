#!/usr/bin/env python3
"""The page's rating chart in a real browser, used as a player would.

vantrelo-report writes the page for a small log of two ranked playlists, a
casual one and a row with no time; headless Chromium, driven through
Selenium, opens it believing it is in a zone far from UTC. The chart must
draw, list each ranked playlist with its latest rating and change, hide a
line on a click, show a hovered match's own date and time, playlist,
rating, change and result, zoom on a drag and return to the first view on a
double-click, with no console error and nothing fetched but the page.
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


class ChartInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vantrelo-chart-browser.")
        cls.matches = fixture()
        log = os.path.join(cls.folder, "Vantrelo-Matches-76561198000000000.csv")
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
        self.browser.requested()  # the page itself
        self.over = self.driver.find_element(By.CSS_SELECTOR,
                                             "figure.chart .u-over")

    def tearDown(self):
        self.assertEqual(self.browser.console_errors(), [])
        self.assertEqual(self.browser.requested(), [])

    def js(self, script, *args):
        return self.driver.execute_script(
            "const u = vantreloCharts.charts.get('0').plot;" + script, *args)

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

    def test_legend_lists_the_ranked_playlists_with_their_latest_rating(self):
        entries = [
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
        self.assertEqual(entries, expected)

    def test_a_click_on_a_legend_entry_hides_and_shows_its_line(self):
        drawn = self.canvas()
        # The drawing holds both lines' colours before anything is hidden.
        self.assertTrue(self.js("return u.series.slice(1).every(s => s.show)"))
        duel = self.driver.find_elements(
            By.CSS_SELECTOR, "figure.chart .u-legend .u-series")[2]
        duel.click()
        self.assertFalse(self.js("return u.series[2].show"))
        self.assertNotEqual(self.canvas(), drawn)
        duel.click()
        self.assertEqual(self.canvas(), drawn)

    def test_hover_shows_the_match_pointed_at(self):
        # A Duel match, a Doubles one, and the row without a time.
        for number in (22, 20, NO_TIME):
            with self.subTest(number=number):
                _, playlist, rating, time, win = self.matches[number]
                when = "time unknown" if time is None else us_date_time(time)
                before = [m[2] for m in self.matches[:number]
                          if m[1] == playlist][-1]
                change = rating - before
                self.point_at(number, rating)
                readout = plain(self.driver.find_element(
                    By.CSS_SELECTOR, "figure.chart .readout").text)
                sign = "+" if change > 0 else ""
                self.assertEqual(
                    readout, f"{when} · {PLAYLISTS[playlist]} · {rating} "
                    f"({sign}{change}) · {'W' if win else 'L'}")

    def test_a_drag_zooms_and_a_double_click_returns_to_the_first_view(self):
        first = self.x_range()
        ranked = [m[0] for m in self.matches if m[1] != 6]
        self.assertEqual(first, [ranked[0], ranked[-1]])
        width = self.over.size["width"]
        ActionChains(self.driver).move_to_element_with_offset(
            self.over, int(-width * 0.2), 0).click_and_hold().move_by_offset(
            int(width * 0.3), 0).release().perform()
        low, high = self.x_range()
        self.assertGreater(low, first[0])
        self.assertLess(high, first[1])
        self.assertLess(high - low, (first[1] - first[0]) * 0.5)
        ActionChains(self.driver).double_click(self.over).perform()
        self.assertEqual(self.x_range(), first)

    def test_without_scripting_the_page_says_the_chart_needs_it(self):
        with open(self.page, encoding="utf-8") as page:
            text = page.read()
        self.assertIn("<noscript><p class=\"files\">The rating chart needs "
                      "scripting", text)
        self.assertNotIn("src=", text)


if __name__ == "__main__":
    unittest.main(verbosity=2)
