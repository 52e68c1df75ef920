#!/usr/bin/env python3
"""Recent form on the page, in a real browser, as a player uses it.

A log of two playlists whose doubles saves rise in the latest matches: a
playlist's view shows its last 100 matches first, its period switch works by
pointer and by keyboard and keeps the period in the address with the view,
so a reload comes back to both; the all-playlists view names the rise with a
link that opens the playlist's view on the same period; a verdict carries a
mark beside its word; an unknown period shows the first one marked; without
scripts every period stands under its heading. Usage:
recent_browser_test.py VANTRELO_REPORT [TEST ...]. Exits 77 (skipped)
without python3-selenium, chromium or chromium-driver.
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
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

REPORT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else sys.exit(
    "usage: " + __doc__)
HEADER = ("Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,"
          "Score,Shots,Timestamp,Win\r\n")
STEAM_ID = "76561198000000001"


def rows():
    """300 matches six hours apart, doubles and duel in turn; doubles'
    saves go from 0-2 a match to 4-6 from its 111th match on, the last 40."""
    out = []
    start = datetime.datetime(2026, 1, 5, 18)
    for n in range(300):
        doubles = n % 2 == 0
        j = n // 2
        saves = j % 3 + (4 if doubles and j >= 110 else 0)
        name, pid = ("Ranked Doubles", 11) if doubles else ("Ranked Duel", 10)
        when = start + datetime.timedelta(hours=6 * n)
        out.append(f"1,0,1,{1000 + n},0,{name},{pid},1,{saves},300,2,"
                   f"{when:%Y-%m-%d %H:%M:%S},{n % 3 % 2}\r\n")
    return out


class Page(browser_support.Waits):
    """A page written from the log, opened at a fragment."""

    scripts = True

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vantrelo-recent-browser.")
        cls.log = os.path.join(cls.folder,
                               f"Vantrelo-Matches-{STEAM_ID}.csv")
        with open(cls.log, "w", newline="") as log:
            log.write(HEADER + "".join(rows()))
        cls.page = os.path.join(cls.folder, "report.html")
        subprocess.run([REPORT, "--html", cls.page, cls.log], check=True,
                       stdout=subprocess.DEVNULL)
        cls.browser = browser_support.Browser(scripts=cls.scripts)
        cls.driver = cls.browser.driver

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def open(self, fragment=""):
        # From another page, so each test starts from a load of its own.
        self.driver.get("about:blank")
        self.driver.get("file://" + self.page + fragment)
        self.assert_soon(lambda: self.driver.execute_script(
            "return document.readyState") == "complete")

    def periods(self, view):
        """The periods shown in a view's recent form, and the tab marked."""
        return tuple(self.driver.execute_script("""
            const at = (s) => [...document.querySelectorAll(
                `.view[data-view='${arguments[0]}'] ${s}`)]
                .map((e) => e.dataset.period);
            return [at(".period:not([hidden])"),
                    at(".periods [role=tab][aria-selected=true]")];""", view))

    def tab(self, view, period):
        return self.driver.find_element(
            By.CSS_SELECTOR,
            f".view[data-view='{view}'] .periods [data-period='{period}']")

    def hash(self):
        return self.driver.execute_script("return location.hash")


class WithScripts(Page, unittest.TestCase):
    def tearDown(self):
        self.assertEqual(self.browser.console_errors(), [])

    def test_a_view_shows_its_last_100_matches_first(self):
        self.open(f"#{STEAM_ID}/11")
        self.assert_becomes(lambda: self.periods("11"), (["100m"], ["100m"]))

    def test_pointer_and_keys_switch_the_period_kept_in_the_address(self):
        self.open(f"#{STEAM_ID}/11")
        self.tab("11", "7d").click()
        self.assert_becomes(lambda: self.periods("11"), (["7d"], ["7d"]))
        self.assert_becomes(self.hash, f"#{STEAM_ID}/11/7d")
        self.tab("11", "7d").send_keys(Keys.ARROW_RIGHT)
        self.assert_becomes(lambda: self.periods("11"), (["30d"], ["30d"]))
        self.assert_becomes(lambda: self.driver.execute_script(
            "return document.activeElement.dataset.period"), "30d")
        self.tab("11", "30d").send_keys(Keys.ARROW_LEFT)
        self.tab("11", "7d").send_keys(Keys.ARROW_LEFT)
        self.assert_becomes(lambda: self.periods("11"), (["100m"], ["100m"]))
        self.assert_becomes(self.hash, f"#{STEAM_ID}/11/100m")

    def test_reload_comes_back_to_the_view_and_its_period(self):
        self.open(f"#{STEAM_ID}/11/30d")
        self.assert_becomes(lambda: self.periods("11"), (["30d"], ["30d"]))
        self.driver.refresh()
        self.assert_becomes(lambda: self.periods("11"), (["30d"], ["30d"]))
        self.assert_becomes(lambda: self.driver.execute_script(
            "return [...document.querySelectorAll('.view:not([hidden])')]"
            ".map((v) => v.dataset.view)"), ["11"])

    def test_an_unknown_period_shows_the_first_one_marked(self):
        for fragment in (f"#{STEAM_ID}/11/1y", f"#{STEAM_ID}/11/<b>"):
            with self.subTest(fragment=fragment):
                self.open(fragment)
                self.assert_becomes(lambda: self.periods("11"),
                                    (["100m"], ["100m"]))

    def test_all_playlists_link_a_rise_to_its_view_on_the_same_period(self):
        self.open(f"#{STEAM_ID}/all/7d")
        self.assert_becomes(lambda: self.periods("all"), (["7d"], ["7d"]))
        link = self.driver.find_element(
            By.CSS_SELECTOR, ".view[data-view='all'] .period[data-period='7d']"
            " .recent-line a")
        self.assertEqual(link.text, "Ranked Doubles")
        self.assertIn("Saves per match", link.find_element(
            By.XPATH, "..").text)
        link.click()
        self.assert_becomes(lambda: self.periods("11"), (["7d"], ["7d"]))
        self.assert_becomes(self.hash, f"#{STEAM_ID}/11/7d")

    def test_a_verdict_has_a_mark_beside_its_word(self):
        self.open(f"#{STEAM_ID}/11")
        self.assert_becomes(lambda: self.periods("11"), (["100m"], ["100m"]))
        cell = self.driver.find_element(
            By.CSS_SELECTOR, ".view[data-view='11'] .period[data-period="
            "'100m'] tr[data-stat='saves'] td:last-child")
        self.assertEqual(cell.text, "▲ up")
        self.assertEqual(cell.find_element(By.CSS_SELECTOR, "span")
                         .get_attribute("aria-hidden"), "true")


class WithoutScripts(Page, unittest.TestCase):
    scripts = False

    def test_every_period_stands_under_its_heading(self):
        self.open()
        titles = [h.text for h in self.driver.find_elements(
            By.CSS_SELECTOR, ".view[data-view='11'] .period-title")
            if h.is_displayed()]
        self.assertEqual(titles, ["Last 7 days", "Last 30 days",
                                  "Last 100 matches"])
        self.assertFalse(self.driver.find_element(
            By.CSS_SELECTOR, ".view[data-view='11'] .periods").is_displayed())


if __name__ == "__main__":
    unittest.main()
