// The figures a report shows, summed in one pass over the kept matches: per
// playlist and overall, the current streak, the sessions the matches fall
// into, the ratings read along the way, and the win-rate tables.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figures/insights.h"
#include "figures/recent.h"
#include "figures/records.h"
#include "figures/spread.h"
#include "figures/streak.h"
#include "figures/trends.h"
#include "read/log_time.h"
#include "read/match.h"

namespace vantrelo::report {

struct RatingRange {
  std::int32_t first;
  std::int32_t last;
  std::int32_t peak;
  std::int64_t change() const {
    return static_cast<std::int64_t>(last) - first;
  }
};

// What is counted per playlist: matches, wins and each statistic summed.
struct Counts {
  std::uint64_t matches = 0;
  std::uint64_t wins = 0;
  std::uint64_t mvps = 0;
  StatValues stats;  // each of kStats summed

  void addCounts(const Counts& other) {
    matches += other.matches;
    wins += other.wins;
    mvps += other.mvps;
    for (const Stat& stat : kStats) {
      stats.*stat.value += other.stats.*stat.value;
    }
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
               .stats = match.stats});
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
  std::int32_t playlistId;
  std::int32_t from;
  std::int32_t to;
  // Its one rating in the session is the playlist's first: a change of
  // nothing, which the card says as the chart does.
  bool firstAlone = false;
  std::int64_t change() const { return static_cast<std::int64_t>(to) - from; }
};

struct Session {
  std::uint64_t firstMatch = 0;  // the number of matches before it
  // The earliest and latest time its matches sort by; none when no match
  // of it has one.
  std::optional<LocalTime> start;
  std::optional<LocalTime> end;
  std::uint64_t matches = 0;
  std::uint64_t wins = 0;
  std::int32_t lastPlaylist = 0;      // its latest match's
  std::vector<RatingChange> ratings;  // in order of first rating
  // For the stream overlay: the run the session's latest match ends, and
  // its latest results (min(matches, kRecent) of them), the latest in bit 0.
  Streak streak;
  static constexpr unsigned kRecent = 10;
  std::uint16_t recentWins = 0;
  std::uint64_t losses() const { return matches - wins; }
};

// A rating read after a match, with the number of matches before it, and
// what a reader of the chart asks about that match. It names no playlist
// (its playlist's points are kept together) and its time comes with a flag
// rather than as an optional: 24 bytes, and a long career has a million.
struct RatingPoint {
  LocalTime time{};  // its row's time, when `timed`
  std::uint32_t number = 0;
  // The number of matches before it in its own playlist: where a view of
  // that playlist alone draws it.
  std::uint32_t ownNumber = 0;
  std::int32_t rating = 0;
  bool timed = false;
  bool win = false;
};

// A playlist's trends: its view's stats over its matches, the stats in
// kTrendStats' order.
struct PlaylistTrends {
  std::int32_t playlistId;
  std::string name;
  std::uint64_t matches;
  std::vector<StatTrend> stats;
};

// A playlist's recent form: each period of kRecentPeriods, in that order.
struct PlaylistRecent {
  std::int32_t playlistId;
  std::string name;
  std::vector<RecentPeriod> periods;
};

struct Summary {
  // Of the matches with a time of their own.
  std::optional<LocalTime> firstTime;
  std::optional<LocalTime> lastTime;
  std::uint64_t skippedRows = 0;
  std::vector<PlaylistSummary> playlists;  // most played first, then by id
  Figures overall;                         // without a rating
  // Oldest first: every session, or the latest kLatestSessions when only
  // those were asked for. A deque, as a long log has many and each is added
  // once.
  std::deque<Session> sessions;
  // Every session's first match (Session::firstMatch), oldest first, however
  // many sessions are kept: their count, and where a chart marks them. A
  // deque of 32-bit numbers, as each view of a long history has a hundred
  // thousand.
  std::deque<std::uint32_t> sessionStarts;
  // When asked for: each playlist's points in the order counted, by
  // playlist id; deques, as a long career's points would otherwise be copied
  // each time they outgrow their place.
  std::map<std::int32_t, std::deque<RatingPoint>> ratings;
  Insights insights;
  // Each playlist with kTrendMinMatches kept matches or more, in the
  // playlists' order.
  std::vector<PlaylistTrends> trends;
  // Every playlist's recent form, from the same matches and sessions as its
  // trends, in the playlists' order.
  std::vector<PlaylistRecent> recent;
  Records records;
  // Each stat's spread, in kStats' order; none without matches.
  std::vector<StatSpread> distributions;

