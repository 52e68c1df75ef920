// Recent form beside an independent computation in Python, from a log of
// several playlists that Python reads itself with its csv module: every
// figure of each player's `recent` in the report's --json, with Student's
// t found by its closed form and bisection and the normal quantile from
// the standard library's statistics.NormalDist.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "python_answer.h"
#include "read/log_time.h"
#include "run.h"
#include "support.h"

namespace {

using namespace vantrelo::report;
using json = nlohmann::ordered_json;

// Given a log and a gap in minutes, answers per playlist, most played first
// (then by id), its name and its three periods as the report's JSON writes
// them. Each playlist's sessions are formed from its own matches, a row
// without a time sorting at the time of the row before it in the file.
const char* const kPythonScript = R"(import csv
import json
import math
import sys
from datetime import datetime, timedelta
from statistics import NormalDist

Z95 = 1.959964  # the 95% point the report's Wilson ranges take
KEYS = ["Win", "Goals", "Assists", "Saves", "Shots", "Demos", "Score", "MVP"]
NAMES = ["win", "goals", "assists", "saves", "shots", "demos", "score", "mvp"]
BINARY = {"win", "mvp"}

def t_within(t, df):
    # P(|T| < t) on df degrees of freedom, by the closed forms for whole df.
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

def t_975(df):
    low, high = 0.0, 50.0
    for _ in range(200):
        mid = (low + high) / 2
        low, high = (mid, high) if t_within(mid, df) < 0.95 else (low, mid)
    return (low + high) / 2

def level(values, binary):
    n = len(values)
    mean = sum(values) / n
    if binary:
        wins = sum(values)
        a, b = n + Z95 * Z95, 2 * wins + Z95 * Z95
        root = Z95 * math.sqrt(Z95 * Z95 + 4 * wins * (n - wins) / n)
        low, high = max(0.0, (b - root) / (2 * a)), min(1.0, (b + root) / (2 * a))
    else:
        s = math.sqrt(sum((v - mean) ** 2 for v in values) / (n - 1))
        half = t_975(n - 1) * s / math.sqrt(n)
        low, high = mean - half, mean + half
    return {"mean": mean, "low": low, "high": high}

def variance(values, sessions, mean):
    # The larger of the matches' variance and the sessions' per match.
    n = len(values)
    per_match = sum((v - mean) ** 2 for v in values) / n
    sums, counts = {}, {}
    for v, g in zip(values, sessions):
        sums[g] = sums.get(g, 0) + v
        counts[g] = counts.get(g, 0) + 1
    per_session = sum((sums[g] - counts[g] * mean) ** 2 for g in sums) / n
    return max(per_match, per_session)

def compare(rows, period, before):
    stats, errors = [], []
    for s, name in enumerate(NAMES):
        sides = []
        for side in (period, before):
            values = [rows[i]["values"][s] for i in side]
            sessions = [rows[i]["session"] for i in side]
            lv = level(values, name in BINARY)
            sides.append((lv, variance(values, sessions, lv["mean"]), len(side)))
        (p, vp, n_p), (b, vb, n_b) = sides
        errors.append(math.sqrt(vp / n_p + vb / n_b))
        stats.append({"stat": name, "period": p, "before": b,
                      "difference": {"value": p["mean"] - b["mean"],
                                     "low": None, "high": None},
                      "verdict": "cant_tell"})
    tested = sum(1 for e in errors if e > 0)
    z = NormalDist().inv_cdf(1 - 0.01 / max(tested, 1) / 2)
    for stat, e in zip(stats, errors):
        if e == 0:
            continue
        d = stat["difference"]
        d["low"], d["high"] = d["value"] - z * e, d["value"] + z * e
        if d["low"] > 0:
            stat["verdict"] = "up"
        elif d["high"] < 0:
            stat["verdict"] = "down"
    return stats

def latest_rating(rows):
    for row in reversed(rows):
        if row["rating"] is not None:
            return row["rating"]
    return None

def periods(rows, ranked):
    n = len(rows)
    times = [r["time"] for r in rows if r["time"] is not None]
    latest = max(times) if times else None
    out = []
    for key, days, count in (("7d", 7, 0), ("30d", 30, 0), ("100m", 0, 100)):
        if days:
            start = latest - timedelta(days=days) if latest else None
            period = [i for i in range(n) if rows[i]["time"] is not None
                      and rows[i]["time"] >= start]
            before = [i for i in range(n) if rows[i]["time"] is not None
                      and rows[i]["time"] < start]
        else:
            period = list(range(max(0, n - count), n))
            before = list(range(0, max(0, n - count)))
        timed = [rows[i]["time"] for i in period if rows[i]["time"] is not None]
        change = None
        if ranked and period and period[0] > 0:
            was = latest_rating(rows[:period[0]])
            now = latest_rating(rows[:period[-1] + 1])
            if was is not None and now is not None:
                change = now - was
        weighed = len(period) >= 10 and len(before) >= 30
        out.append({
            "period": key, "matches": len(period),
            "before_matches": len(before),
            "first": timed[0].strftime("%Y-%m-%d") if timed else None,
            "last": timed[-1].strftime("%Y-%m-%d") if timed else None,
            "stats": compare(rows, period, before) if weighed else None,
            "rating_change": change})
    return out

def from_log(path, gap):
    playlists, sort = {}, None
    with open(path, newline="") as log:
        for row in csv.DictReader(log):
            stamp = row["Timestamp"] or None
            time = datetime.strptime(stamp, "%Y-%m-%d %H:%M:%S") if stamp else None
            if time is not None:
                sort = time
            p = playlists.setdefault(int(row["Playlist ID"]), {
                "rows": [], "previous": "none yet", "session": -1,
                "ranked": False, "name": ""})
            previous = p["previous"]
            same = (previous != "none yet" and
                    (previous == sort if previous is None or sort is None
                     else abs((sort - previous).total_seconds()) < gap * 60))
            if not same:
                p["session"] += 1
            p["previous"] = sort
            p["ranked"] = p["ranked"] or row["Ranked"] == "1"
            if row["Playlist"]:
                p["name"] = row["Playlist"]
            mmr = row["MMR"]
            p["rows"].append({
                "time": time, "session": p["session"],
                "values": [int(row[k]) for k in KEYS],
                "rating": int(mmr) if mmr and int(mmr) != -2**31 else None})
    shown = sorted(playlists.items(), key=lambda i: (-len(i[1]["rows"]), i[0]))
    return [{"playlist_id": id, "name": p["name"],
             "periods": periods(p["rows"], p["ranked"])} for id, p in shown]

json.dump(from_log(sys.argv[1], int(sys.argv[2])), sys.stdout)
)";

