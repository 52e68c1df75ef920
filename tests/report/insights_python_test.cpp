// The win-rate tables' arithmetic beside an independent one written with
// Python's math module: Wilson intervals, chi-square, the critical values,
// and every table of a random log grouped again from its times.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "figures/insights.h"
#include "support.h"

namespace {

using namespace vantrelo::report;
using nlohmann::json;

// Takes a request with any of "wilson" [wins, n] pairs, "tables" of [n, wins]
// groups, "critical" values by df, and "log" matches [seconds since
// 1970-01-01 on the wall clock or null, win, starts session]; answers each.
const char* const kPythonScript = R"(import datetime
import json
import math
import sys

Z = 1.959964

def wilson(wins, n):
    p = wins / n
    z2 = Z * Z
    centre = (p + z2 / (2 * n)) / (1 + z2 / n)
    half = Z / (1 + z2 / n) * math.sqrt(p * (1 - p) / n + z2 / (4 * n * n))
    return [centre - half, centre + half]

def chi_square(groups):
    rows = [[w, n - w] for n, w in groups if n >= 10]
    cols = [sum(r[0] for r in rows), sum(r[1] for r in rows)]
    if len(rows) < 2 or 0 in cols:
        return [0.0, 0]
    total = sum(cols)
    chi2 = 0.0
    for r in rows:
        for j in range(2):
            expected = sum(r) * cols[j] / total
            chi2 += (r[j] - expected) ** 2 / expected
    return [chi2, len(rows) - 1]

def tail(x, df):
    # P(X >= x) for chi-square with df degrees, in closed form.
    if df % 2 == 0:
        term, total = 1.0, 1.0
        for i in range(1, df // 2):
            term *= x / (2 * i)
            total += term
        return math.exp(-x / 2) * total
    r = math.sqrt(x)
    term = r * math.exp(-x / 2) / math.sqrt(2 * math.pi)
    total = 0.0
    for k in range(1, (df + 1) // 2):
        total += term
        term *= x / (2 * k + 1)
    return math.erfc(r / math.sqrt(2)) + 2 * total

HOURS = ["00-04", "04-08", "08-12", "12-16", "16-20", "20-24"]
DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
PLACES = [(1, "1"), (3, "2-3"), (6, "4-6"), (10, "7-10")]
RUNS = ["first of session", "after 1 loss", "after 2 losses",
        "after 3+ losses", "after 1 win", "after 2 wins", "after 3+ wins"]

def tables(log):
    counts = {"after_run": {}, "match_in_session": {},
              "hour_of_day": {}, "day_of_week": {}}
    history = []
    for seconds, win, starts in log:
        if starts:
            history = []
        if seconds is not None:
            if not history:
                run = RUNS[0]
            else:
                last = history[-1]
                length = 0
                while length < len(history) and history[-1 - length] == last:
                    length += 1
                run = RUNS[min(length, 3) + (3 if last else 0)]
            number = len(history) + 1
            place = next((l for top, l in PLACES if number <= top), "11+")
            when = datetime.datetime(1970, 1, 1) + datetime.timedelta(
                seconds=seconds)
            for table, label in (("after_run", run),
                                 ("match_in_session", place),
                                 ("hour_of_day", HOURS[when.hour // 4]),
                                 ("day_of_week", DAYS[when.weekday()])):
                c = counts[table].setdefault(label, [0, 0])
                c[0] += 1
                c[1] += win
        history.append(win)
    order = {"after_run": RUNS, "match_in_session": [l for _, l in PLACES] +
             ["11+"], "hour_of_day": HOURS, "day_of_week": DAYS}
    out = {}
    for table, labels in order.items():
        groups = [[l] + counts[table][l] for l in labels if l in counts[table]]
        out[table] = {"groups": groups,
                      "test": chi_square([[n, w] for _, n, w in groups])}
    return out

request = json.load(open(sys.argv[1]))
json.dump({
    "wilson": [wilson(w, n) for w, n in request.get("wilson", [])],
    "chi": [chi_square(t) for t in request.get("tables", [])],
    "tails": [[tail(c - 0.0005, df), tail(c + 0.0005, df)]
              for df, c in enumerate(request.get("critical", [])) if df > 0],
    "log": tables(request.get("log", [])),
}, sys.stdout)
)";

// Python's answer to the request, or a failed test.
json askPython(const json& request) {
  std::ofstream("request.json") << request.dump();
  std::ofstream("insights.py") << kPythonScript;
#ifdef PYTHON3_PATH
  const std::string command = std::string("'") + PYTHON3_PATH +
                              "' insights.py request.json > answer.json";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
#endif
  return json::parse(testsupport::readFileBytes("answer.json"));
}

InsightGroup group(std::uint64_t matches, std::uint64_t wins) {
  InsightGroup g;
  g.matches = matches;
  g.wins = wins;
  return g;
}

void expectClose(double ours, double theirs, const std::string& what) {
  EXPECT_NEAR(ours, theirs, 1e-12 * (1 + std::abs(theirs))) << what;
}

// Matches over some months in sessions of random length, a few without a
// time, won more often after a win, so that after_run has a real difference.
json randomLog(InsightsBuilder& builder) {
  std::mt19937 gen(2016);
  std::chrono::local_seconds time{
      std::chrono::local_days{std::chrono::year{2024} / 1 / 1}};
  json log = json::array();
  bool lastWin = true;
  for (int i = 0; i < 6000; ++i) {
    const bool newSession = gen() % 8 == 0;
    time += std::chrono::minutes{
        static_cast<int>(newSession ? 60 + gen() % 3000 : 3 + gen() % 40)};
    const bool timed = gen() % 25 != 0;
    const bool win = gen() < (lastWin ? 2'400'000'000u : 1'700'000'000u);
    builder.add(timed ? std::optional(time) : std::nullopt, win,
                newSession || i == 0);
    log.push_back({timed ? json(time.time_since_epoch().count()) : json(),
                   win ? 1 : 0, newSession || i == 0});
    lastWin = win;
  }
  return log;
}

TEST(InsightsAgainstPythonMath, IntervalsChiSquareAndCriticalValues) {
#ifndef PYTHON3_PATH
  GTEST_SKIP() << "no python3 was found when the build was configured";
#endif
  testsupport::TempWorkdir dir;
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs = {
      {0, 1},  {1, 1},    {0, 10},    {10, 10},      {3, 10},
      {1, 2},  {31, 100}, {75, 240},  {350, 610},    {0, 5000},
      {1, 60}, {59, 60},  {500, 999}, {1, 1'000'000}};
  const std::vector<std::vector<InsightGroup>> tables = {
      {group(240, 75), group(610, 350), group(100, 50)},
      {group(9, 0), group(50, 20), group(40, 30), group(12, 6)},
      {group(20, 20), group(15, 15), group(5, 0)},
      {group(10, 1), group(10, 9)},
      {group(300, 150), group(310, 160), group(290, 140), group(305, 170),
       group(295, 150), group(300, 120), group(320, 170)}};
  json request = {{"wilson", pairs},
                  {"tables", json::array()},
                  {"critical", kCriticalChiSquare}};
  for (const auto& table : tables) {
    json groups = json::array();
    for (const InsightGroup& g : table) groups.push_back({g.matches, g.wins});
    request["tables"].push_back(groups);
  }
  const json answer = askPython(request);

  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto [wins, n] = pairs[i];
    const Interval ours = wilson(wins, n);
    const std::string what = std::to_string(wins) + "/" + std::to_string(n);
    expectClose(ours.low, answer["wilson"][i][0].get<double>(), what);
    expectClose(ours.high, answer["wilson"][i][1].get<double>(), what);
  }
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const ChiSquare ours = chiSquare(tables[i]);
    expectClose(ours.chi2, answer["chi"][i][0].get<double>(),
                "table " + std::to_string(i));
    EXPECT_EQ(ours.df, answer["chi"][i][1].get<int>()) << "table " << i;
  }
  // Each critical value is the 0.25% point to its three decimals.
  for (std::size_t df = 1; df < kCriticalChiSquare.size(); ++df) {
    EXPECT_GT(answer["tails"][df - 1][0].get<double>(), 0.0025) << df;
    EXPECT_LT(answer["tails"][df - 1][1].get<double>(), 0.0025) << df;
  }
}

TEST(InsightsAgainstPythonMath, TablesOfARandomLogMatch) {
#ifndef PYTHON3_PATH
  GTEST_SKIP() << "no python3 was found when the build was configured";
#endif
  testsupport::TempWorkdir dir;
  InsightsBuilder builder;
  const json answer = askPython({{"log", randomLog(builder)}});
  const Insights ours = builder.finish();
  for (const InsightTable* table : ours.tables()) {
    const json& theirs = answer["log"][std::string(table->name)];
    json groups = json::array();
    for (const InsightGroup& g : table->groups) {
      groups.push_back({std::string(g.label), g.matches, g.wins});
    }
    EXPECT_EQ(groups, theirs["groups"]) << table->name;
    expectClose(table->chi2, theirs["test"][0].get<double>(),
                std::string(table->name));
    EXPECT_EQ(table->df, theirs["test"][1].get<int>()) << table->name;
  }
  // The streaky wins leave a difference the test must see.
  EXPECT_TRUE(ours.afterRun.pattern) << ours.afterRun.chi2;
}

}  // namespace
