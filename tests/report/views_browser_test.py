#!/usr/bin/env python3
"""Each playlist's view on the page, in a real browser, as a player uses it.

A log of three playlists: the written page's switch lists the views, shows
one at a time by pointer and by keyboard, each view with its own tables and
its playlist's line alone (the same points as that playlist's own page);
the fragment brings a reload back to the same view, and an unknown or
hostile one shows all playlists. A playlist's change in the all-playlists
view's Trends opens that playlist's view and its Trends, by pointer and by
keyboard. Served, a new row keeps the view shown and its chart's zoom and
reaches its trends, and each view shows its overlay's address. Usage:
views_browser_test.py VANTRELO_REPORT [TEST ...]. Exits 77 (skipped) without
python3-selenium, chromium or chromium-driver.
"""
import datetime
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_support  # noqa: E402  (exits 77 without a browser)
from selenium.common.exceptions import StaleElementReferenceException  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

REPORT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else sys.exit(
    "usage: " + __doc__)
HEADER = ("Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,"
          "Score,Shots,Timestamp,Win\r\n")
STEAM_ID = "76561198000000001"
PLAYLISTS = {11: ("Ranked Doubles", 1), 10: ("Ranked Duel", 1),
             6: ("Casual", 0)}
# Generous: a loaded machine, a look at the logs each second.
PATIENCE = 30


def rows(start, count):
    """Matches from `start`, the playlists interleaved: of each six, three
    of Doubles, two of Duel and one casual."""
    out = []
    ratings = {11: 1000, 10: 900, 6: 0}
    for n in range(count):
        playlist = (11, 10, 11, 6, 11, 10)[n % 6]
        win = n % 3 != 1
        if playlist != 6:
            ratings[playlist] += 9 if win else -8
        name, ranked = PLAYLISTS[playlist]
        when = start + datetime.timedelta(minutes=n * 150 % 7919)
        out.append(f"0,0,1,{ratings[playlist]},0,{name},{playlist},{ranked},"
                   f"0,100,1,{when:%Y-%m-%d %H:%M:%S},{int(win)}\r\n")
    return out


def write_log(folder, lines):
    path = os.path.join(folder, f"Vantrelo-Matches-{STEAM_ID}.csv")
    with open(path, "w", newline="") as log:
        log.write(HEADER + "".join(lines))
    return path


# The chart of a figure key: its lines' ids and colours, x and each y.
CHART = """
const c = vantreloCharts.charts.get(arguments[0]);
if (!c) return null;
return {ids: c.d.lists.map((p) => p.id), colours: c.d.lists.map((p) => p.colour),
        x: c.d.x, ys: c.d.ys, range: [c.plot.scales.x.min, c.plot.scales.x.max]};
"""


class Views(browser_support.Waits):
    """Reading the switch and the shown view, for the classes below."""

    def wait_for(self, what, condition):
        WebDriverWait(self.driver, PATIENCE, poll_frequency=0.2,
                      ignored_exceptions=[StaleElementReferenceException]
                      ).until(lambda _: condition(), message=what)

    def tabs(self):
        return self.driver.find_elements(By.CSS_SELECTOR,
                                         ".views [role=tab]")

    def shown(self):
        """The data-view of each panel not hidden, and of the tab marked,
        read at once: the served page may swap its section meanwhile."""
        return tuple(self.driver.execute_script("""
            const views = (list) => [...document.querySelectorAll(list)]
                .map((e) => e.dataset.view);
            return [views(".view:not([hidden])"),
                    views(".views [role=tab][aria-selected=true]")];"""))

    def panel_rows(self, view):
        """The playlists table's row ids in that view's panel."""
        return [r.get_attribute("data-playlist") for r in
                self.driver.find_elements(
                    By.CSS_SELECTOR,
                    f".view[data-view='{view}'] table.playlists tbody tr")]

    def chart(self, key):
        return self.driver.execute_script(CHART, key)


class Written(Views):
    """A page written from a log of these lines, and a browser to open it."""

    @classmethod
    def write(cls, prefix, lines, scripts=True):
        cls.folder = tempfile.mkdtemp(prefix=prefix)
        cls.log = write_log(cls.folder, lines)
        cls.page = os.path.join(cls.folder, "report.html")
        subprocess.run([REPORT, "--html", cls.page, cls.log], check=True,
                       stdout=subprocess.DEVNULL)
        cls.browser = browser_support.Browser(scripts=scripts)
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.folder, ignore_errors=True)


