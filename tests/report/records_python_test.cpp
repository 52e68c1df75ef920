// Records and each stat's spread beside an independent computation in
// Python, from a log of several playlists that Python reads itself with its
// csv module: every record, reached count, longest run with its times,
// peak, best session and every bar of the report's --json, for the whole
// history and for each playlist alone.
#include <gtest/gtest.h>

#include <chrono>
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

// Given a log, a gap in minutes and a playlist id (or "all"), answers the
// records and distributions of those matches as the report's JSON writes
// them. Matches keep the file's order; a row without a time sorts at the
// time of the row before it.
const char* const kPythonScript = R"(import csv
import json
import math
import sys
from datetime import datetime

Z = 1.959964
STATS = [("goals", "Goals"), ("assists", "Assists"), ("saves", "Saves"),
         ("shots", "Shots"), ("demos", "Demos"), ("score", "Score")]

def stamp(time):
    return time.strftime("%Y-%m-%d %H:%M:%S") if time else None

def wilson(wins, n):
    if n == 0:
        return 0.0, 1.0
    p = wins / n
    scale = 1 + Z * Z / n
    centre = (p + Z * Z / (2 * n)) / scale
    half = Z / scale * math.sqrt(p * (1 - p) / n + Z * Z / (4 * n * n))
    return max(0.0, centre - half), min(1.0, centre + half)

def read(path, only):
    rows, sort = [], None
    with open(path, newline="") as log:
        for row in csv.DictReader(log):
            time = (datetime.strptime(row["Timestamp"], "%Y-%m-%d %H:%M:%S")
                    if row["Timestamp"] else None)
            sort = time or sort
            if only != "all" and row["Playlist ID"] != only:
                continue
            mmr = row["MMR"]
            rows.append({"time": time, "sort": sort,
                         "playlist": int(row["Playlist ID"]),
                         "title": row["Playlist"],
                         "ranked": row["Ranked"] == "1",
                         "win": row["Win"] == "1",
                         "rating": int(mmr) if mmr else None,
                         **{key: int(row[column]) for key, column in STATS}})
    return rows

def sessions(rows, gap):
    out, previous = [], "none yet"
    for i, row in enumerate(rows):
        s = row["sort"]
        if previous == "none yet" or (
                previous != s if previous is None or s is None
                else abs((s - previous).total_seconds()) >= gap * 60):
            out.append([])
        out[-1].append(i)
        previous = s
    return out

def stat_records(rows, key, latest):
    ranked = sorted((i for i in range(len(rows)) if rows[i][key] > 0),
                    key=lambda i: (-rows[i][key], i))[:5]
    best = [{"value": rows[i][key], "time": stamp(rows[i]["time"]),
             "playlist_id": rows[i]["playlist"], "win": rows[i]["win"],
             "match": i + 1, "new": i >= latest} for i in ranked]
    reached = (sum(1 for r in rows if r[key] == rows[ranked[0]][key])
               if ranked else 0)
    return {"stat": key, "best": best, "reached": reached}

def longest(rows, win):
    best, start = {"length": 0, "first": None, "last": None}, None
    for i, row in enumerate(rows):
        if row["win"] != win:
            start = None
            continue
        start = i if start is None else start
        if i - start + 1 > best["length"]:
            best = {"length": i - start + 1,
                    "first": stamp(rows[start]["time"]),
                    "last": stamp(row["time"])}
    return best

def playlist_order(rows):
    counts = {}
    for row in rows:
        counts[row["playlist"]] = counts.get(row["playlist"], 0) + 1
    return sorted(counts, key=lambda id: (-counts[id], id))

def rating_records(rows, groups):
    peaks, best_sessions = [], []
    for id in playlist_order(rows):
        mine = [i for i in range(len(rows)) if rows[i]["playlist"] == id]
        if not any(rows[i]["ranked"] for i in mine):
            continue
        rated = [i for i in mine if rows[i]["rating"] is not None]
        if not rated:
            continue
        top = max(rows[i]["rating"] for i in rated)
        first = next(i for i in rated if rows[i]["rating"] == top)
        peaks.append({"playlist_id": id, "rating": top,
                      "time": stamp(rows[first]["time"])})
        last, best = None, None
        for group in groups:
            here = [i for i in group if rows[i]["playlist"] == id]
            ratings = [rows[i]["rating"] for i in here
                       if rows[i]["rating"] is not None]
            if not ratings:
                continue
            frm = last if last is not None else ratings[0]
            change = ratings[-1] - frm
            last = ratings[-1]
            if best is None or change > best["change"]:
                sorts = [rows[i]["sort"] for i in group]
                wins = sum(1 for i in here if rows[i]["win"])
                best = {"playlist_id": id,
                        "start": stamp(None if None in sorts else min(sorts)),
                        "wins": wins, "losses": len(here) - wins,
                        "change": change}
        best_sessions.append(best)
    return peaks, best_sessions

