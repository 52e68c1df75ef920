// The page's Trends sections: a playlist's verdict with a chart per stat,
// and the all-playlists view's list of every playlist's changes.
#pragma once

#include <string>
#include <string_view>

#include "figures/summary.h"

namespace vantrelo::report {

// A playlist's sentences and what they mean, then a chart per stat, the
// changed ones first.
std::string trendsSection(const PlaylistTrends& trends);

// The section of a page of one playlist with too few matches for trends:
// the line that names it, as the text has it. Empty when none is too few.
std::string tooFewTrendsSection(const Summary& summary);

// Every playlist's changed stats, each naming its playlist with a link to
// its view ("#<player's key>/<playlist id>", as the views' switch keeps it
// in the address), and the playlists with too few matches to tell. Empty
// when no playlist has a kept match.
std::string allTrendsSection(const Summary& summary, std::string_view key);

}  // namespace vantrelo::report