class WrittenPage(Written, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.write("vantrelo-views-browser.",
                  rows(datetime.datetime(2026, 3, 2, 19), 42))
        # The Duel's own page: what its view must draw.
        cls.duel_page = os.path.join(cls.folder, "duel.html")
        subprocess.run([REPORT, "--html", cls.duel_page, "--playlist", "10",
                        cls.log], check=True, stdout=subprocess.DEVNULL)

    def open(self, fragment=""):
        self.driver.get("file://" + self.page + fragment)
        self.wait_for("the shown chart", lambda: self.driver.execute_script(
            "return window.vantreloCharts && vantreloCharts.charts.size > 0"))
        self.browser.requested()  # the page itself

    def tearDown(self):
        self.assertEqual(self.browser.console_errors(), [])
        self.assertEqual(self.browser.requested(), [])

    def test_switch_lists_every_view_and_shows_all_playlists_first(self):
        self.open()
        self.assertEqual([t.text for t in self.tabs()],
                         ["All playlists · 42 matches",
                          "Ranked Doubles · 21 matches",
                          "Ranked Duel · 14 matches", "Casual · 7 matches"])
        self.assertEqual(self.shown(), (["all"], ["all"]))
        # Only the shown view's chart is drawn.
        self.assertEqual(self.driver.execute_script(
            "return [...vantreloCharts.charts.keys()]"), [STEAM_ID])
        # A written page serves no overlay.
        self.assertEqual(self.driver.find_elements(
            By.CSS_SELECTOR, ".overlay-address"), [])

    def test_pointer_shows_a_view_with_its_own_tables_and_line(self):
        self.open()
        all_chart = self.chart(STEAM_ID)
        self.tabs()[2].click()
        self.assert_becomes(self.shown, (["10"], ["10"]))
        self.assertEqual(self.panel_rows("10"), ["10"])
        self.assertEqual(self.panel_rows("all"), ["11", "10", "6", "all"])
        self.assertIn("14 matches", self.driver.find_element(
            By.CSS_SELECTOR, ".view[data-view='10'] .record").text)
        self.assert_becomes(lambda: self.driver.execute_script(
            "return location.hash"), f"#{STEAM_ID}/10")
        duel = self.settle(lambda: self.chart(f"{STEAM_ID}/10"), bool)
        self.assertEqual(duel["ids"], [10])
        self.assertEqual(duel["colours"],
                         [all_chart["colours"][all_chart["ids"].index(10)]])
        # As the Duel's own page draws it.
        self.driver.get("file://" + self.duel_page)
        self.browser.requested()
        alone = self.settle(lambda: self.chart(STEAM_ID), bool)
        # One playlist: no switch.
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, ".views"),
                         [])
        self.assertEqual((duel["x"], duel["ys"]), (alone["x"], alone["ys"]))

    def test_keyboard_moves_along_the_switch(self):
        self.open()
        self.tabs()[0].send_keys(Keys.ARROW_RIGHT)
        self.assert_becomes(self.shown, (["11"], ["11"]))
        self.assert_becomes(lambda: self.driver.switch_to.active_element
                            .get_attribute("data-view"), "11")
        self.driver.switch_to.active_element.send_keys(Keys.END)
        self.assert_becomes(self.shown, (["6"], ["6"]))
        self.assertIn("No ranked match", self.driver.find_element(
            By.CSS_SELECTOR, ".view[data-view='6'] figure.chart").text)
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
        self.assert_becomes(self.shown, (["all"], ["all"]))

    def test_keyboard_wraps_and_jumps_to_the_switchs_ends(self):
        self.open()
        # Each key pressed on the focused tab, and the view it then shows.
        steps = ((Keys.ARROW_LEFT, "6"), (Keys.HOME, "all"),
                 (Keys.END, "6"), (Keys.ARROW_RIGHT, "all"),
                 (Keys.ARROW_LEFT, "6"), (Keys.ARROW_LEFT, "10"))
        self.driver.execute_script("arguments[0].focus()", self.tabs()[0])
        for key, view in steps:
            self.driver.switch_to.active_element.send_keys(key)
            self.wait_for(f"{view} shown after {key!r}",
                          lambda: self.shown() == ([view], [view]))
            self.wait_for(f"the tab of {view} focused", lambda: (
                self.driver.switch_to.active_element.get_attribute(
                    "data-view") == view))

    def test_the_rating_charts_last_date_stays_inside_it(self):
        self.addCleanup(self.driver.set_window_size, 1000, 900)
        for width in (500, 1000):
            with self.subTest(width=width):
                self.driver.set_window_size(width, 900)
                self.open()
                # At 500 px the 42 matches' last tick falls near the
                # end. The x axis's last label, centred on its tick, as the
                # library drew it: its right end against the chart's.
                end = """
                    const u = vantreloCharts.charts.get(arguments[0]).plot;
                    const a = u.axes[0];
                    const i = a._splits.length - 1;
                    if (i < 0 || !a._values) return null;
                    u.ctx.save();
                    u.ctx.font = a.font[0];
                    const half = u.ctx.measureText(a._values[i]).width / 2 /
                        devicePixelRatio;
                    u.ctx.restore();
                    return [u.bbox.left / devicePixelRatio +
                            u.valToPos(a._splits[i], 'x') + half, u.width];"""
                self.wait_for("the axis drawn", lambda: self.driver.
                              execute_script(end, STEAM_ID) is not None)
                right, width_drawn = self.driver.execute_script(end, STEAM_ID)
                self.assertLessEqual(right, width_drawn)

    def test_reload_opens_the_view_its_fragment_names(self):
        self.open()
        self.tabs()[1].click()
        # Reloaded only once the click has named the view in the fragment.
        self.assert_becomes(lambda: self.driver.execute_script(
            "return location.hash"), f"#{STEAM_ID}/11")
        self.driver.refresh()
        self.browser.requested()
        self.wait_for("the view's chart", lambda: self.chart(
            f"{STEAM_ID}/11") is not None)
        self.assert_becomes(self.shown, (["11"], ["11"]))
        self.assertIsNone(self.chart(STEAM_ID))

    def test_unknown_or_hostile_fragment_shows_all_playlists(self):
        for fragment in (f"#{STEAM_ID}/99", "#nobody/10", "#%E0%A4%A",
                         f"#{STEAM_ID}/10'],<img src=x onerror=alert(1)>",
                         f"#{STEAM_ID}/<b>10</b>"):
            with self.subTest(fragment=fragment):
                # A page opened at the fragment, not one already open that
                # shows all playlists whether it has read it yet or not.
                self.driver.get("about:blank")
                self.open(fragment)
                self.assert_becomes(self.shown, (["all"], ["all"]))
                self.assertEqual(self.driver.find_elements(
                    By.CSS_SELECTOR, "img, b"), [])


