// A summary as the text a player reads and as JSON for scripts.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "summary.h"

namespace vantrelo::report {

// The latest session, then a table of the playlists and all of them.
std::string summaryText(const Summary& summary);

// Every session, oldest first.
std::string sessionsText(const Summary& summary, std::int64_t gapMinutes);

// The same figures; "sessions" only when `withSessions`.
nlohmann::ordered_json summaryJson(const Summary& summary,
                                   std::int64_t gapMinutes, bool withSessions);

}  // namespace vantrelo::report