def bins(rows, key):
    width = 100 if key == "score" else 1
    cells = {}
    for row in rows:
        start = row[key] // width * width
        count = cells.setdefault(start, [0, 0])
        count[0] += 1
        count[1] += row["win"]
    total = len(rows)
    # The smallest start with under 1% of the matches above it.
    last = min(s for s in cells
               if sum(c[0] for t, c in cells.items() if t > s) < 0.01 * total)
    first = min(min(cells), 0) if width == 1 else min(cells)
    out = []
    for start in range(first, last + width, width):
        inside = [c for t, c in cells.items()
                  if (t >= last if start == last else t == start)]
        n, w = sum(c[0] for c in inside), sum(c[1] for c in inside)
        low, high = wilson(w, n)
        out.append({"from": start,
                    "to": None if start == last else start + width - 1,
                    "matches": n, "wins": w,
                    "win_rate": w / n if n else None,
                    "low": low, "high": high})
    return out

def answer(path, gap, only):
    rows = read(path, only)
    groups = sessions(rows, gap)
    latest = groups[-1][0]
    peaks, best_sessions = rating_records(rows, groups)
    return {"records": {
                "stats": [stat_records(rows, key, latest) for key, _ in STATS],
                "longest_wins": longest(rows, True),
                "longest_losses": longest(rows, False),
                "peaks": peaks, "best_sessions": best_sessions},
            "distributions": [{"stat": key, "bins": bins(rows, key)}
                              for key, _ in STATS]}

json.dump(answer(sys.argv[1], int(sys.argv[2]), sys.argv[3]), sys.stdout)
)";

// Passes the script its three arguments in one string, separated by spaces: the log's path, the
// session gap in minutes, and a playlist id or "all". What the script prints is parsed into the
// same JSON type as the report's output, so the two can be compared directly.
json pythonAnswer(const std::string& arguments) {
  return reporttest::pythonAnswer<json>("records", kPythonScript, arguments);
}

// One playlist's share of the log. The id appears again inside columns: the field here picks the
// playlist's running rating, while the text is what lands in each row.
struct Playlist {
  std::int32_t id;
  const char* columns;  // ,"Title",Id,Ranked,
  std::size_t matches;
};

// Four playlists in turn over evenings of 5 to 10 matches, one row in 19
// without a time and one in 29 without a rating; small counts, so records
// tie and bars are shared, and never a demo; a casual playlist rated
// though unranked, and titles with commas and quotes.
std::string plantedLog() {
  // The counts add up to 542 rows and all differ, so ordering playlists by matches played gives
  // 13, 11, 6, 28 without a tie. Only the first two are ranked; the script gives the others
  // neither a peak nor a best session, though their rows carry ratings.
  const std::vector<Playlist> playlists = {
      {13, ",\"Ranked Standard, 3v3\",13,1,", 260},
      {11, ",\"Ranked \"\"Doubles\"\"\",11,1,", 180},
      {6, ",Casual,6,0,", 90},
      {28, ",Rumble,28,0,", 12}};
  // The fixed seed repeats the log from run to run. Another standard library may shuffle and draw
  // differently; the comparison still holds, since both sides read the same file, but the counts
  // checked at the end of the test depend on the draws.
  std::mt19937 gen(3607);
  std::vector<std::size_t> order;
  for (std::size_t p = 0; p < playlists.size(); ++p) {
    // Each playlist's index goes in once per match, so the shuffle mixes the order while the
    // counts stay exact.
    order.insert(order.end(), playlists[p].matches, p);
  }
  std::shuffle(order.begin(), order.end(), gen);
  const auto draw = [&](double mean) {
    return std::poisson_distribution<int>(mean)(gen);
  };
  std::map<std::int32_t, int> rating;
  LocalTime time{std::chrono::local_days{std::chrono::year{2026} / 2 / 1}};
  // Matches still to come in the current evening; 0 makes the first row open one.
  std::size_t left = 0;
  std::string log =
      "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,"
      "Shots,Timestamp,Win\r\n";
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (left == 0) {
      // An evening gets 5 to 10 matches and starts 1200 to 2999 minutes after the match before it,
      // far beyond the 60-minute session gap. Inside it matches are 7 to 10 minutes apart, so it
      // can last 90 minutes, and in a single playlist's view two neighbours may be an hour apart
      // and fall into separate sessions.
      left = 5 + gen() % 6;
      time += std::chrono::minutes{60 * 20 + gen() % 1800};
    } else {
      time += std::chrono::minutes{7 + gen() % 4};
    }
    --left;
    const Playlist& playlist = playlists[order[i]];
    // Drawn ahead of the row because three columns use it: the goals, 100 points for each in the
    // score, and the least number of shots, so shots are never below goals.
    const int goals = draw(0.9);
    const int win = static_cast<int>(gen() % 2);
    // A playlist's first match starts from 900 + 10 * id, which is 1010 for id 11; later
    // try_emplace calls leave the stored rating alone. The reference lets the next statement move
    // it in place by 5 to 12, up for a win and down for a loss.
    int& mmr =
        rating.try_emplace(playlist.id, 900 + 10 * playlist.id).first->second;
    mmr += (win != 0 ? 1 : -1) * static_cast<int>(5 + gen() % 8);
    // The values must follow the header's order. Counting from 0, rows 7, 26 and 45 are among
    // those without a time, rows 5, 34 and 63 among those without a rating, and row 121 lacks
    // both. The clock and the rating move on even where the cell is empty. An untimed row that
    // opens an evening sorts with the evening before it.
    log += std::to_string(draw(0.6)) + ",0," + std::to_string(goals) + "," +
           (i % 29 == 5 ? "" : std::to_string(mmr)) + ",0" + playlist.columns +
           std::to_string(draw(1.6)) + "," +
           std::to_string(100 * goals + draw(150)) + "," +
           std::to_string(goals + draw(3.0)) + "," +
           (i % 19 == 7 ? "" : formatDateTime(time)) + "," +
           std::to_string(win) + "\r\n";
  }
  return log;
}

