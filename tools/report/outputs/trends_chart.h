// A stat's course as a small SVG chart for the page: each block's mean with
// its 95% range against the matches in order, and the stat's levels.
#pragma once

#include <cstdint>
#include <string>

#include "figures/trends.h"

namespace vantrelo::report {

// A changed stat draws its levels before and after the change as two solid
// lines meeting at the change; any other stat its mean over all `matches`,
// dashed. The scale fits the ranges drawn, so a small change shows.
std::string trendChartSvg(const StatTrend& trend, std::uint64_t matches);

}  // namespace vantrelo::report
