// The rating chart: an SVG image, one line per ranked playlist through the
// rating after each match, in the order played, sessions marked.
#pragma once

#include <string>
#include <vector>

#include "figures/collect.h"
#include "figures/summary.h"

namespace vantrelo::report {

// The colours of the lines, in the order the playlists are drawn (the
// summary's order); they repeat, dashed, past the last.
inline constexpr const char* kSeriesColours[] = {
    "#0072b2", "#d55e00", "#009e73", "#cc79a7", "#e69f00", "#56b4e9"};

// A line of the rating chart: a ranked playlist with a rating, in the
// summary's order, with its colour; past the last colour, dashed.
struct ChartLine {
  const PlaylistSummary* playlist;
  const char* colour;
  bool dashed;
};
std::vector<ChartLine> chartLines(const Summary& summary);

// One chart as an <svg> element, `y` pixels down in the document it is put
// in. Each ranked playlist (a playlist any of whose rows was ranked) with a
// rating in summary.ratings gets a line.
std::string ratingChartSvg(const Summary& summary, const std::string& heading,
                           int y = 0);

// Each player's chart, headed with their name; several players' charts one
// above the other in one image.
std::string playersChartSvg(const std::vector<PlayerReport>& players);

}  // namespace vantrelo::report
