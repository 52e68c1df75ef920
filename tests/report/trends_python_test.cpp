// The trends beside an independent computation with Python's math module,
// on a generated history with a step planted in one stat and none in the
// others: every block, test, split, level and detectable step of every
// stat, computed alone and as the report's --json gives them from a log
// that Python reads with its csv module.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "figures/trends.h"
#include "python_answer.h"
#include "read/log_time.h"
#include "run.h"
#include "support.h"

namespace {

using namespace vantrelo::report;
using nlohmann::json;

// Takes "times" (seconds or null), "starts" (each session's first match),
// "kinds" ("binary" or "count" per stat) and "columns"; answers per stat
// its blocks [matches, first, last, mean, low, high] and its test [K, p,
// changed, split match, split time, before, after, detectable] or null.
// Student's t by its closed form for whole degrees, found by bisection;
// Kolmogorov's distribution by its other series, in exp(-(2j-1)²π²/(8K²)),
// and its critical value by bisection on it. Given a
// log and a gap in minutes instead, answers per playlist of 100 matches or
// more, most played first, with its sessions formed from its own matches.
const char* const kPythonScript = R"(import csv
import itertools
import json
import math
import sys
from datetime import datetime

def t_within(t, df):
    # P(|T| < t) on df degrees of freedom.
    theta = math.atan(t / math.sqrt(df))
    c2 = math.cos(theta) ** 2
    total = 0.0
    if df % 2 == 1:
        term = math.cos(theta)
        for k in range(1, (df - 1) // 2 + 1):
            total += term
            term *= c2 * (2 * k) / (2 * k + 1)
        return 2 / math.pi * (theta + math.sin(theta) * total)
    term = 1.0
    for k in range(1, df // 2 + 1):
        total += term
        term *= c2 * (2 * k - 1) / (2 * k)
    return math.sin(theta) * total

def t_quantile(df):
    low, high = 0.0, 20.0
    for _ in range(100):
        mid = (low + high) / 2
        low, high = (mid, high) if t_within(mid, df) < 0.95 else (low, mid)
    return (low + high) / 2

def wilson(wins, n):
    # The rates p with (wins/n - p)² = Z² p (1 - p) / n: a quadratic's roots.
    Z = 1.959964
    a, b = n + Z * Z, 2 * wins + Z * Z
    root = Z * math.sqrt(Z * Z + 4 * wins * (n - wins) / n)
    return [max(0.0, (b - root) / (2 * a)), min(1.0, (b + root) / (2 * a))]

def level(values, kind):
    m = len(values)
    mean = sum(values) / m
    if kind == "binary":
        low, high = wilson(sum(values), m)
    else:
        s = math.sqrt(sum((v - mean) ** 2 for v in values) / (m - 1))
        half = t_quantile(m - 1) * s / math.sqrt(m)
        low, high = mean - half, mean + half
    return [m, mean, low, high]

def blocks(x, times, kind):
    n = len(x)
    count = min(20, n // 30)
    out, begin = [], 0
    for b in range(count):
        size = n // count + (1 if b < n % count else 0)
        timed = [t for t in times[begin:begin + size] if t is not None]
        first = timed[0] if timed else None
        last = timed[-1] if timed else None
        out.append([size, first, last] + level(x[begin:begin + size], kind)[1:])
        begin += size
    return out

def kolmogorov(k):
    if k < 0.2:
        return 1.0
    below = math.sqrt(2 * math.pi) / k * sum(
        math.exp(-(2 * j - 1) ** 2 * math.pi ** 2 / (8 * k * k))
        for j in range(1, 200))
    return min(1.0, max(0.0, 1 - below))

def test(x, times, starts, kind):
    n = len(x)
    if min(x) == max(x):
        return None
    total = sum(x)
    mean = total / n
    sigma = math.sqrt(sum((v - mean) ** 2 for v in x) / n)
    bounds = sorted(set([0] + starts + [n]))
    sessions = sum((sum(x[a:b]) - (b - a) * mean) ** 2
                   for a, b in zip(bounds, bounds[1:]))
    sigma_c = math.sqrt(sessions / n)
    best, split = -1, 0
    prefix = [0] + list(itertools.accumulate(x))
    for k in range(30, n - 29):
        d = abs(n * prefix[k] - k * total)
        if d > best:
            best, split = d, k
    k_stat = best / (n * max(sigma, sigma_c) * math.sqrt(n))
    # The spread goes last, for the detectable step once the family is known.
    return [k_stat, kolmogorov(k_stat), False, split + 1, times[split],
            level(x[:split], kind), level(x[split:], kind),
            max(sigma, sigma_c)]

def critical(level):
    low, high = 0.2, 20.0
    for _ in range(200):
        mid = (low + high) / 2
        low, high = (mid, high) if kolmogorov(mid) > level else (low, mid)
    return (low + high) / 2

def answer(request):
    answers = []
    for kind, x in zip(request["kinds"], request["columns"]):
        answers.append({"blocks": blocks(x, request["times"], kind),
                        "test": test(x, request["times"], request["starts"],
                                     kind)})
    tested = sum(1 for a in answers if a["test"] is not None)
    n = len(request["times"])
    for a in answers:
        if a["test"] is not None:
            a["test"][2] = a["test"][1] < 0.01 / tested
            # A step halfway through sits n·step/4 off the running sum's
            # line: found half the time where that reaches the critical K.
            a["test"][7] = 4 * critical(0.01 / tested) * a["test"][7] / \
                math.sqrt(n)
    return answers

def same_session(previous, following, gap):
    if previous is None or following is None:
        return previous == following
    return abs((following - previous).total_seconds()) < gap * 60

def from_log(path, gap):
    # A row without a time sorts by the time of the last row with one.
    keys = ["Win", "Goals", "Assists", "Saves", "Shots", "Demos", "Score",
            "MVP"]
    views, sort = {}, None
    with open(path, newline="") as log:
        for row in csv.DictReader(log):
            stamp = row["Timestamp"] or None
            if stamp is not None:
                sort = datetime.strptime(stamp, "%Y-%m-%d %H:%M:%S")
            view = views.setdefault(int(row["Playlist ID"]), {
                "times": [], "starts": [], "previous": None,
                "kinds": ["binary"] + ["count"] * 6 + ["binary"],
                "columns": [[] for _ in keys]})
            n = len(view["times"])
            if n == 0 or not same_session(view["previous"], sort, gap):
                view["starts"].append(n)
            view["previous"] = sort
            view["times"].append(stamp)
            for column, key in zip(view["columns"], keys):
                column.append(int(row[key]))
    shown = sorted((item for item in views.items()
                    if len(item[1]["times"]) >= 100),
                   key=lambda item: (-len(item[1]["times"]), item[0]))
    return [{"playlist_id": id, "matches": len(view["times"]),
             "stats": answer(view)} for id, view in shown]

if sys.argv[1].endswith(".csv"):
    json.dump(from_log(sys.argv[1], int(sys.argv[2])), sys.stdout)
else:
    json.dump(answer(json.load(open(sys.argv[1]))), sys.stdout)
)";

// The arguments reach the script as its argv and pick its mode: a first one ending in .csv makes
// it read that log, with the second as the session gap in minutes, and any other first one is
// opened as a JSON request.
json pythonAnswer(const std::string& arguments) {
  return reporttest::pythonAnswer<json>("trends", kPythonScript, arguments);
}

// This order ties the two computations together. It is the order of the values in plantedStep, of
// the kinds and columns in the request, and of the keys list in the script's from_log, and the
// tests compare by position.
const std::vector<TrendStat> kStats(kTrendStats.begin(), kTrendStats.end());
// The index of saves in that order: win is 0, goals 1, assists 2, saves 3. A stat put before saves
// moves it, and the checks on the planted step would then look at the wrong stat.
constexpr std::size_t kSaves = 3;

// 1,500 matches in evenings of random length, one in 23 without a time;
// saves per match step from 1.6 to 2.3 at match 901, nothing else moves.
TrendInput plantedStep() {
  // The seed is fixed, so a rerun of the same build gives the same history. The engine's sequence
  // is set by the C++ standard but the distributions' is not, so another standard library may draw
  // other counts.
  std::mt19937 gen(2029);
  std::poisson_distribution<std::int32_t> goals(0.9), assists(0.6), saves(1.6),
      savesLater(2.3), shots(3.0), demos(0.4), points(150);
  LocalTime time{std::chrono::local_days{std::chrono::year{2025} / 3 / 1}};
  TrendInput input;
  for (std::size_t i = 0; i < 1500; ++i) {
    // One match in six on average opens an evening. The flag goes straight into the input, so no
    // gap rule is applied here. The first match need not carry it, since the script puts 0 among
    // its session bounds itself.
    const bool starts = gen() % 6 == 0;
    // An opening match comes 20 hours to 29 hours 59 minutes after the one before (1200 + 0 to 599
    // minutes), any other 6 to 9 minutes after. The clock moves before the match is added, so
    // times always increase.
    time += starts ? std::chrono::minutes{60 * 20 + gen() % 600}
                   : std::chrono::minutes{6 + gen() % 4};
    const std::int32_t win = static_cast<std::int32_t>(gen() % 2);
    // Goals are drawn first because shots and score build on them: shots are never fewer than
    // goals, and 2 goals give a score of 200 plus the drawn points. The three stats move together,
    // yet none has a step.
    const std::int32_t scored = goals(gen);
    // The values stand in the order of kStats. A braced list is evaluated left to right, so the
    // draws come from the generator in the order written; moving a line changes the whole history
    // after it. Index 900 is match 901, as matches are numbered from 1.
    const std::vector<std::int32_t> values = {
        win,
        scored,
        assists(gen),
        i < 900 ? saves(gen) : savesLater(gen),
        scored + shots(gen),
        demos(gen),
        100 * scored + points(gen),
        win != 0 && gen() % 4 == 0 ? 1 : 0};
    // Indexes 7, 30, 53 and so on lose their time, but the clock has already moved on for them, so
    // the match after keeps its true distance. Index 900 leaves a remainder of 3, so the match
    // where the step begins has a time.
    input.add(i % 23 == 7 ? std::nullopt : std::optional(time), starts, values);
  }
  return input;
}

// A missing time becomes null, which Python reads as None and leaves out when it dates a block. A
// 0 there would count as a real time. The script does no arithmetic on these numbers and hands
// them back as they came.
json secondsOf(const std::optional<LocalTime>& time) {
  return time ? json(time->time_since_epoch().count()) : json();
}

// The tolerance is absolute near 0 and relative for large figures. At 1e-12 a mean score of 240
// may differ by 2.41e-10, while a mean of 0 may still differ by 1e-12 and need not match to the
// last bit.
void expectClose(double ours, const json& theirs, double tolerance,
                 const std::string& what) {
  EXPECT_NEAR(ours, theirs.get<double>(),
              tolerance * (1 + std::abs(theirs.get<double>())))
      << what;
}

// The indexes follow the list the script's level() returns. The mean is a plain sum over a count,
// so it is held to 1e-12; a count's range also goes through a t quantile found by bisection, so
// the bounds get 1e-9.
void expectLevel(const TrendLevel& ours, const json& theirs,
                 const std::string& what) {
  EXPECT_EQ(ours.matches, theirs[0].get<std::size_t>()) << what;
  expectClose(ours.mean, theirs[1], 1e-12, what + " mean");
  expectClose(ours.low, theirs[2], 1e-9, what + " low");
  expectClose(ours.high, theirs[3], 1e-9, what + " high");
}

// One input feeds both sides: Python gets its columns, times and session starts as JSON, and
// computeTrends gets the object itself. The forming of sessions is therefore not tested here but
// in the test on a log.
TEST(TrendsAgainstPythonMath, EveryFigureOfAPlantedStep) {
#ifndef PYTHON3_PATH
  // This returns from the test body, so nothing below runs without Python, though it must still
  // compile.
  GTEST_SKIP() << "no python3 was found when the build was configured";
#endif
  testsupport::TempWorkdir dir;
  const TrendInput input = plantedStep();
  json request = {{"times", json::array()},
                  {"starts", input.sessionStarts()},
                  {"kinds", json::array()},
                  {"columns", json::array()}};
  // The script pairs kinds with columns by position and stops at the shorter list. A missing entry
  // would give fewer answers, which the size check below catches.
  for (const TrendColumn& column : input.columns())
    request["columns"].push_back(column.widened());
  // Untimed matches are sent as null and not left out, because the script cuts times and columns
  // with the same indexes.
  for (std::size_t i = 0; i < input.matches(); ++i)
    request["times"].push_back(secondsOf(input.time(i)));
  for (const TrendStat& stat : kStats) {
    request["kinds"].push_back(stat.kind == TrendKind::kBinary ? "binary"
                                                               : "count");
  }
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before Python opens it. A named stream would have to be closed first.
  std::ofstream("trends.json") << request.dump();
  const json answer = pythonAnswer("trends.json");
  const auto ours = computeTrends(input, kStats);
  ASSERT_TRUE(ours.has_value());
  ASSERT_EQ(answer.size(), kStats.size());
  for (std::size_t s = 0; s < kStats.size(); ++s) {
    // The size check above covers only Python's answer. If computeTrends gave fewer stats, at()
    // would throw here instead of reading past the end.
    const StatTrend& trend = ours->at(s);
    const json& theirs = answer[s];
    const std::string key(trend.key);
    ASSERT_EQ(trend.blocks.size(), theirs["blocks"].size()) << key;
    // 1500 matches would make 50 blocks of 30, but the script stops at 20, so the blocks hold 75
    // matches and the planted step falls between the 12th and the 13th.
    for (std::size_t b = 0; b < trend.blocks.size(); ++b) {
      const TrendBlock& block = trend.blocks[b];
      const json& other = theirs["blocks"][b];
      const std::string what = key + " block " + std::to_string(b);
      EXPECT_EQ(secondsOf(block.first), other[1]) << what;
      EXPECT_EQ(secondsOf(block.last), other[2]) << what;
      // The script's block is [matches, first, last, mean, low, high]. Leaving out the two dates
      // gives the four places expectLevel reads.
      expectLevel(block, {other[0], other[3], other[4], other[5]}, what);
    }
    // A stat with the same value in all matches has no test. Both sides must agree on that before
    // either test is opened.
    ASSERT_EQ(trend.test.has_value(), !theirs["test"].is_null()) << key;
    if (!trend.test) continue;
    const TrendTest& test = *trend.test;
    const json& other = theirs["test"];
    expectClose(test.statistic, other[0], 1e-12, key + " K");
    // The script gets p as 1 minus a sum, so a tiny p is exact only to an absolute error. A
    // tolerance relative to p would fail on rounding alone.
    EXPECT_NEAR(test.p, other[1].get<double>(), 1e-12) << key;
    // The level is 1% shared among the stats that have a test: with all eight varying, p must be
    // under 0.00125. One stat wrongly tested or skipped would move the limit for the others.
    EXPECT_EQ(test.changed, other[2].get<bool>()) << key;
    // The split is the first match of the later side, counted from 1. The script keeps the
    // earliest of equal peaks and leaves at least 30 matches on both sides, so the match must
    // agree exactly.
    EXPECT_EQ(test.split.match, other[3].get<std::size_t>()) << key;
    EXPECT_EQ(secondsOf(test.split.time), other[4]) << key;
    expectLevel(test.before, other[5], key + " before");
    expectLevel(test.after, other[6], key + " after");
    expectClose(test.detectable, other[7], 1e-9, key + " detectable");
    // The planted step is found, and nothing else is claimed.
    EXPECT_EQ(test.changed, s == kSaves) << key;
  }
}

// Three playlists in turn over evenings of 6 to 11 matches, one row in 23
// without a time: 700 ranked matches whose saves step from 1.6 to 2.4 per
// match at the playlist's match 401, 300 doubles with good and bad evenings
// (goals and saves scaled by 0.6 or 1.4 an evening) and no step, and 60
// casual matches, too few for trends.
std::string plantedLog() {
  std::mt19937 gen(2031);
  // Filling the list and then shuffling it mixes the playlists but keeps their counts exact, so
  // the limit of 100 matches and the place of the step do not depend on chance.
  std::vector<std::int32_t> order(700, 13);
  order.insert(order.end(), 300, 11);
  order.insert(order.end(), 60, 6);
  std::shuffle(order.begin(), order.end(), gen);
  // A new distribution is made for each draw, as the mean changes with the evening and the
  // playlist. Only the generator carries state from one draw to the next.
  const auto draw = [&](double mean) {
    return std::poisson_distribution<int>(mean)(gen);
  };
  std::map<std::int32_t, std::size_t> played;
  LocalTime time{std::chrono::local_days{std::chrono::year{2025} / 9 / 1}};
  // Starting at 0 makes the first row open an evening, which sets the length and the scale before
  // they are used.
  std::size_t left = 0;
  double evening = 1;
  std::string log =
      "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,"
      "Shots,Timestamp,Win\r\n";
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (left == 0) {
      left = 6 + gen() % 6;
      // The break of 20 hours or more is far over the 60 minutes given to the script. Within an
      // evening, sessions depend on the playlist's own matches: in one of 11 matches the first and
      // last can be 100 minutes apart, and a playlist played only in those two gets two sessions.
      time += std::chrono::minutes{60 * 20 + gen() % 300};
      // The two scales average 1, so they plant no lasting change, but they make whole evenings
      // swing together. That raises the spread between sessions, and the test divides by the
      // larger of that and the spread between matches.
      evening = gen() % 2 == 0 ? 0.6 : 1.4;
    } else {
      time += std::chrono::minutes{7 + gen() % 4};
    }
    --left;
    const std::int32_t id = order[i];
    const double scale = id == 11 ? evening : 1.0;
    // The count is read before it goes up, so matches 1 to 400 see 0 to 399 and match 401 is the
    // first to see 400. The id is checked first, so other playlists are not counted.
    const bool later = id == 13 && played[id]++ >= 400;
    const int goals = draw(0.9 * scale);
    const int win = static_cast<int>(gen() % 2);
    const int mvp = win != 0 && gen() % 4 == 0 ? 1 : 0;
    // The text fills the Playlist, Playlist ID and Ranked columns and brings the commas on both
    // sides, so the row below adds none around it.
    const char* name = id == 13   ? ",Ranked Standard,13,1,"
                       : id == 11 ? ",Ranked Doubles,11,1,"
                                  : ",Casual,6,0,";
    // The fields must follow the header's order. An untimed row leaves Timestamp empty, and the
    // script then sorts it by the last timed row, so one that opens an evening can fall into the
    // session before it.
    log += std::to_string(draw(0.6)) + "," + std::to_string(draw(0.4)) + "," +
           std::to_string(goals) + ",1000," + std::to_string(mvp) + name +
           std::to_string(draw((later ? 2.4 : 1.6) * scale)) + "," +
           std::to_string(100 * goals + draw(150)) + "," +
           std::to_string(goals + draw(3.0)) + "," +
           (i % 23 == 7 ? "" : formatDateTime(time)) + "," +
           std::to_string(win) + "\r\n";
  }
  return log;
}

// A level of the report's JSON, {matches, mean, low, high}, against
// Python's [matches, mean, low, high].
void expectLevelJson(const json& ours, const json& theirs,
                     const std::string& what) {
  EXPECT_EQ(ours["matches"], theirs[0]) << what;
  expectClose(ours["mean"].get<double>(), theirs[1], 1e-12, what + " mean");
  expectClose(ours["low"].get<double>(), theirs[2], 1e-9, what + " low");
  expectClose(ours["high"].get<double>(), theirs[3], 1e-9, what + " high");
}

// The date of Python's time, or null.
json dateOf(const json& time) {
  // Blocks in the report's JSON carry a date alone, while the script keeps the log's full text:
  // "2025-09-01 20:00:00" is cut to "2025-09-01".
  return time.is_null() ? json() : json(time.get<std::string>().substr(0, 10));
}

// A failed ASSERT leaves only this function, so the caller goes on and the remaining stats are
// still compared.
void expectStatJson(const json& ours, const json& theirs,
                    const std::string& what) {
  ASSERT_EQ(ours["blocks"].size(), theirs["blocks"].size()) << what;
  for (std::size_t b = 0; b < ours["blocks"].size(); ++b) {
    const json& block = ours["blocks"][b];
    const json& other = theirs["blocks"][b];
    const std::string where = what + " block " + std::to_string(b);
    EXPECT_EQ(block["first"], dateOf(other[1])) << where;
    EXPECT_EQ(block["last"], dateOf(other[2])) << where;
    expectLevelJson(block, {other[0], other[3], other[4], other[5]}, where);
  }
  ASSERT_EQ(ours["test"].is_null(), theirs["test"].is_null()) << what;
  if (ours["test"].is_null()) return;
  const json& test = ours["test"];
  const json& other = theirs["test"];
  expectClose(test["statistic"].get<double>(), other[0], 1e-12, what + " K");
  EXPECT_NEAR(test["p"].get<double>(), other[1].get<double>(), 1e-12) << what;
  EXPECT_EQ(test["changed"], other[2]) << what;
  EXPECT_EQ(test["split"]["match"], other[3]) << what;
  // Unlike a block's dates, the split's time is given in full, so it is compared with the log's
  // own text uncut. It is null on both sides if the split falls on an untimed row.
  EXPECT_EQ(test["split"]["time"], other[4]) << what;
  expectLevelJson(test["before"], other[5], what + " before");
  expectLevelJson(test["after"], other[6], what + " after");
  expectClose(test["detectable"].get<double>(), other[7], 1e-9,
              what + " detectable");
}

// Here the two sides share nothing but the file: each parses the rows, sorts them into playlists
// and forms the sessions itself, so a difference in any of these shows up in the figures.
TEST(TrendsAgainstPythonMath, TheReportsJsonOfALogPythonReadsItself) {
#ifndef PYTHON3_PATH
  GTEST_SKIP() << "no python3 was found when the build was configured";
#endif
  testsupport::TempWorkdir dir;
  const std::string file = "Vantrelo-Matches-76561198000000001.csv";
  testsupport::writeFileBytes(file, plantedLog());
  // The first entry stands for the program's name, and the 3 passed to runReport must match the
  // number of entries. The pointer from c_str() holds as long as file is not changed.
  const char* const argv[] = {"vantrelo-report", "--json", file.c_str()};
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(runReport(3, argv, out, err), 0) << err.str();
  const json ours = json::parse(out.str())["players"][0]["trends"];
  // The 60 has to be the session gap the report uses when no option sets one. Another value would
  // form other sessions and so change K, p and the detectable step.
  const json theirs = pythonAnswer(file + " 60");
  // The 60 casual matches are under the 100 needed, which leaves two playlists. The most played
  // comes first, so the 700 ranked matches stand before the 300 doubles on both sides.
  ASSERT_EQ(ours.size(), 2u);
  ASSERT_EQ(theirs.size(), 2u);
  for (std::size_t p = 0; p < ours.size(); ++p) {
    EXPECT_EQ(ours[p]["playlist_id"], theirs[p]["playlist_id"]);
    EXPECT_EQ(ours[p]["matches"], theirs[p]["matches"]);
    ASSERT_EQ(ours[p]["stats"].size(), theirs[p]["stats"].size());
    for (std::size_t s = 0; s < ours[p]["stats"].size(); ++s) {
      const json& stat = ours[p]["stats"][s];
      const std::string what = ours[p]["name"].get<std::string>() + " " +
                               stat["stat"].get<std::string>();
      expectStatJson(stat, theirs[p]["stats"][s], what);
      // The planted step is found, and nothing else is claimed.
      const bool planted = ours[p]["playlist_id"] == 13 && s == kSaves;
      // The null check has to come first, because a flat stat's test has no "changed" to look up.
      // Such a stat counts as not changed.
      EXPECT_EQ(!stat["test"].is_null() && stat["test"]["changed"] == true,
                planted)
          << what;
    }
  }
}

}  // namespace