// The result type is ordered_json like the report's own, but the script's objects are only looked
// up by key, so the order in which Python writes its keys doesn't matter. The order of its arrays
// does, since they are compared index by index.
json pythonAnswer(const std::string& arguments) {
  return reporttest::pythonAnswer<json>("recent", kPythonScript, arguments);
}

// One playlist to plant. `columns` is pasted as it stands between the MVP and Saves figures of a
// row, so it must begin and end with a comma and keep the header's order.
struct Playlist {
  std::int32_t id;
  const char* columns;  // ",Name,Id,Ranked,"
  std::size_t matches;
};

// Four playlists in turn over evenings of 6 to 11 matches a day or two
// apart, one row in 23 without a time and one in 31 without a rating: 520
// ranked standard matches whose saves rise from 1.6 to 2.8 for the last 90;
// 300 ranked doubles with good and bad evenings (goals and saves scaled by
// 0.6 or 1.4 an evening) and never a demo; 150 casual ones, unranked though
// rated; and 20 rumble matches, too few for any period.
std::string plantedLog() {
  // Listed from most to fewest matches, which is also the order the answers come in, so index 0
  // here is index 0 in the test's results.
  const std::vector<Playlist> playlists = {{13, ",Ranked Standard,13,1,", 520},
                                           {11, ",Ranked Doubles,11,1,", 300},
                                           {6, ",Casual,6,0,", 150},
                                           {28, ",Rumble,28,0,", 20}};
  // The standard fixes the sequence of mt19937 for a seed, but not what shuffle or a Poisson
  // distribution makes of it, nor the order of the draws inside one row's expression. The log
  // repeats for one build and may differ with another toolchain, so expect no exact counts from
  // it.
  std::mt19937 gen(2041);
  std::vector<std::size_t> order;
  for (std::size_t p = 0; p < playlists.size(); ++p) {
    // After the loop `order` holds 990 playlist indices (520 + 300 + 150 + 20), one for each row
    // of the log.
    order.insert(order.end(), playlists[p].matches, p);
  }
  std::shuffle(order.begin(), order.end(), gen);
  // A fresh distribution for each draw keeps no state between calls with different means; the
  // generator is the only thing that advances.
  const auto draw = [&](double mean) {
    return std::poisson_distribution<int>(mean)(gen);
  };
  std::map<std::int32_t, std::size_t> played;
  std::map<std::int32_t, int> rating;
  // `time` only moves forward, so the rows are written in time order. `left` counts the matches
  // still to play this evening and starts at 0, so the first row opens an evening.
  LocalTime time{std::chrono::local_days{std::chrono::year{2026} / 2 / 1}};
  std::size_t left = 0;
  double evening = 1;
  std::string log =
      "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,"
      "Shots,Timestamp,Win\r\n";
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (left == 0) {
      left = 6 + gen() % 6;
      // Between 1200 and 2999 minutes pass, 20 hours to just under 50, so a new evening lies far
      // beyond the 60 minute gap that splits sessions. Matches within an evening are 7 to 10
      // minutes apart, though one playlist's own matches can be further apart when others come
      // between them.
      time += std::chrono::minutes{60 * 20 + gen() % 1800};
      evening = gen() % 2 == 0 ? 0.6 : 1.4;
    } else {
      time += std::chrono::minutes{7 + gen() % 4};
    }
    --left;
    const Playlist& playlist = playlists[order[i]];
    const std::int32_t id = playlist.id;
    // One factor holds for a whole evening, so doubles matches of the same session rise or fall
    // together. That makes the variance per session count, not only the variance per match.
    const double scale = id == 11 ? evening : 1.0;
    // The test of the id comes first, so only standard matches are counted and the subtraction is
    // never reached for rumble, where 20 - 90 would wrap round. Matches 430 to 519 are the later
    // ones, while the last 100 start at 420: ten of them still draw at 1.6, for an expected mean
    // of 0.1 × 1.6 + 0.9 × 2.8 = 2.68.
    const bool later = id == 13 && played[id]++ >= playlist.matches - 90;
    // Drawn ahead of the row because goals feed three columns: Goals, 100 points each in Score,
    // and Shots, which can then never be fewer than the goals.
    const int goals = draw(0.9 * scale);
    const int win = static_cast<int>(gen() % 2);
    // Only a win can bring an MVP, about one win in four.
    const int mvp = win != 0 && gen() % 4 == 0 ? 1 : 0;
    // try_emplace sets the starting rating once (1030 for id 13) and afterwards finds the stored
    // one. The reference is what carries each change over to the playlist's next match.
    int& mmr = rating.try_emplace(id, 900 + 10 * id).first->second;
    // The cast to int comes before the multiplication because the generator's result is unsigned,
    // and -1 times an unsigned number would wrap to a huge one. A match moves the rating by 5 to
    // 12.
    mmr += (win != 0 ? 1 : -1) * static_cast<int>(5 + gen() % 8);
    // The columns must follow the header above one for one. A blank MMR hides only the reading:
    // the rating has already moved, so the next one shown includes this match. The first blank
    // Timestamp falls on row 7, so each untimed row has an earlier time to sort by.
    log += std::to_string(draw(0.6)) + "," +
           std::to_string(id == 11 ? 0 : draw(0.4)) + "," +
           std::to_string(goals) + "," +
           (i % 31 == 5 ? "" : std::to_string(mmr)) + "," +
           std::to_string(mvp) + playlist.columns +
           std::to_string(draw((later ? 2.8 : 1.6) * scale)) + "," +
           std::to_string(100 * goals + draw(150)) + "," +
           std::to_string(goals + draw(3.0)) + "," +
           (i % 23 == 7 ? "" : formatDateTime(time)) + "," +
           std::to_string(win) + "\r\n";
  }
  return log;
}

