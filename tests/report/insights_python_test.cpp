// The win-rate tables' arithmetic beside an independent one written with
// Python's math module: Wilson intervals, chi-square, the critical values,
// and every table of a random log, the stop rules included, grouped again
// from its times, places and ratings.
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
#include "figures/summary.h"
#include "support.h"

namespace {

using namespace vantrelo::report;
using nlohmann::json;

// Takes a request with any of "wilson" [wins, n] pairs, "tables" of [n, wins]
// groups, "critical" [level, [value by df]] pairs, and "log" matches
// [seconds since 1970-01-01 on the wall clock or null, win, place in seconds
// or null, playlist, rating or null, ranked]; answers each. Sessions break
// where places are an hour or more apart, as the summary's --gap does.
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
NUMBERS = [(1, "1"), (3, "2-3"), (6, "4-6"), (10, "7-10")]
RUNS = ["first of session", "after 1 loss", "after 2 losses",
        "after 3+ losses", "after 1 win", "after 2 wins", "after 3+ wins"]

STOPS = {"stop_at_2_losses": 2, "stop_at_3_losses": 3}

def sessions(log):
    # Each match with whether it opens a session.
    previous = None
    for i, (seconds, win, place, playlist, rating, ranked) in enumerate(log):
        if i == 0 or previous is None or place is None:
            starts = i == 0 or previous != place
        else:
            starts = abs(place - previous) >= 3600
        previous = place
        yield seconds, win, starts, playlist, rating

def stop_rules(log, ranked):
    out = {}
    for name, k in STOPS.items():
        groups = {"skipped": [0, 0], "played": [0, 0]}
        changed, count, last = 0, 0, {}
        for seconds, win, starts, playlist, rating in sessions(log):
            if starts:
                run, stopped, counted = 0, False, False
            group = "skipped" if stopped else "played"
            groups[group][0] += 1
            groups[group][1] += win
            if stopped:
                if not counted:
                    count += 1
                counted = True
                if (rating is not None and playlist in last and
                        playlist in ranked):
                    changed += rating - last[playlist]
            if rating is not None:
                last[playlist] = rating
            run = 0 if win else run + 1
            stopped = stopped or run >= k
        listed = [[g] + groups[g] for g in ("skipped", "played")]
        total = sum(n for _, n, _ in listed)
        out[name] = {"groups": listed,
                     "test": chi_square([[n, w] for _, n, w in listed]),
                     "sessions": count, "rating_change": changed,
                     "share": groups["skipped"][0] / total if total else 0}
    return out

def tables(log):
    counts = {"after_run": {}, "match_in_session": {},
              "hour_of_day": {}, "day_of_week": {}}
    ranked = {m[3] for m in log if m[5]}
    history = []
    for seconds, win, starts, _, _ in sessions(log):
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
            numbered = next((l for top, l in NUMBERS if number <= top), "11+")
            when = datetime.datetime(1970, 1, 1) + datetime.timedelta(
                seconds=seconds)
            for table, label in (("after_run", run),
                                 ("match_in_session", numbered),
                                 ("hour_of_day", HOURS[when.hour // 4]),
                                 ("day_of_week", DAYS[when.weekday()])):
                c = counts[table].setdefault(label, [0, 0])
                c[0] += 1
                c[1] += win
        history.append(win)
    order = {"after_run": RUNS, "match_in_session": [l for _, l in NUMBERS] +
             ["11+"], "hour_of_day": HOURS, "day_of_week": DAYS}
    out = {}
    for table, labels in order.items():
        groups = [[l] + counts[table][l] for l in labels if l in counts[table]]
        out[table] = {"groups": groups,
                      "test": chi_square([[n, w] for _, n, w in groups])}
    out.update(stop_rules(log, ranked))
    return out

request = json.load(open(sys.argv[1]))
json.dump({
    "wilson": [wilson(w, n) for w, n in request.get("wilson", [])],
    "chi": [chi_square(t) for t in request.get("tables", [])],
    "tails": [[tail(c, df + 1) for df, c in enumerate(values)]
              for _, values in request.get("critical", [])],
    "log": tables(request.get("log", [])),
}, sys.stdout)
)";

// Python's answer to the request, or a failed test.
json askPython(const json& request) {
  // Each stream is a temporary that closes at the end of its statement, so both files are complete
  // on disk before Python starts. The names are relative, so the caller sets up its working
  // directory first.
  std::ofstream("request.json") << request.dump();
  std::ofstream("insights.py") << kPythonScript;
#ifdef PYTHON3_PATH
  // The quotes keep a path with spaces in one piece for the shell, and the redirect puts the
  // script's standard output where the parse below reads it.
  const std::string command = std::string("'") + PYTHON3_PATH +
                              "' insights.py request.json > answer.json";
  // This check does not stop the function: after a failed run the parse still goes ahead, and
  // throws if the answer is not whole JSON.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
#endif
  return json::parse(testsupport::readFileBytes("answer.json"));
}

// Sets just the two counts that the request sends to Python; label, rate and interval keep their
// defaults.
InsightGroup group(std::uint64_t matches, std::uint64_t wins) {
  InsightGroup g;
  g.matches = matches;
  g.wins = wins;
  return g;
}

// The tolerance is absolute near zero and relative for large values: 1e-12 around 0, but 1e-10
// around 99. A lower bound of 0 can therefore differ by rounding alone.
void expectClose(double ours, double theirs, const std::string& what) {
  EXPECT_NEAR(ours, theirs, 1e-12 * (1 + std::abs(theirs))) << what;
}

// Matches over some months in sessions of random length, a few without a
// time (placed where the match before them was, as the reader does), won
// more often after a win, so that after_run and the stop rules have a real
// difference; in two ranked playlists and a casual one, some ratings unread.
json randomLog(SummaryBuilder& builder) {
  // The seed is fixed and the standard defines this generator's sequence, so each run builds the
  // same log. Adding, removing or reordering a draw changes everything after it.
  std::mt19937 gen(2016);
  std::chrono::local_seconds time{
      std::chrono::local_days{std::chrono::year{2024} / 1 / 1}};
  // Stays empty until the first match with a time, so untimed matches at the very start have no
  // place at all.
  std::optional<std::chrono::local_seconds> place;
  json log = json::array();
  bool lastWin = true;
  for (int i = 0; i < 6000; ++i) {
    const bool newSession = gen() % 8 == 0;
    // A new session comes 60 to 3059 minutes later, the low end being exactly the gap that must
    // already break it; otherwise the step is 3 to 42 minutes. The clock also moves on for matches
    // that end up without a time, so two short steps around one, such as 40 and 40, can open a
    // session too. Both sides judge by places and must agree on that.
    time += std::chrono::minutes{
        static_cast<int>(newSession ? 60 + gen() % 3000 : 3 + gen() % 40)};
    Match match;
    // One match in 25 on average gets no time. The place is then left as it was, and the next line
    // gives the match the place of the last timed one.
    if (gen() % 25 != 0) match.time = place = time;
    match.sortTime = place;
    // The draw is uniform below 2^32, so the thresholds are chances of about 56% after a win and
    // 40% after a loss.
    match.win = gen() < (lastWin ? 2'400'000'000u : 1'700'000'000u);
    // Playlists 10 and 11 are ranked and 12 is casual, so the rating changes of 12 must not reach
    // the stop rules' sums.
    match.playlistId = static_cast<std::int32_t>(10 + gen() % 3);
    match.ranked = match.playlistId != 12;
    // About one match in ten keeps the default, which stands for no rating; the others get 900 to
    // 1099.
    if (gen() % 10 != 0) {
      match.rating = static_cast<std::int32_t>(900 + gen() % 200);
    }
    // The builder and the JSON log take the same match in the same order, which matters because
    // sessions, runs and last known ratings all depend on what came before.
    builder.add(match);
    // A local time counts seconds from 1970 on the wall clock with no zone, which is what the
    // script adds to its own zoneless date; a missing time becomes null.
    const auto seconds =
        [](const std::optional<std::chrono::local_seconds>& t) {
          return t ? json(t->time_since_epoch().count()) : json();
        };
    // The fields stand in the order in which the script unpacks them. The no-rating marker is sent
    // as null, since as a number the script would take it for a real rating and add it into the
    // changes.
    log.push_back({seconds(match.time), match.win ? 1 : 0,
                   seconds(match.sortTime), match.playlistId,
                   match.rating == kNoRating ? json() : json(match.rating),
                   match.ranked});
    // Not reset when a session opens, so the first match of a session still leans on the last
    // result of the one before.
    lastWin = match.win;
  }
  return log;
}

TEST(InsightsAgainstPythonMath, IntervalsChiSquareAndCriticalValues) {
#ifndef PYTHON3_PATH
  // Skipping also leaves the test here, so without Python nothing below tries to read an answer
  // that was never written.
  GTEST_SKIP() << "no python3 was found when the build was configured";
#endif
  // Must come before the call to Python, whose request, script and answer are all written under
  // relative names.
  testsupport::TempWorkdir dir;
  // Wins first, then matches. The cases with no wins or only wins make p(1-p) zero, leaving the
  // width to the z² term: 0 of 10 gives 0 to about 0.277. The others range from a single match to
  // a million.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs = {
      {0, 1},  {1, 1},    {0, 10},    {10, 10},      {3, 10},
      {1, 2},  {31, 100}, {75, 240},  {350, 610},    {0, 5000},
      {1, 60}, {59, 60},  {500, 999}, {1, 1'000'000}};
  // In turn: three weighed groups; one group of 9 that is left out, so df is 2 and not 3; a table
  // whose only losses sit in a group too small to count, which leaves no losses and so df 0; two
  // groups of exactly 10, each expecting 5 wins, with chi-square 4 × 16/5 = 12.8; and seven groups
  // for df 6.
  const std::vector<std::vector<InsightGroup>> tables = {
      {group(240, 75), group(610, 350), group(100, 50)},
      {group(9, 0), group(50, 20), group(40, 30), group(12, 6)},
      {group(20, 20), group(15, 15), group(5, 0)},
      {group(10, 1), group(10, 9)},
      {group(300, 150), group(310, 160), group(290, 140), group(305, 170),
       group(295, 150), group(300, 120), group(320, 170)}};
  // The values for four tables, and for as many as the report shows.
  json critical = json::array();
  for (const std::size_t count : {std::size_t{4}, kInsightTables.size()}) {
    json values = json::array();
    // Six is the most these tables need: seven weighed groups, as with the days of the week, give
    // df 6.
    for (int df = 1; df <= 6; ++df) {
      values.push_back(tableCritical(df, count));
    }
    // The level travels with its values: for four tables it is 0.01 / 4 = 0.0025. The script reads
    // only the values; the level is used again in the check at the end.
    critical.push_back({0.01 / static_cast<double>(count), values});
  }
  json request = {
      {"wilson", pairs}, {"tables", json::array()}, {"critical", critical}};
  for (const auto& table : tables) {
    json groups = json::array();
    // Here matches come before wins, the reverse of the interval pairs above; the script unpacks
    // each list in its own order.
    for (const InsightGroup& g : table) groups.push_back({g.matches, g.wins});
    request["tables"].push_back(groups);
  }
  // One run of Python answers all three parts, with each answer at the same index as its question.
  const json answer = askPython(request);

  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto [wins, n] = pairs[i];
    const Interval ours = wilson(wins, n);
    const std::string what = std::to_string(wins) + "/" + std::to_string(n);
    expectClose(ours.low, answer["wilson"][i][0].get<double>(), what);
    expectClose(ours.high, answer["wilson"][i][1].get<double>(), what);
  }
  for (std::size_t i = 0; i < tables.size(); ++i) {
    // Leaving out groups under 10 is part of what is compared, since the script drops them by its
    // own rule.
    const ChiSquare ours = weighedTest(tables[i]);
    expectClose(ours.chi2, answer["chi"][i][0].get<double>(),
                "table " + std::to_string(i));
    // Compared exactly, as df is a count: one less than the weighed groups, or 0 where no test is
    // possible.
    EXPECT_EQ(ours.df, answer["chi"][i][1].get<int>()) << "table " << i;
  }
  // Each critical value is the point whose tail is the table's level.
  for (std::size_t i = 0; i < critical.size(); ++i) {
    const double level = critical[i][0].get<double>();
    // The index starts at 0 while the degrees of freedom start at 1, so position 0 holds df 1,
    // here and in the script.
    for (std::size_t df = 0; df < 6; ++df) {
      // The tolerance scales with the level, since these tails are small: at 0.0025 it is 2.5e-12.
      EXPECT_NEAR(answer["tails"][i][df].get<double>(), level, level * 1e-9)
          << "level " << level << " df " << df + 1;
    }
  }
}

