// From a player's logs to the figures: the logs read as one stream of
// matches, filtered, and summed up.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "figures/summary.h"
#include "figures/views.h"
#include "read/filter.h"
#include "read/find_logs.h"
#include "read/read_log.h"

namespace vantrelo::report {

// Matches this far apart or more start a new session, unless --gap says.
inline constexpr std::chrono::minutes kDefaultGap{60};

struct ReadSettings {
  Filter filter;  // --since and --playlist
  std::chrono::minutes gap = kDefaultGap;
  bool keepRatings = false;  // for the chart and the page
  bool views = false;        // each playlist's figures too, for the page
  // Every session rather than the latest few: for --sessions and the chart.
  bool allSessions = true;
};

struct PlayerReport {
  std::optional<std::uint64_t> steamId;
  std::vector<std::string> files;  // the logs' names
  Summary summary;
  // When asked for: each playlist's figures as --playlist gives them, in
  // the summary's order.
  std::vector<View> views;
  std::vector<std::string> unmatched;  // --playlist values with no match
};

// Thrown by collect once `stop` is asked for: a rebuild nobody will serve
// (the server is stopping) ends within a moment, not after a million rows.
class ReadStopped : public std::runtime_error {
 public:
  ReadStopped() : std::runtime_error("reading stopped") {}
};

// Opens every log of the player first, then reads them in one pass. Throws
// LogError, and ReadStopped.
PlayerReport collect(const Player& player, const ReadSettings& settings,
                     const ProblemSink& problems, std::stop_token stop = {});

// One of a player's views as the outputs walk them.
struct ViewOf {
  ViewKey key;
  const Summary* summary;
};
// The views a player's page shows, in the order of its switch: all
// playlists, then each playlist's, when the report read them; the one list
// the page, the chart's points and the server walk.
std::vector<ViewOf> viewsOf(const PlayerReport& report);

// A player's figures in a view: the whole history's, or their view of a
// playlist as --playlist <id> gives it, or null for a player with no kept
// match there, whose figures are then noMatchFigures'.
const Summary* viewFigures(const PlayerReport& report, const ViewKey& key);
// The figures of no match, as a playlist the player never played shows
// them: their skipped rows still counted.
Summary noMatchFigures(const PlayerReport& report, std::chrono::minutes gap);

// The --playlist values that matched nothing in any player's logs.
std::vector<std::string> unmatchedByAll(
    const std::vector<PlayerReport>& reports, const Filter& filter);

}  // namespace vantrelo::report