  // The playlist of that id; every id a session or point names is here.
  const PlaylistSummary& playlist(std::int32_t id) const;
};

// What a page shows of a long history's sessions: the latest few, the rest
// counted.
inline constexpr std::size_t kLatestSessions = 10;

// Whether a builder keeps every session (a list of them all, a chart dated
// by them) or only the latest kLatestSessions: a long history has a hundred
// thousand and more, which a view of it need not hold.
enum class Sessions { kAll, kLatest };

// Each playlist's trends and recent form, and the sessions a change is
// weighed against (a session's matches move together): those of the
// playlist's own matches.
enum class Trends {
  // Sessions formed for each playlist's trends alone: the whole history's,
  // when no view of each playlist is built beside it.
  kEachPlaylist,
  // The very sessions the builder forms: a view of one playlist, whose
  // sessions and trends are then formed once, from the same matches.
  kOverItsSessions,
  // None: the whole history's, when each playlist's view has its own.
  kLeftOut,
};

// What a builder keeps beyond the figures every view has.
struct SummaryOptions {
  // Each rating read, as a point of the rating chart.
  bool keepRatings = false;
  Sessions sessions = Sessions::kAll;
  Trends trends = Trends::kEachPlaylist;
};

// Where sessions break, for whoever forms them: matches that sort less than
// `gap` apart share one; a clock set back is a gap too, and so is a match
// with a time after one without, or the other way round.
class SessionCut {
 public:
  // Whether a match sorting at `time` starts a session; the first does.
  bool starts(const std::optional<LocalTime>& time, std::chrono::minutes gap);

 private:
  bool first_ = true;
  std::optional<LocalTime> previous_;
};

// Builds a Summary from matches given in the order of the times they sort
// by. Matches less than `gap` apart share a session.
class SummaryBuilder {
 public:
  explicit SummaryBuilder(std::chrono::minutes gap, SummaryOptions options = {})
      : gap_(gap), options_(options) {}
  void add(const Match& match);
  // A match from before the period summarised (--since): not counted, but
  // its rating is where the first session's change in its playlist starts.
  void addEarlier(const Match& match);
  Summary finish(std::uint64_t skippedRows);

 private:
  struct Playlist {
    PlaylistSummary summary;
    std::int32_t lastRating = kNoRating;
    std::optional<std::size_t> inSession;  // its change in the session
    // Its matches' stats, and with Trends::kEachPlaylist the sessions of
    // its matches alone; the ratings read along them, for recent form.
    TrendInput trend;
    RatingTrail ratings;
    SessionCut ownSessions;
  };
  Playlist& playlistOf(std::int32_t id);
  // Whether the match starts a session.
  bool addToSession(const Match& match, Playlist& playlist);
  void closeSession();
  void addToTrend(const Match& match, Playlist& playlist,
                  bool startsSession) const;
  std::vector<PlaylistTrends> trendsOf(
      const std::vector<PlaylistSummary>& playlists) const;
  std::vector<PlaylistRecent> recentOf(
      const std::vector<PlaylistSummary>& playlists) const;
  Records recordsOf(const Summary& summary);

  std::chrono::minutes gap_;
  SummaryOptions options_;
  Summary summary_;
  std::map<std::int32_t, Playlist> playlists_;
  std::map<std::int32_t, std::int32_t> earlierRating_;
  Session session_;
  SessionCut sessionCut_;
  InsightsBuilder insights_;
  RecordsBuilder records_;
  SpreadBuilder spread_;
  std::uint64_t added_ = 0;
};

}  // namespace vantrelo::report
