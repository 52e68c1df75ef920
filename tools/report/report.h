// From log files to the figures: the logs read as one stream of matches,
// filtered, summed up, and the chart's points kept; one large log is read
// on two threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "chart.h"
#include "match_log.h"
#include "summary.h"

namespace vantrelo::report {

struct Collected {
  Summary summary;
  std::vector<ChartPoint> points;      // when asked for
  std::vector<std::string> unmatched;  // --playlist values with no match
  bool inHalves = false;               // read in two halves at once
};

// A log at least this large, alone and unfiltered, is read in two halves at
// once.
inline constexpr std::uint64_t kParallelFrom = std::uint64_t{16} << 20;

// Throws LogError. Problems are reported in file and line order whichever
// way the logs are read.
Collected collect(const std::vector<std::filesystem::path>& paths,
                  const Filter& filter, std::int64_t gapSeconds,
                  bool wantPoints, const ProblemSink& problems,
                  std::uint64_t parallelFrom = kParallelFrom);

}  // namespace vantrelo::report
