// The stream overlay that --serve answers /overlay with: a compact card of
// the current session for a streaming program's browser source.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "figures/collect.h"
#include "figures/summary.h"
#include "read/log_time.h"

namespace vantrelo::report {

// What a card shows: a session's record, its rating change per ranked
// playlist, its streak and its latest results.
struct Card {
  struct Rating {
    std::string playlist;
    std::int64_t change;
    bool first = false;  // the playlist's first rating, and no change yet
  };
  std::uint64_t wins = 0;
  std::uint64_t losses = 0;
  std::vector<Rating> ratings;  // in order of first rating
  Streak streak;                // within the session
  std::vector<bool> recent;     // won or not, oldest first
  // What the player's history says of the next match, shown only when the
  // overlay is asked for it.
  std::optional<std::string> note;
  // The latest match's playlist's ups and downs of its last 30 days, shown
  // only when asked for.
  std::optional<std::string> form;
};

// The lines a streamer adds to the card: what their audience sees is theirs
// to decide. Every set is rendered in advance, each at its index.
struct CardLines {
  bool note = false;
  bool recent = false;
  static constexpr std::size_t kSets = 4;
  std::size_t index() const { return (note ? 1u : 0u) | (recent ? 2u : 0u); }
  static CardLines at(std::size_t index) {
    return {.note = (index & 1u) != 0, .recent = (index & 2u) != 0};
  }
};

// What the card needs of a player, small enough to keep between looks at
// the logs: the latest session, when it ended and when the latest match was.
struct CardSource {
  std::optional<std::uint64_t> steamId;
  std::optional<LocalTime> lastMatch;
  std::optional<LocalTime> sessionEnd;
  Card session;
};
CardSource cardSource(const PlayerReport& player);
// The same of one of the player's summaries: a playlist's view, whose
// session holds that playlist's matches alone.
CardSource cardSource(std::optional<std::uint64_t> steamId,
                      const Summary& summary);

// Whether the source's latest session is still going on at `now`: its last
// match less than `gap` before.
bool sessionCurrent(const CardSource& source, LocalTime now,
                    std::chrono::minutes gap);

// The latest session's card while it is current; after that an empty one
// (0–0) until the next match, which is what a stream that starts expects.
Card currentCard(const CardSource& source, LocalTime now,
                 std::chrono::minutes gap);

// The card as a page: transparent, large type, no Steam ID or path on it,
// with `script` (the served one keeps it current) at the end, and of its
// optional lines those `lines` asks for.
std::string overlayHtml(const Card& card, const std::string& script,
                        CardLines lines = {});

// The card for /overlay (the player whose latest match is the most recent;
// an empty card when there is none) and one per Steam ID.
struct Overlays {
  std::string latest;
  std::map<std::uint64_t, std::string> bySteamId;
};
Overlays overlays(const std::vector<CardSource>& sources, LocalTime now,
                  std::chrono::minutes gap, const std::string& script,
                  CardLines lines = {});

}  // namespace vantrelo::report
