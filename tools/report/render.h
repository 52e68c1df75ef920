// A summary as the text a player reads and as JSON for scripts.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report.h"
#include "summary.h"

namespace vantrelo::report {

// Pieces of text the terminal report and the page share.
std::string fixed(double value, int decimals);
std::string perMatch(std::int64_t total, std::uint64_t matches);
std::string signedChange(std::int64_t change);  // "+5", "0", "-3"
std::string plural(std::uint64_t count, const char* one, const char* many);
std::string streakText(const Streak& streak);  // "W3", "L1", "-"
// "20:10–21:05", or "20:10" when it all ended within one minute.
std::string clockSpan(const Session& session);
// "2024-03-02 20:10–21:05", or with both dates when it crosses midnight.
std::string sessionSpan(const Session& session);
std::string winLoss(std::uint64_t wins, std::uint64_t losses);  // "3–1"
// "7 matches from … to …", and the rows skipped.
std::string overview(const Summary& summary);
// "No matches.", and the rows skipped, as a line.
std::string noMatches(const Summary& summary);

// The latest session, then a table of the playlists and all of them.
std::string summaryText(const Summary& summary);

// Every session, oldest first.
std::string sessionsText(const Summary& summary, std::int64_t gapMinutes);

// The same figures; "sessions" only when `withSessions`, "gap_minutes"
// only when above 0.
nlohmann::ordered_json summaryJson(const Summary& summary,
                                   std::int64_t gapMinutes, bool withSessions);

// "Steam ID <id>", or for a log whose name holds none, its name.
std::string playerName(const PlayerReport& player);

// {"gap_minutes", "players": [each player's steam_id, files and figures]}.
nlohmann::ordered_json playersJson(const std::vector<PlayerReport>& players,
                                   std::int64_t gapMinutes, bool withSessions);

}  // namespace vantrelo::report
