// The rating chart's points for the page's script, in column form: per
// ranked playlist an array per field rather than an object per match, with
// match numbers and times as steps from the one before, so a long career
// stays small enough for the page and for the served page's /chart.json.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "figures/collect.h"
#include "figures/summary.h"

namespace vantrelo::report {

// One player's chart:
//   {"latest": <seconds of the latest match with a time; null: none>,
//    "matches": <matches counted>,
//    "playlists": [{"colour", "dashed", "id",
//                   "match": [<match number, as steps>],
//                   "own": [<its own match number, as steps>],
//                   "ownLatest": <its view's "latest">,
//                   "ownMatches": <its view's matches counted>,
//                   "ownSessions": [<its own sessions' first match, as steps>],
//                   "rating": [<rating after it>],
//                   "time": [<seconds of the local clock, as steps from the
//                             last known one; null: no time>],
//                   "title",
//                   "view": <the name of its playlist's view>,
//                   "won": "WLW…"}],
//    "sessions": [<first match of each session, as steps>]}
// A playlist is there when it is ranked and has a rating, as in the SVG
// chart, in the summary's order and colours; none without summary.ratings.
// "own", "ownLatest", "ownMatches", "ownSessions" and "view" are there when the
// player has a view per playlist (`views`): so the page draws a view's chart
// from these points rather than carrying them twice.
//
// Appended to `out` as JSON text, for a file (or a response) or to sit
// inside a <script> element, where every '<' is escaped so that no title can
// end the element or open a comment in it.
//
// `spill`, when given, is handed `out` whenever a column has made it long,
// and leaves it empty: a page written to a file need not be held whole.
enum class JsonText { kFile, kInScript };
using TextSpill = std::function<void(std::string&)>;
void appendChart(std::string& out, const Summary& summary,
                 const std::vector<View>& views, JsonText text,
                 const TextSpill& spill = {});
void appendChart(std::string& out, const PlayerReport& player, JsonText text,
                 const TextSpill& spill = {});

// Whose chart it is, the same from read to read however the players are
// ordered: the player's Steam ID, or the name of their one log when its
// name holds none (the key --serve keeps a player's figures under).
std::string chartKey(const PlayerReport& player);

// Every player's chart, in the page's order, under the key the page's
// figure has as data-chart: {"players": [{"chart": {...}, "key": ...}]};
// what the served page reads to draw and extend its charts.
std::string chartsJson(const std::vector<PlayerReport>& players);

// One player's entry of chartsJson: {"chart": {...}, "key": ...}.
void appendChartEntry(std::string& out, const PlayerReport& player);
// chartsJson's text of `count` players, the i-th one's entry appended to it
// by `entry(i, text)`: --serve copies the entry of a player whose points it
// no longer holds from the text it served before.
using ChartEntry = std::function<void(std::size_t, std::string&)>;
std::string chartsJson(std::size_t count, const ChartEntry& entry);

}  // namespace vantrelo::report
