// The page's Recent form sections: a switch between the periods, and per
// period a playlist's sentences and table, or in the all-playlists view
// every playlist's ups and downs with a link to its view.
#pragma once

#include <string>
#include <string_view>

#include "figures/summary.h"

namespace vantrelo::report {

// The period shown before a player picks one, in the page's markup and so
// for its script: the one whose figures need no time in the log.
inline constexpr std::string_view kShownRecentPeriod = "100m";

// A playlist's section: the period switch (its tabs' ids from `id`, unique
// on the page), then per period its sentences, its rating change and its
// table of each stat before and in it, and what a verdict means.
std::string recentSection(const PlaylistRecent& recent, std::string_view id);

// The all-playlists view's section: per period, each playlist's stats that
// went up or down, naming the playlist with a link to its view of the player
// `key`; empty when no playlist has a kept match.
std::string allRecentSection(const Summary& summary, std::string_view key,
                             std::string_view id);

}  // namespace vantrelo::report
