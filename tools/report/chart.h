// The rating chart: an SVG image, one line per ranked playlist through the
// rating after each match, in the order played, sessions marked.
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

inline constexpr int kChartWidth = 960;
inline constexpr int kChartHeight = 480;

// A rating read after a ranked match: what the chart draws.
struct ChartPoint {
  std::uint32_t number;  // matches before it in the summary
  std::int32_t rating;
  std::int32_t playlistId;
};

// Keeps the match's point if it has one: ranked, with a rating.
void addChartPoint(std::vector<ChartPoint>& points, std::uint32_t number,
                   const Match& match, const Playlists& playlists);

// One chart as an <svg> element, `y` pixels down in the document it is put
// in; each ranked playlist of the summary with points gets a line.
std::string ratingChartSvg(const std::vector<ChartPoint>& points,
                           const Summary& summary, const std::string& heading,
                           int y = 0);

}  // namespace vantrelo::report
