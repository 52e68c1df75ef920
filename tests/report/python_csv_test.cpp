// vantrelo-report beside an independent reader, Python's csv module, on one
// large log made here: both must count the same matches and wins per
// playlist. (How fast each is goes in the benchmarks, never here.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "log_format.h"
#include "support.h"

namespace {

// Runs Python's csv module and vantrelo-report once each on the same generated log and compares
// their counts as two maps of the same shape. writeLog builds the log from a fixed seed, so a
// mismatch can be reproduced. Each program's JSON goes through a file in the temporary folder, and
// is parsed only after both have exited with success.
constexpr int kRows = 40000;  // a lifetime of heavy play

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
  // The index is r % 6, so the entries must stay six, and the test expects six playlists back. The
  // title with a comma carries its own quotes because the row is printed without any escaping.
  const Playlist playlists[] = {
      {"11", "Ranked Doubles", "1"},      {"13", "Ranked Standard", "1"},
      {"10", "Ranked Duel", "1"},         {"6", "Casual Standard", "0"},
      {"30", "\"Snow Day, Extra\"", "0"}, {"27", "Ranked Hoops", "1"}};
  std::string out = testsupport::kLogHeader;
  std::uint32_t state = 12345;
  const auto next = [&] {
    // The multiplication wraps at 32 bits by the rules of unsigned arithmetic, so the sequence is
    // the same on each platform.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  long long seconds = 0;
  for (int i = 0; i < kRows; ++i) {
    const std::uint32_t r = next();
    const Playlist& p = playlists[r % 6];
    // Each match starts 300 to 899 seconds after the one before, so the timestamps rise from row
    // to row.
    seconds += 300 + r % 600;
    // With 28 days to a month and 336 to a year no date can be invalid: 2500000 seconds fall on
    // day 28 and print as 2000-02-01 22:26:40.
    const long long day = seconds / 86400;
    char stamp[40];
    std::snprintf(stamp, sizeof stamp,
                  "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", 2000 + day / 336,
                  1 + day / 28 % 12, 1 + day % 28, seconds / 3600 % 24,
                  seconds / 60 % 60, seconds % 60);
    char row[256];
    std::snprintf(row, sizeof row, "%u,%u,%u,%u,%u,%s,%s,%s,%u,%u,%u,%s,%u\r\n",
                  r % 3, r / 3 % 2, r / 7 % 4, 600 + r / 11 % 1200, r / 13 % 2,
                  p.title, p.id, p.ranked, r / 17 % 4, 100 + r / 19 % 600,
                  r / 23 % 6, stamp, r / 29 % 2);
    out += row;
  }
  testsupport::writeFileBytes(path, out);
}

using Counts = std::map<std::string, std::pair<long long, long long>>;

TEST(ReportAgainstPythonCsv, CountTheSameMatchesAndWinsPerPlaylist) {
  testsupport::TempWorkdir dir;
  const std::string log = (dir.path() / "log.csv").string();
  writeLog(log);
  {
    std::ofstream script(dir.path() / "count.py");
    script << kPythonScript;
  }
  const std::string python = std::string("'") + PYTHON3_PATH + "' count.py '" +
                             log + "' > python.json";
  // A failed run ends the test here, before its missing or partial JSON could be parsed.
  ASSERT_EQ(std::system(python.c_str()), 0) << python;
  const std::string report =
      std::string("'") + REPORT_PATH + "' --json '" + log + "' > report.json";
  ASSERT_EQ(std::system(report.c_str()), 0) << report;

  Counts fromPython;
  const auto counted =
      nlohmann::json::parse(testsupport::readFileBytes("python.json"));
  for (const auto& [id, c] : counted.items()) {
    fromPython[id] = {c["matches"].get<long long>(),
                      c["wins"].get<long long>()};
  }
  const auto summary =
      nlohmann::json::parse(testsupport::readFileBytes("report.json"));
  // One log must give one player; the check has to come before the first element is taken.
  ASSERT_EQ(summary["players"].size(), 1u);
  const auto& player = summary["players"][0];
  Counts fromReport;
  for (const auto& p : player["playlists"]) {
    // The report gives the id as a number while Python's keys are text, so 11 becomes "11" to
    // match.
    fromReport[std::to_string(p["id"].get<int>())] = {
        p["matches"].get<long long>(), p["wins"].get<long long>()};
  }
  EXPECT_EQ(player["matches"], kRows);
  // Comparing the maps alone would also pass if both were empty or lacked the same playlist.
  EXPECT_EQ(fromReport.size(), 6u);
  EXPECT_EQ(fromReport, fromPython);
}

}  // namespace