TEST(InsightsAgainstPythonMath, TablesOfARandomLogMatch) {
#ifndef PYTHON3_PATH
  GTEST_SKIP() << "no python3 was found when the build was configured";
#endif
  testsupport::TempWorkdir dir;
  // The gap must equal the 3600 seconds written into the script, or the two sides would cut the
  // sessions differently.
  SummaryBuilder builder(std::chrono::minutes{60});
  // Building the request also fills the builder, so the summary can be finished only after this
  // line.
  const json answer = askPython({{"log", randomLog(builder)}});
  const Insights ours = builder.finish(0).insights;
  for (const InsightTable& table : ours) {
    // The table's name is the key into the script's answer, so a table added to the report needs
    // an entry of the same name in the script.
    const std::string name(table.name());
    const json& theirs = answer["log"][name];
    json groups = json::array();
    for (const InsightGroup& g : table.groups) {
      groups.push_back({std::string(g.label), g.matches, g.wins});
    }
    // Comparing whole lists checks the labels, their order and which groups are listed, besides
    // the counts. Groups without matches are missing from the timed tables but are always listed
    // for the stop rules.
    EXPECT_EQ(groups, theirs["groups"]) << name;
    expectClose(table.chi2, theirs["test"][0].get<double>(), name);
    EXPECT_EQ(table.df, theirs["test"][1].get<int>()) << name;
    // Only the stop rules have these extra figures, and the script gives them only for those
    // tables.
    if (table.stopRule) {
      EXPECT_EQ(table.stopRule->sessions,
                theirs["sessions"].get<std::uint64_t>())
          << name;
      // A signed sum, since skipped matches may have lowered the ratings; whole numbers on both
      // sides, so it must be equal.
      EXPECT_EQ(table.stopRule->ratingChange,
                theirs["rating_change"].get<std::int64_t>())
          << name;
      // Skipped matches over all matches is a fraction, so it gets the tolerance and not an exact
      // comparison.
      expectClose(table.stopRule->share, theirs["share"].get<double>(), name);
    }
  }
  // The streaky wins leave a difference the tests must see.
  EXPECT_TRUE(tableNamed(ours, "after_run").pattern);
  // The script returns no pattern flag, so agreement on chi-square alone would not show that the
  // flag is set. These two lines also make sure the log holds a difference worth testing; a wrong
  // table name throws.
  EXPECT_TRUE(tableNamed(ours, "stop_at_2_losses").pattern);
}

}  // namespace
