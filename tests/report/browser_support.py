"""Headless Chromium through Selenium for the report's browser tests and
the chart benchmark: a fresh profile, nothing fetched in the background, the
console and the network requests kept for the caller to check.

Importing exits 77 (skipped, for ctest) when python3-selenium, chromium or
chromium-driver is missing; scripts/setup.sh installs them.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

SKIPPED = 77
CHROMIUM = "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"

try:
    from selenium import webdriver
    from selenium.common.exceptions import (StaleElementReferenceException,
                                            TimeoutException)
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError as missing:
    print(f"skipped: {missing} (scripts/setup.sh installs python3-selenium)")
    sys.exit(SKIPPED)
for needed in (CHROMIUM, DRIVER):
    if not os.path.exists(needed):
        print(f"skipped: no {needed} (scripts/setup.sh installs it)")
        sys.exit(SKIPPED)

# How long an assertion waits for the page to answer an action: a page's
# script answers a click, a key or a fragment after the driver's call has
# returned, and on a busy machine seconds later.
PATIENCE = 15


class Waits:
    """Assertions on what follows an action, for a unittest.TestCase whose
    `driver` is the WebDriver: each reads its value again, every 0.2 s,
    until it holds or PATIENCE runs out, and then fails with the last value
    read. An element found just before the page swapped it is stale: that
    read is skipped and the next one looks again."""

    def settle(self, value, done):
        """value() once done(value()) holds, or its last reading when time
        runs out (None if every reading was stale)."""
        seen = []

        def look(_):
            try:
                seen.append(value())
            except StaleElementReferenceException:
                return False
            return done(seen[-1])
        try:
            WebDriverWait(self.driver, PATIENCE, poll_frequency=0.2).until(look)
        except TimeoutException:
            pass
        return seen[-1] if seen else None

    def assert_becomes(self, value, expected, msg=None):
        self.assertEqual(self.settle(value, lambda v: v == expected),
                         expected, msg)

    def assert_soon(self, condition, msg=None):
        """condition() becomes true: its last reading is shown otherwise."""
        self.assertTrue(self.settle(condition, bool), msg)


class Browser:
    """A Chromium of its own; `zone` is the time zone it believes it is in,
    `scripts` whether it runs a page's scripts."""

    def __init__(self, width=1000, height=900, zone=None, scripts=True):
        self.profile = tempfile.mkdtemp(prefix="vantrelo-chromium.")
        options = Options()
        options.binary_location = CHROMIUM
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-dev-shm-usage", "--no-first-run",
                         "--disable-background-networking",
                         "--disable-component-update", "--disable-sync",
                         "--lang=en-US", f"--window-size={width},{height}",
                         f"--user-data-dir={self.profile}"):
            options.add_argument(argument)
        if not scripts:
            options.add_experimental_option("prefs", {
                "profile.managed_default_content_settings.javascript": 2})
        options.set_capability("goog:loggingPrefs",
                               {"browser": "ALL", "performance": "ALL"})
        env = dict(os.environ)
        if zone:
            env["TZ"] = zone
        self.driver = webdriver.Chrome(service=Service(DRIVER, env=env),
                                       options=options)

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def console_errors(self):
        return [entry for entry in self.driver.get_log("browser")
                if entry["level"] == "SEVERE"]

    def network(self, method):
        """The parameters of each network event of that method since the
        browser's log was last read (which this and the methods below do)."""
        events = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == method:
                events.append(message["params"])
        return events

    def requested(self):
        """The addresses requested since the log was last read."""
        return [event["request"]["url"]
                for event in self.network("Network.requestWillBeSent")]

    def answers_sent(self):
        """(path, status) of each answer as the server sent it, since the
        log was last read: a 304 the browser's cache turned into its kept
        200 (a fetch with cache "no-cache") is 304 here, 200 in answers()."""
        urls, sent = {}, []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            params = message["params"]
            if message["method"] == "Network.requestWillBeSent":
                urls[params["requestId"]] = params["request"]["url"]
            elif message["method"] == "Network.responseReceivedExtraInfo":
                sent.append((params["requestId"], params["statusCode"]))
        return [(urllib.parse.urlsplit(urls[request]).path, status)
                for request, status in sent if request in urls]

    def answers(self):
        """(path, status) of each answer since the log was last read."""
        return [(urllib.parse.urlsplit(event["response"]["url"]).path,
                 event["response"]["status"])
                for event in self.network("Network.responseReceived")]


def serve(report, folder):
    """Starts `report --serve` on a free port in the game folder `folder`;
    returns the server and the address it prints, or kills it and fails
    when it prints none."""
    server = subprocess.Popen(
        [report, "--serve", "--port", "0"], cwd=folder,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    served = re.match(r"Serving (http://127\.0\.0\.1:\d+/)",
                      server.stdout.readline())
    if not served:
        server.kill()
        raise AssertionError("no address printed")
    return server, served[1]