// An ordered_json iterates in the order its keys were parsed, so comparing this list checks the
// order of the report's keys as well as their names.
std::vector<std::string> keysOf(const json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

// Both sides must be null or neither. The ASSERT leaves only this helper, before a null could be
// read as a number, and the caller goes on to the next figure.
void expectClose(const json& ours, const json& theirs,
                 const std::string& what) {
  ASSERT_EQ(ours.is_null(), theirs.is_null()) << what;
  if (ours.is_null()) return;
  const double other = theirs.get<double>();
  // The tolerance is absolute near 0 and relative for large values: 1e-9 at 0, about 2.4e-7 for a
  // mean score of 240. It allows for rounding between two ways of computing, but not for a figure
  // shortened to a few decimals in the JSON.
  EXPECT_NEAR(ours.get<double>(), other, 1e-9 * (1 + std::abs(other))) << what;
}

// What the comparison met, so that a log that stops holding a branch
// (an up, an untested stat, a rating change) fails rather than passes
// unseen.
struct Seen {
  // Counted by the verdict's JSON name. Asking for a name that never came up gives 0, so the check
  // on it fails as it should.
  std::map<std::string, int> verdicts;
  // Counts stats whose difference has no range, while `tooFew` counts whole periods without any
  // stats.
  int untested = 0;
  int tooFew = 0;
  int ratingChanges = 0;
  int noRatingChange = 0;
};

// Compares one stat of one period and tallies what it met in `seen`. `what` names playlist, period
// and stat, so that a failure deep in the loops can be placed.
void expectStat(const json& ours, const json& theirs, const std::string& what,
                Seen& seen) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keysOf(ours),
            (Keys{"stat", "period", "before", "difference", "verdict"}));
  EXPECT_EQ(ours["stat"], theirs["stat"]) << what;
  for (const char* side : {"period", "before"}) {
    EXPECT_EQ(keysOf(ours[side]), (Keys{"mean", "low", "high"}));
    for (const char* end : {"mean", "low", "high"}) {
      expectClose(ours[side][end], theirs[side][end],
                  what + " " + side + " " + end);
    }
  }
  EXPECT_EQ(keysOf(ours["difference"]), (Keys{"value", "low", "high"}));
  for (const char* end : {"value", "low", "high"}) {
    expectClose(ours["difference"][end], theirs["difference"][end],
                what + " difference " + end);
  }
  EXPECT_EQ(ours["verdict"], theirs["verdict"]) << what;
  ++seen.verdicts[ours["verdict"].get<std::string>()];
  // Both answers leave the range null when neither side has any spread, so a null low end marks a
  // stat left out of the family.
  if (ours["difference"]["low"].is_null()) ++seen.untested;
}

