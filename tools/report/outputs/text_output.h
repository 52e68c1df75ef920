// A player's figures as the text a player reads in a terminal.
#pragma once

#include <chrono>
#include <string>

#include "figures/summary.h"

namespace vantrelo::report {

// The latest session, then a table of the playlists and all of them.
std::string summaryText(const Summary& summary);

// Every session, oldest first.
std::string sessionsText(const Summary& summary, std::chrono::minutes gap);

}  // namespace vantrelo::report
