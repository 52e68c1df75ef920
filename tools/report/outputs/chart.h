// The rating chart: an SVG image, one line per ranked playlist through the
// rating after each match, in the order played, sessions marked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "figures/collect.h"
#include "figures/summary.h"

namespace vantrelo::report {

// A line of the rating chart: a ranked playlist with a rating, in the
// summary's order, with its colour; past the last colour, dashed.
struct ChartLine {
  const PlaylistSummary* playlist;
  std::string_view colour;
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
