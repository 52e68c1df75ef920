// The figures as JSON for scripts: every player, their files and figures.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "figures/collect.h"
#include "read/log_time.h"

namespace vantrelo::report {

// The figure types as the JSON shows them, for nlohmann's conversions.
void to_json(nlohmann::ordered_json& j, const RatingRange& r);
void to_json(nlohmann::ordered_json& j, const Streak& s);  // null when none
void to_json(nlohmann::ordered_json& j, const Figures& f);
void to_json(nlohmann::ordered_json& j, const PlaylistSummary& p);
void to_json(nlohmann::ordered_json& j, const InsightGroup& g);
void to_json(nlohmann::ordered_json& j, const InsightTable& t);
// {playlist_id, name, matches, stats: [{stat, blocks, test}]}.
void to_json(nlohmann::ordered_json& j, const PlaylistTrends& t);
// {playlist_id, name, periods: [{period, matches, before_matches, first,
// last, stats, rating_change}]}: stats null for a period too small to weigh.
void to_json(nlohmann::ordered_json& j, const PlaylistRecent& r);

// {"gap_minutes", "players": [each player's steam_id, files and figures]};
// each player's "sessions" only when `withSessions`, and "now" always: what
// their history says of the next match of a session current at `now`, or
// null. Each player's figures are their view `key`: a playlist's is the
// same document --json --playlist <id> gives.
nlohmann::ordered_json playersJson(const std::vector<PlayerReport>& players,
                                   std::chrono::minutes gap, bool withSessions,
                                   LocalTime now,
                                   const ViewKey& key = ViewKey::all());

// The document as text; text that is no UTF-8 cannot reach it, and would be
// replaced rather than stop the dump.
std::string jsonText(const nlohmann::ordered_json& json);

}  // namespace vantrelo::report
