// The rating chart's points for the page's script, in column form: per
// ranked playlist an array per field rather than an object per match, with
// match numbers and times as steps from the one before, so a long career
// stays small enough for the page and for the served page's /chart.json.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "figures/collect.h"
#include "figures/summary.h"

namespace vantrelo::report {

// One player's chart:
//   {"matches": <matches counted>,
//    "sessions": [<first match of each session, as steps>],
//    "playlists": [{"id", "title", "colour", "dashed",
//                   "match": [<match number, as steps>],
//                   "rating": [<rating after it>],
//                   "time": [<seconds of the local clock, as steps from the
//                             last known one; null: no time>],
//                   "won": "WLW…"}]}
// A playlist is there when it is ranked and has a rating, as in the SVG
// chart, in the summary's order and colours. Empty without summary.ratings.
nlohmann::json chartColumns(const Summary& summary);

// A player's chart: chartColumns of their summary and, when they have a view
// per playlist, each playlist's own match numbers and session starts as its
// view counts them ("own" and "ownSessions", as steps), so the page draws a
// view's chart from these points rather than carrying them twice.
nlohmann::json chartColumns(const PlayerReport& player);

// Whose chart it is, the same from read to read however the players are
// ordered: the player's Steam ID, or the name of their one log when its
// name holds none (the key --serve keeps a player's figures under).
std::string chartKey(const PlayerReport& player);

// Every player's chart, in the page's order, under the key the page's
// figure has as data-chart: {"players": [{"key": ..., "chart": {...}}]};
// what the served page reads to extend its charts.
std::string chartsJson(const std::vector<PlayerReport>& players);

// JSON text that can sit inside a <script> element: every '<' escaped, so
// no title can end the element or open a comment in it.
std::string jsonInScript(const nlohmann::json& value);

}  // namespace vantrelo::report
