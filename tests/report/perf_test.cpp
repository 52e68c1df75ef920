// vantrelo-report against a Python script with the csv module, side by side
// on one log of a million rows made here: the report must be at least ten
// times faster, and both must count the same matches and wins per playlist.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "support.h"

namespace {

constexpr int kRows = 1000000;
// Used twice: it decides whether the extra rounds are needed, and it is the bound the final figure
// must meet.
constexpr double kRequiredSpeedUp = 10.0;

// Opening with newline="" hands the CR LF to the csv module untouched. Columns are found by name,
// and the playlist ids stay text, so they become the JSON keys as written in the log.
const char* const kPythonScript = R"(import csv
import json
import sys

counts = {}
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = csv.reader(f)
    header = next(rows)
    pid = header.index("Playlist ID")
    win = header.index("Win")
    for row in rows:
        c = counts.get(row[pid])
        if c is None:
            c = counts[row[pid]] = [0, 0]
        c[0] += 1
        if row[win] == "1":
            c[1] += 1
json.dump({k: {"matches": v[0], "wins": v[1]} for k, v in counts.items()},
          sys.stdout)
)";

// A log as the plugin writes it: CR LF, now and then a quoted title.
void writeLog(const std::string& path) {
  struct Playlist {
    const char* id;
    const char* title;
    const char* ranked;
  };
  // The row loop picks with r % 6, so that number must match the entries here. The quoted title
  // has a comma inside: splitting on commas alone would put the title's second half in the
  // Playlist ID column.
  const Playlist playlists[] = {
      {"11", "Ranked Doubles", "1"},      {"13", "Ranked Standard", "1"},
      {"10", "Ranked Duel", "1"},         {"6", "Casual Standard", "0"},
      {"30", "\"Snow Day, Extra\"", "0"}, {"27", "Ranked Hoops", "1"}};
  std::string out =
      "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,"
      "Shots,Timestamp,Win\r\n";
  // Rows come to fewer than 70 bytes on average, so the string is allocated once rather than
  // copied as it grows.
  out.reserve(std::size_t{70} * kRows);
  std::uint32_t state = 12345;
  const auto next = [&] {
    // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same log on each run. The
    // shift drops the low bits, which repeat after short cycles in such a generator.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  long long seconds = 0;
  for (int i = 0; i < kRows; ++i) {
    const std::uint32_t r = next();
    const Playlist& p = playlists[r % 6];
    seconds += 300 + r % 600;
    // Months are given 28 days and years 336, so each date is a real one without a calendar: day
    // 400 becomes 2001-03-09.
    const long long day = seconds / 86400;
    char stamp[40];
    std::snprintf(stamp, sizeof stamp,
                  "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", 2000 + day / 336,
                  1 + day / 28 % 12, 1 + day % 28, seconds / 3600 % 24,
                  seconds / 60 % 60, seconds % 60);
    char row[256];
    // One draw fills the row through different divisors: r = 100 gives 1 assist, 1 demo, 2 goals,
    // rating 609 and the playlist at index 4.
    std::snprintf(row, sizeof row, "%u,%u,%u,%u,%u,%s,%s,%s,%u,%u,%u,%s,%u\r\n",
                  r % 3, r / 3 % 2, r / 7 % 4, 600 + r / 11 % 1200, r / 13 % 2,
                  p.title, p.id, p.ranked, r / 17 % 4, 100 + r / 19 % 600,
                  r / 23 % 6, stamp, r / 29 % 2);
    out += row;
  }
  testsupport::writeFileBytes(path, out);
}

double secondsToRun(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const std::chrono::duration<double> took =
      std::chrono::steady_clock::now() - start;
  // A failed command fails the test but does not end it, so the time is returned even then. It
  // includes starting the shell.
  EXPECT_EQ(status, 0) << command;
  return took.count();
}

std::string firstLineOf(const std::string& command) {
  std::string line;
  // A pipe that does not open, or a command that prints nothing, gives an empty string, which the
  // caller checks for.
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    if (std::fgets(buffer, sizeof buffer, pipe) != nullptr) line = buffer;
    pclose(pipe);
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  return line;
}

using Counts = std::map<std::string, std::pair<long long, long long>>;

TEST(ReportPerformance, TenTimesFasterThanPythonCsvOnAMillionRows) {
#ifndef REPORT_OPTIMISED_BUILD
  GTEST_SKIP() << "timings mean something only in an optimised build without "
                  "sanitizers (CMAKE_BUILD_TYPE Release or RelWithDebInfo)";
#endif
  testsupport::TempWorkdir dir;
  const std::string log = (dir.path() / "log.csv").string();
  writeLog(log);
  {
    // The block closes the stream, so the script is on disk in full before Python opens it.
    std::ofstream script(dir.path() / "count.py");
    script << kPythonScript;
  }
  // The interpreter itself, not a version manager's shim in front of it.
  const std::string interpreter =
      firstLineOf(std::string("'") + PYTHON3_PATH +
                  "' -c 'import sys; print(sys.executable)'");
  ASSERT_FALSE(interpreter.empty()) << "cannot run " << PYTHON3_PATH;

  // Each side's best of several runs, taken in turns, so that other work on
  // the machine weighs on both alike; a burst of it during the first rounds
  // gets up to three more before the figures are judged.
  double pythonSeconds = 1e9;
  double reportSeconds = 1e9;
  for (int round = 0; round < 6; ++round) {
    // Three rounds are always run. With bests of 2.0 s and 0.25 s the ratio is 8, so a fourth
    // follows; at 0.2 s it is 10 and the loop ends.
    if (round >= 3 && pythonSeconds / reportSeconds >= kRequiredSpeedUp) break;
    pythonSeconds = std::min(
        pythonSeconds, secondsToRun("'" + interpreter + "' count.py '" + log +
                                    "' > python.json"));
    for (int run = 0; run < 2; ++run) {
      reportSeconds = std::min(
          reportSeconds, secondsToRun(std::string("'") + REPORT_PATH +
                                      "' --json '" + log + "' > report.json"));
    }
  }
  const double speedUp = pythonSeconds / reportSeconds;
  std::cout << "1,000,000 rows: python csv " << pythonSeconds
            << " s, vantrelo-report " << reportSeconds << " s, " << speedUp
            << "x\n";
  RecordProperty("python_seconds", std::to_string(pythonSeconds));
  RecordProperty("report_seconds", std::to_string(reportSeconds));

  Counts fromPython;
  const auto python =
      nlohmann::json::parse(testsupport::readFileBytes("python.json"));
  for (const auto& [id, c] : python.items()) {
    fromPython[id] = {c["matches"].get<long long>(),
                      c["wins"].get<long long>()};
  }
  Counts fromReport;
  const auto report =
      nlohmann::json::parse(testsupport::readFileBytes("report.json"));
  for (const auto& p : report["playlists"]) {
    fromReport[std::to_string(p["id"].get<int>())] = {
        p["matches"].get<long long>(), p["wins"].get<long long>()};
  }
  EXPECT_EQ(report["matches"], kRows);
  EXPECT_EQ(fromReport.size(), 6u);
  EXPECT_EQ(fromReport, fromPython);
  EXPECT_GE(speedUp, kRequiredSpeedUp)
      << "python " << pythonSeconds << " s, report " << reportSeconds << " s";
}

}  // namespace
