// A win-rate table as a small SVG bar chart for the page: a bar per group
// with its 95% range, against the player's overall win rate.
#pragma once

#include <string>

#include "figures/insights.h"

namespace vantrelo::report {

// Horizontal bars, so labels stay readable at a phone's width; groups too
// small to weigh are grey. `overallRate` is between 0 and 1.
std::string insightChartSvg(const InsightTable& table, double overallRate);

}  // namespace vantrelo::report