// The report's JSON for the log, `extra` options before it.
json reportJson(const std::string& file, std::vector<std::string> extra) {
  // These are bare pointers into extra and file, which both outlive the call to runReport.
  std::vector<const char*> argv = {"vantrelo-report", "--json"};
  for (const std::string& option : extra) argv.push_back(option.c_str());
  argv.push_back(file.c_str());
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(runReport(static_cast<int>(argv.size()), argv.data(), out, err), 0)
      << err.str();
  // The first player is copied out before the parsed document is destroyed. Output that is not
  // JSON makes parse throw, which GoogleTest reports as a failure.
  return json::parse(out.str())["players"][0];
}

// The bins' rates and ranges are compared within rounding, the rest
// exactly.
void expectBins(const json& ours, const json& theirs, const std::string& what) {
  // ASSERT leaves only this function, so the test goes on to the next stat. It also keeps the loop
  // from indexing past the end of a shorter list.
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  for (std::size_t b = 0; b < ours.size(); ++b) {
    for (const char* key : {"from", "to", "matches", "wins"}) {
      EXPECT_EQ(ours[b][key], theirs[b][key]) << what << " bin " << b << key;
    }
    // Both sides must agree on a null rate, so the skip below, which looks only at ours, cannot
    // pass over a rate that Python did compute. An empty bar has no rate but still has a range, 0
    // to 1.
    ASSERT_EQ(ours[b]["win_rate"].is_null(), theirs[b]["win_rate"].is_null());
    for (const char* key : {"win_rate", "low", "high"}) {
      if (ours[b][key].is_null()) continue;
      EXPECT_NEAR(ours[b][key].get<double>(), theirs[b][key].get<double>(),
                  1e-12)
          << what << " bin " << b << " " << key;
    }
  }
}

TEST(RecordsAgainstPython, EveryRecordAndBarOfEachView) {
#ifndef PYTHON3_PATH
  // GTEST_SKIP returns from the test here, while the code after it still has to compile.
  GTEST_SKIP() << "no python3 was found when the build was configured";
#endif
  testsupport::TempWorkdir dir;
  const std::string file = "Vantrelo-Matches-76561198000000001.csv";
  testsupport::writeFileBytes(file, plantedLog());
  int ties = 0;
  int untimed = 0;
  int fresh = 0;
  for (const std::string view : {"all", "13", "11", "6", "28"}) {
    const json ours = reportJson(
        file, view == "all" ? std::vector<std::string>{}
                            : std::vector<std::string>{"--playlist", view});
    // The report is given no gap option, so the 60 here has to equal its default. Otherwise the
    // sessions would differ, and with them the "new" marks and best sessions.
    const json theirs = pythonAnswer(file + " 60 " + view);
    EXPECT_EQ(ours["records"], theirs["records"]) << view;
    // Index 4 is demos. The literal empty list pins the result itself, beyond the two sides
    // agreeing.
    EXPECT_EQ(ours["records"]["stats"][4]["best"], json::array()) << view;
    ASSERT_EQ(ours["distributions"].size(), 6u) << view;
    for (std::size_t s = 0; s < 6; ++s) {
      EXPECT_EQ(ours["distributions"][s]["stat"],
                theirs["distributions"][s]["stat"]);
      // The script's last bar is the first with under 1% of the matches above it: at most 5 of the
      // whole log's 542, and none of the 12 with id 28, where the last bar therefore starts at the
      // highest one in use.
      expectBins(ours["distributions"][s]["bins"],
                 theirs["distributions"][s]["bins"],
                 view + " " + ours["distributions"][s]["stat"].dump());
    }
    for (const json& stat : ours["records"]["stats"]) {
      // The three tallies run over all five views, so one instance in one view is enough for the
      // checks at the end. A stat counts as tied when more than one match reached its top value.
      ties += stat["reached"].get<int>() > 1 ? 1 : 0;
      for (const json& best : stat["best"]) {
        untimed += best["time"].is_null() ? 1 : 0;
        fresh += best["new"].get<bool>() ? 1 : 0;
      }
    }
  }
  // The log still holds what it was made to: records shared by several
  // matches, an untimed match among the best, some set in the latest
  // session; and demos, never one, with no record in any view.
  EXPECT_GT(ties, 0);
  EXPECT_GT(untimed, 0);
  EXPECT_GT(fresh, 0);
}

}  // namespace