def trend_rows(start):
    """140 matches of Doubles whose saves step from 0 to 3 after the 75th (a
    change no test can miss), among 40 of Duel and 20 casual: too few to
    tell."""
    out = []
    counts = {11: 0, 10: 0, 6: 0}
    for n in range(200):
        playlist = (11, 10, 11, 11)[n % 4] if n < 160 else (11, 6)[n % 2]
        counts[playlist] += 1
        saves = 3 if playlist == 11 and counts[11] > 75 else 0
        name, ranked = PLAYLISTS[playlist]
        when = start + datetime.timedelta(hours=n * 5)
        out.append(f"0,0,1,1000,0,{name},{playlist},{ranked},{saves},100,1,"
                   f"{when:%Y-%m-%d %H:%M:%S},{n % 2}\r\n")
    return out


class TrendLinks(Written, unittest.TestCase):
    """The all-playlists view's changes link to their playlists' views."""

    @classmethod
    def setUpClass(cls):
        cls.write("vantrelo-views-trends.",
                  trend_rows(datetime.datetime(2026, 1, 5)))

    def tearDown(self):
        self.assertEqual(self.browser.console_errors(), [])

    def link(self):
        self.driver.get("file://" + self.page)
        self.assert_becomes(self.shown, (["all"], ["all"]))
        links = self.driver.find_elements(
            By.CSS_SELECTOR, ".view[data-view='all'] [data-field=trends] a")
        self.assertEqual([a.text for a in links], ["Ranked Doubles"])
        self.assertTrue(links[0].get_attribute("href").endswith(
            f"#{STEAM_ID}/11"))
        return links[0]

    def assert_doubles_trends_shown(self):
        # The link's fragment is handled after the click or key returns.
        self.assert_becomes(self.shown, (["11"], ["11"]))
        self.assert_becomes(lambda: self.driver.execute_script(
            "return location.hash"), f"#{STEAM_ID}/11")
        trends = self.driver.find_element(
            By.CSS_SELECTOR, ".view[data-view='11'] [data-field=trends]")
        self.assert_soon(trends.is_displayed)
        self.assert_becomes(lambda: self.driver.switch_to.active_element,
                            trends)
        self.assertIn("Saves per match rose", trends.text)
        first = trends.find_element(By.CSS_SELECTOR, "figure.trend")
        self.assertEqual((first.get_attribute("data-stat"),
                          first.get_attribute("data-changed")),
                         ("saves", "true"))
        self.wait_for("the view's chart", lambda: self.chart(
            f"{STEAM_ID}/11") is not None)

    def test_pointer_follows_a_change_to_its_playlists_trends(self):
        self.link().click()
        self.assert_doubles_trends_shown()
        # Back: the view the page opened at.
        self.driver.back()
        self.wait_for("all playlists again",
                      lambda: self.shown() == (["all"], ["all"]))

    def test_keyboard_follows_a_change_to_its_playlists_trends(self):
        self.link().send_keys(Keys.ENTER)
        self.assert_doubles_trends_shown()

    def test_playlists_with_too_few_matches_are_named_and_have_no_trends(self):
        self.driver.get("file://" + self.page)
        self.assertIn("Too few matches to tell yet: Ranked Duel; Casual.",
                      self.driver.find_element(
                          By.CSS_SELECTOR,
                          ".view[data-view='all'] [data-field=trends]").text)
        for view in ("10", "6"):
            self.assertEqual(self.driver.find_elements(
                By.CSS_SELECTOR, f".view[data-view='{view}'] "
                "[data-field=trends]"), [])