void expectPeriod(const json& ours, const json& theirs, const std::string& what,
                  Seen& seen) {
  EXPECT_EQ(keysOf(ours), (std::vector<std::string>{
                              "period", "matches", "before_matches", "first",
                              "last", "stats", "rating_change"}));
  // These are counts, dates, keys and whole rating changes, so they are compared exactly, and a
  // null equals only a null.
  for (const char* key : {"period", "matches", "before_matches", "first",
                          "last", "rating_change"}) {
    EXPECT_EQ(ours[key], theirs[key]) << what << " " << key;
  }
  // Both branches are int lvalues, so the increment lands on the chosen counter itself.
  ++(ours["rating_change"].is_null() ? seen.noRatingChange
                                     : seen.ratingChanges);
  // If just one side weighed the period, stop here, before either list of stats is indexed.
  ASSERT_EQ(ours["stats"].is_null(), theirs["stats"].is_null()) << what;
  if (ours["stats"].is_null()) {
    ++seen.tooFew;
    return;
  }
  ASSERT_EQ(ours["stats"].size(), theirs["stats"].size()) << what;
  for (std::size_t s = 0; s < ours["stats"].size(); ++s) {
    expectStat(ours["stats"][s], theirs["stats"][s],
               what + " " + ours["stats"][s]["stat"].get<std::string>(), seen);
  }
}

TEST(RecentAgainstPython, EveryFigureOfEachPlaylistsPeriods) {
#ifndef PYTHON3_PATH
  // GTEST_SKIP returns from the test, so nothing below runs without an interpreter, though it is
  // still compiled.
  GTEST_SKIP() << "no python3 was found when the build was configured";
#endif
  // Declared first so that it outlives each use of the relative file name, under which the log is
  // written and then read by both the report and Python.
  testsupport::TempWorkdir dir;
  const std::string file = "Vantrelo-Matches-76561198000000001.csv";
  testsupport::writeFileBytes(file, plantedLog());
  const char* const argv[] = {"vantrelo-report", "--json", file.c_str()};
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(runReport(3, argv, out, err), 0) << err.str();
  // A copy, not a reference: the parsed document is a temporary that is gone at the end of this
  // statement.
  const json ours = json::parse(out.str())["players"][0]["recent"];
  // The 60 is the session gap in minutes for the script. The report is given no gap on its command
  // line, so this must equal the one it uses by itself, or the session variances part.
  const json theirs = pythonAnswer(file + " 60");
  ASSERT_EQ(ours.size(), 4u);
  ASSERT_EQ(theirs.size(), 4u);
  Seen seen;
  for (std::size_t p = 0; p < ours.size(); ++p) {
    EXPECT_EQ(keysOf(ours[p]),
              (std::vector<std::string>{"playlist_id", "name", "periods"}));
    // Matching ids index by index also checks the sorting of the playlists, most played first.
    EXPECT_EQ(ours[p]["playlist_id"], theirs[p]["playlist_id"]);
    EXPECT_EQ(ours[p]["name"], theirs[p]["name"]);
    ASSERT_EQ(ours[p]["periods"].size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      expectPeriod(ours[p]["periods"][k], theirs[p]["periods"][k],
                   ours[p]["name"].get<std::string>() + " " +
                       ours[p]["periods"][k]["period"].get<std::string>(),
                   seen);
    }
  }
  // The planted rise is found in the last 100 ranked standard matches.
  EXPECT_EQ(ours[0]["periods"][2]["stats"][3]["verdict"], "up");
  EXPECT_GT(seen.verdicts["cant_tell"], 0);
  EXPECT_GT(seen.untested, 0);  // the doubles' demos, never one
  // Rumble provides these: 20 matches can't fill a period with 10 and leave 30 before it, so all
  // three of its periods go without stats.
  EXPECT_GT(seen.tooFew, 0);
  EXPECT_GT(seen.ratingChanges, 0);
  // Casual and rumble provide these, being unranked: their rows carry ratings, yet neither side
  // may report a change.
  EXPECT_GT(seen.noRatingChange, 0);
}

}  // namespace
