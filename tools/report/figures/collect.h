// From a player's logs to the figures: the logs read as one stream of
// matches, filtered, and summed up.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <stop_token>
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

// Thrown by collect once `stop` is asked for: a rebuild nobody will serve
// (the server is stopping) ends within a moment, not after a million rows.
class ReadStopped : public std::runtime_error {
 public:
  ReadStopped() : std::runtime_error("reading stopped") {}
};

// Opens every log of the player first, then reads them. `keepRatings` keeps
// each rating read, for the chart. Throws LogError, and ReadStopped.
PlayerReport collect(const Player& player, const Filter& filter,
                     std::chrono::minutes gap, bool keepRatings,
                     const ProblemSink& problems, std::stop_token stop = {});

// The --playlist values that matched nothing in any player's logs.
std::vector<std::string> unmatchedByAll(
    const std::vector<PlayerReport>& reports, const Filter& filter);

}  // namespace vantrelo::report