class Reading(Written, unittest.TestCase):
    """The page read at a desk, on a phone and on a touch screen."""

    @classmethod
    def setUpClass(cls):
        cls.write("vantrelo-views-reading.",
                  trend_rows(datetime.datetime(2026, 1, 5)))

    def tearDown(self):
        self.assertEqual(self.browser.console_errors(), [])
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": False})
        self.driver.set_window_size(1000, 900)

    def open(self, fragment=""):
        self.driver.get("file://" + self.page + fragment)
        self.wait_for("the shown chart", lambda: self.driver.execute_script(
            "return window.vantreloCharts && vantreloCharts.charts.size > 0"))

    def test_playlists_table_fits_the_page_from_1000_px(self):
        for width in (1000, 1400):
            with self.subTest(width=width):
                self.driver.set_window_size(width, 900)
                self.open()
                self.wait_for("the page at its width", lambda: (
                    self.driver.execute_script("return innerWidth") <= width))
                scrolled, shown = self.driver.execute_script("""
                    const box = document.querySelector(
                        '.view:not([hidden]) table.playlists').parentElement;
                    return [box.scrollWidth, box.clientWidth];""")
                self.assertLessEqual(scrolled, shown)

    def test_insight_text_is_12_px_or_more_on_a_phone(self):
        self.driver.set_window_size(390, 900)
        self.open()
        self.wait_for("a phone's width",
                      lambda: self.driver.execute_script(
                          "return innerWidth") <= 390)
        # Each insight chart's text as drawn: its font size scaled as the
        # chart is.
        sizes = self.driver.execute_script("""
            return [...document.querySelectorAll(
                    '.view:not([hidden]) .insights svg')].map((s) =>
                s.getBoundingClientRect().width / s.viewBox.baseVal.width *
                parseFloat(s.getAttribute('font-size')));""")
        self.assertTrue(sizes)
        self.assertGreaterEqual(min(sizes), 12)

    def test_a_touch_screen_has_tall_tabs_and_a_hint_to_tap(self):
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": True, "maxTouchPoints": 1})
        self.open()
        readout = self.driver.find_element(
            By.CSS_SELECTOR, ".view:not([hidden]) figure.chart .readout")
        self.wait_for("the hint", lambda: readout.text != "")
        self.assertEqual(readout.text, "Tap the chart for a match.")
        heights = [t.rect["height"] for t in self.tabs()]
        self.assertGreaterEqual(min(heights), 40)

    def test_a_trend_charts_numbers_open_by_keyboard(self):
        self.open(f"#{STEAM_ID}/11")
        figures = self.driver.find_elements(
            By.CSS_SELECTOR, ".view[data-view='11'] figure.trend")
        self.assertEqual(len(figures), 8)
        for figure in figures:
            with self.subTest(stat=figure.get_attribute("data-stat")):
                summary = figure.find_element(By.CSS_SELECTOR,
                                              "details.numbers summary")
                summary.send_keys(Keys.ENTER)
                rows = figure.find_elements(By.CSS_SELECTOR,
                                            "details.numbers tbody tr")
                self.wait_for("the numbers shown", lambda: all(
                    r.is_displayed() for r in rows))
                # A row per block, worded as the block's tooltip.
                blocks = figure.find_elements(By.CSS_SELECTOR,
                                              "g.blocks title")
                self.assertEqual(
                    [r.find_elements(By.TAG_NAME, "td")[1].text
                     for r in rows],
                    [b.get_attribute("textContent") for b in blocks])


