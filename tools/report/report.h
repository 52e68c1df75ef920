// From a player's logs to the figures: the logs read as one stream of
// matches, filtered, summed up, and the chart's points kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chart.h"
#include "discovery.h"
#include "match_log.h"
#include "summary.h"

namespace vantrelo::report {

struct PlayerReport {
  std::optional<std::uint64_t> steamId;
  std::vector<std::string> files;  // the logs' names
  Summary summary;
  std::vector<ChartPoint> points;      // when asked for
  std::vector<std::string> unmatched;  // --playlist values with no match
};

// Opens every log of the player first, then reads them. Throws LogError.
PlayerReport collect(const Player& player, const Filter& filter,
                     std::int64_t gapSeconds, bool wantPoints,
                     const ProblemSink& problems);

}  // namespace vantrelo::report
