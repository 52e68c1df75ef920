// A player's figures as the text a player reads in a terminal.
#pragma once

#include <chrono>
#include <string>

#include "figures/summary.h"

namespace vantrelo::report {

// The latest session, a table of the playlists and all of them, each
// playlist's recent form, the win-rate tables and each playlist's trends;
// `withCourse` (a report of chosen playlists) adds each recent period's
// table and each playlist's blocks as a table.
std::string summaryText(const Summary& summary, bool withCourse = false);

// Every session, oldest first.
std::string sessionsText(const Summary& summary, std::chrono::minutes gap);

}  // namespace vantrelo::report