class WithoutScripts(Written, unittest.TestCase):
    """Scripts off: every view stands on the page with its heading, its
    trend charts and the chart's note, and the switch, which could not
    switch, is not shown."""

    @classmethod
    def setUpClass(cls):
        cls.write("vantrelo-views-noscript.",
                  trend_rows(datetime.datetime(2026, 1, 5)), scripts=False)

    def test_every_view_shows_with_its_heading_and_trend_charts(self):
        self.driver.get("file://" + self.page)
        self.wait_for("the page", lambda: self.driver.find_elements(
            By.CSS_SELECTOR, ".view"))
        self.assertFalse(self.driver.execute_script(
            "return document.querySelector('.views').checkVisibility()"))
        shown = self.driver.execute_script("""
            return [...document.querySelectorAll('.view')].map((v) => [
                v.dataset.view, v.checkVisibility(),
                v.querySelector('.view-title').checkVisibility() &&
                    v.querySelector('.view-title').textContent,
                [...v.querySelectorAll('figure.trend svg')]
                    .filter((s) => s.checkVisibility()).length,
                v.querySelector('figure.chart').innerText]);""")
        self.assertEqual([view[:4] for view in shown], [
            ["all", True, "All playlists · 200 matches", 0],
            ["11", True, "Ranked Doubles · 140 matches", 8],
            ["10", True, "Ranked Duel · 40 matches", 0],
            ["6", True, "Casual · 20 matches", 0]])
        for view, chart in ((v[0], v[4]) for v in shown):
            with self.subTest(view=view):
                self.assertIn("No ranked match" if view == "6"
                              else "needs scripting", chart)


class TwoPlayers(Views, unittest.TestCase):
    """Two players' views on one page: the address keeps each one's."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vantrelo-views-two.")
        # The second player's log first, moved to its own name.
        second = os.path.join(cls.folder,
                              "Vantrelo-Matches-76561198000000002.csv")
        os.rename(write_log(cls.folder, rows(datetime.datetime(2026, 4, 2),
                                             30)), second)
        first = write_log(cls.folder, rows(datetime.datetime(2026, 3, 2), 42))
        cls.page = os.path.join(cls.folder, "report.html")
        subprocess.run([REPORT, "--html", cls.page, first, second],
                       check=True, stdout=subprocess.DEVNULL)
        cls.browser = browser_support.Browser()
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def tearDown(self):
        self.assertEqual(self.browser.console_errors(), [])

    def views_shown(self):
        """Each player's shown view, in page order."""
        return self.driver.execute_script("""
            return [...document.querySelectorAll('section.player')].map((s) =>
                [...s.querySelectorAll(':scope > .view:not([hidden])')]
                    .map((v) => v.dataset.view).join());""")

    def tab(self, player, view):
        return self.driver.find_elements(By.CSS_SELECTOR, "section.player")[
            player].find_element(By.CSS_SELECTOR,
                                 f".views [data-view='{view}']")

    def test_reload_restores_each_players_view(self):
        self.driver.get("file://" + self.page)
        self.wait_for("both players", lambda: self.views_shown() ==
                      ["all", "all"])
        self.tab(0, "10").click()
        self.wait_for("the first player's Duel", lambda: self.views_shown() ==
                      ["10", "all"])
        self.tab(1, "6").click()
        self.wait_for("the second player's Casual",
                      lambda: self.views_shown() == ["10", "6"])
        self.driver.refresh()
        self.wait_for("both views after a reload",
                      lambda: self.views_shown() == ["10", "6"])

    def test_a_fragment_of_one_players_view_still_opens_it(self):
        self.driver.get(f"file://{self.page}#{STEAM_ID}/11")
        self.wait_for("the first player's Doubles",
                      lambda: self.views_shown() == ["11", "all"])


