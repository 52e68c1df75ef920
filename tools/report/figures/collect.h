// From a player's logs to the figures: the logs read as one stream of
// matches, filtered, and summed up.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "figures/summary.h"
#include "read/filter.h"
#include "read/find_logs.h"
#include "read/read_log.h"

namespace vantrelo::report {

struct PlayerReport {
  std::optional<std::uint64_t> steamId;
  std::vector<std::string> files;  // the logs' names
  Summary summary;
  std::vector<std::string> unmatched;  // --playlist values with no match
};

// Opens every log of the player first, then reads them. `keepRatings` keeps
// each rating read, for the chart. Throws LogError.
PlayerReport collect(const Player& player, const Filter& filter,
                     std::chrono::minutes gap, bool keepRatings,
                     const ProblemSink& problems);

// The --playlist values that matched nothing in any player's logs.
std::vector<std::string> unmatchedByAll(
    const std::vector<PlayerReport>& reports, const Filter& filter);

}  // namespace vantrelo::report
