// The figures a report shows: per playlist and overall, the current streak,
// and the sessions the matches fall into.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "match_log.h"

namespace vantrelo::report {

struct RatingRange {
  std::int32_t first;
  std::int32_t last;
  std::int32_t peak;
  std::int64_t change() const {
    return static_cast<std::int64_t>(last) - first;
  }
};

// The run of equal results that the latest match belongs to, and the
// longest runs of wins and of losses.
struct Streak {
  bool win = false;
  std::uint64_t length = 0;  // 0: no matches
  std::uint64_t longestWins = 0;
  std::uint64_t longestLosses = 0;

  void add(bool won) {
    if (length > 0 && win == won) {
      ++length;
    } else {
      win = won;
      length = 1;
    }
    std::uint64_t& longest = won ? longestWins : longestLosses;
    longest = std::max(longest, length);
  }
};

// What is counted per playlist: matches, wins and each statistic summed.
struct Counts {
  std::uint64_t matches = 0;
  std::uint64_t wins = 0;
  std::uint64_t mvps = 0;
  std::int64_t goals = 0;
  std::int64_t assists = 0;
  std::int64_t saves = 0;
  std::int64_t shots = 0;
  std::int64_t demos = 0;

  void addCounts(const Counts& other) {
    matches += other.matches;
    wins += other.wins;
    mvps += other.mvps;
    goals += other.goals;
    assists += other.assists;
    saves += other.saves;
    shots += other.shots;
    demos += other.demos;
  }
};

struct Figures : Counts {
  std::optional<RatingRange> rating;  // none: no rating read
  Streak streak;

  std::uint64_t losses() const { return matches - wins; }
  // Counts the match in, with its rating.
  void add(const Match& match) {
    addCounts({.matches = 1,
               .wins = match.win ? 1u : 0u,
               .mvps = match.mvp ? 1u : 0u,
               .goals = match.goals,
               .assists = match.assists,
               .saves = match.saves,
               .shots = match.shots,
               .demos = match.demos});
    streak.add(match.win);
    if (match.rating != kNoRating) addRating(match.rating);
  }

 private:
  void addRating(std::int32_t value);
};

struct PlaylistSummary {
  std::int32_t id;
  std::string name;  // the latest non-empty title, or "Playlist <id>"
  bool ranked;       // any of its rows was ranked
  Figures figures;
};

// A playlist's rating over one session: from the rating after the last match
// before the session (or, with none before, after the session's first match)
// to the rating after its last match in the session.
struct RatingChange {
  std::size_t playlist;  // index into Summary::playlists
  std::int32_t from;
  std::int32_t to;
  std::int64_t change() const { return static_cast<std::int64_t>(to) - from; }
};

struct Session {
  std::uint64_t firstMatch = 0;  // the number of matches before it
  std::int64_t start = kNoTime;  // earliest and latest match end in it
  std::int64_t end = kNoTime;
  std::uint64_t matches = 0;
  std::uint64_t wins = 0;
  std::vector<RatingChange> ratings;  // in order of first rating
  std::uint64_t losses() const { return matches - wins; }
};

struct Summary {
  std::int64_t firstTime = kNoTime;  // of the matches with a known time
  std::int64_t lastTime = kNoTime;
  std::uint64_t skippedRows = 0;
  std::vector<PlaylistSummary> playlists;  // most played first, then by id
  Figures overall;                         // without a rating
  // Oldest first; a deque, as a long log has many and each is added once.
  std::deque<Session> sessions;
};

// Builds a Summary from matches given in time order. Matches whose times are
// less than `gapSeconds` apart share a session.
class SummaryBuilder {
 public:
  explicit SummaryBuilder(std::int64_t gapSeconds) : gap_(gapSeconds) {}
  void add(const Match& match, const Playlists& playlists);
  // A match from before the period summarised (--since): not counted, but
  // its rating is where the first session's change in its playlist starts.
  void addEarlier(const Match& match, const Playlists& playlists);
  Summary finish(const Playlists& playlists, std::uint64_t skippedRows);

 private:
  std::size_t playlistOf(std::int32_t id);
  void closeSession();

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  static constexpr std::int32_t kFlatIds = 1024;

  std::int64_t gap_;
  Summary summary_;
  std::vector<std::size_t> flat_ = std::vector<std::size_t>(kFlatIds, kNone);
  std::unordered_map<std::int32_t, std::size_t> otherIds_;
  std::vector<std::uint32_t> titleOf_;  // latest key with a non-empty title
  std::vector<std::int32_t> lastRating_;
  std::unordered_map<std::int32_t, std::int32_t> earlierRating_;  // by id
  std::vector<std::size_t> inSession_;  // each playlist's change, or kNone
  Session session_;
  std::int64_t previousTime_ = kNoTime;
  std::uint64_t added_ = 0;
};

struct Filter {
  std::optional<std::int64_t> since;  // keep matches at or after
  // Keep matches in any of these playlists: an integer is a playlist id,
  // anything else a title, compared without regard to ASCII case.
  std::vector<std::string> playlists;
};

class MatchFilter {
 public:
  explicit MatchFilter(const Filter& filter);
  // Whether it can refuse any match at all.
  bool active() const { return since_.has_value() || !wanted_.empty(); }
  bool keep(const Match& match, const Playlists& playlists);
  // Whether a match that keep() refused is only too early: in a wanted
  // playlist, before --since.
  bool onlyEarlier(const Match& match, const Playlists& playlists);
  // The --playlist values that no kept match had.
  std::vector<std::string> unmatched() const;

 private:
  bool tooEarly(const Match& match) const;
  // Whether the match is in a wanted playlist; with `note`, it counts for
  // unmatched().
  bool wantedPlaylist(const Match& match, const Playlists& playlists,
                      bool note);

  struct Wanted {
    std::string value;
    std::optional<std::int32_t> id;
    std::vector<signed char> titles;  // per playlist key: 1, 0, -1 unknown
    bool matched = false;
  };
  std::optional<std::int64_t> since_;
  std::vector<Wanted> wanted_;
};

}  // namespace vantrelo::report