class Served(Views):
    """The program serving a folder with a log of these lines, and a browser
    to open its page."""

    @classmethod
    def serve(cls, prefix, lines):
        cls.folder = tempfile.mkdtemp(prefix=prefix)
        data = os.path.join(cls.folder, "bakkesmod", "data")
        os.makedirs(data)
        cls.log = write_log(data, lines)
        cls.server, cls.url = browser_support.serve(REPORT, cls.folder)
        cls.browser = browser_support.Browser()
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.send_signal(signal.SIGTERM)
        cls.server.wait(PATIENCE)
        shutil.rmtree(cls.folder, ignore_errors=True)


class ServedPage(Served, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        start = datetime.datetime.now() - datetime.timedelta(days=30)
        cls.serve("vantrelo-views-serve.", rows(start, 42))

    def test_new_row_keeps_the_view_and_its_zoom(self):
        self.driver.get(f"{self.url}#{STEAM_ID}/11")
        key = f"{STEAM_ID}/11"
        self.wait_for("the view's chart", lambda: self.chart(key) is not None)
        self.driver.execute_script("vantreloCharts.charts.get(arguments[0])"
                                   ".plot.setScale('x', {min: 3, max: 9})", key)
        self.assert_becomes(lambda: self.chart(key)["range"], [3, 9])
        with open(self.log, "a", newline="") as log:
            log.write("0,0,1,1234,0,Ranked Doubles,11,1,0,100,1,"
                      f"{datetime.datetime.now():%Y-%m-%d %H:%M:%S},1\r\n")
        self.wait_for("the view's record to count the new match",
                      lambda: "22 matches" in self.driver.find_element(
                          By.CSS_SELECTOR, ".view[data-view='11'] .record").text)
        self.wait_for("the view's chart to take the new point",
                      lambda: self.chart(key)["ys"][0][-1] == 1234)
        self.assert_becomes(self.shown, (["11"], ["11"]))
        self.assert_becomes(lambda: self.chart(key)["range"], [3, 9])
        self.assertEqual(self.browser.console_errors(), [])

    def test_a_playlists_view_shows_its_overlay_address(self):
        self.driver.get(f"{self.url}#{STEAM_ID}/10")
        fields = """return [...document.querySelectorAll(
            '.view .overlay-address input')].map((f) => [f.value, f.readOnly,
            f.closest('[hidden]') === null]);"""
        expected = [[f"{self.url}overlay?steam_id={STEAM_ID}", True, False]]
        expected += [[f"{self.url}overlay?playlist={p}&steam_id={STEAM_ID}",
                      True, p == 10] for p in (11, 10, 6)]
        self.wait_for("the addresses on the served origin", lambda: all(
            f[0].startswith(self.url)
            for f in self.driver.execute_script(fields)))
        self.assert_becomes(lambda: self.driver.execute_script(fields),
                            expected)

class ServedTrends(Served, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        start = datetime.datetime.now() - datetime.timedelta(days=60)
        cls.serve("vantrelo-views-serve-trends.", trend_rows(start))

    def test_a_new_match_reaches_the_shown_views_trends(self):
        self.driver.get(f"{self.url}#{STEAM_ID}/11")
        trends = ".view[data-view='11'] [data-field=trends]"
        self.wait_for("the view's trends", lambda: "of 140 matches" in
                      self.driver.find_element(By.CSS_SELECTOR, trends).text)
        with open(self.log, "a", newline="") as log:
            log.write("0,0,1,1000,0,Ranked Doubles,11,1,3,100,1,"
                      f"{datetime.datetime.now():%Y-%m-%d %H:%M:%S},1\r\n")
        self.wait_for("the trends to count the new match", lambda: (
            "your last 66 of 141 matches" in self.driver.find_element(
                By.CSS_SELECTOR, trends).text))
        self.assert_becomes(self.shown, (["11"], ["11"]))
        self.assertEqual(self.browser.console_errors(), [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
