// The rating chart: an SVG document, one line per ranked playlist over time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "match_log.h"
#include "summary.h"

namespace vantrelo::report {

// The colours of the lines, in the order the playlists are drawn (the
// summary's order); they repeat, dashed, past the last.
inline constexpr const char* kSeriesColours[] = {
    "#0072b2", "#d55e00", "#009e73", "#cc79a7", "#e69f00", "#56b4e9"};

// A rating read after a ranked match: what the chart draws.
struct ChartPoint {
  std::int64_t time;
  std::int32_t rating;
  std::int32_t playlistId;
};

// Keeps the match's point if it has one: ranked, with a rating and a time.
void addChartPoint(std::vector<ChartPoint>& points, const Match& match,
                   const Playlists& playlists);

// Each ranked playlist of the summary with points gets a line through them.
std::string ratingChartSvg(const std::vector<ChartPoint>& points,
                           const Summary& summary);
std::string ratingChartSvg(const MatchLog& log, const Summary& summary);

}  // namespace vantrelo::report
