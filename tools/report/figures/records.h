// Records: per stat the best matches and how rare the best is, the longest
// runs of wins and of losses, each ranked playlist's peak rating and its
// best session; kept match by match in the summary's one pass, so a view's
// records are exactly those of its own matches.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "figures/streak.h"
#include "read/log_time.h"
#include "read/match.h"

namespace vantrelo::report {

// How many of the best matches each stat keeps.
inline constexpr std::size_t kRecordsKept = 5;

// A match as a record names it.
struct RecordMatch {
  std::int64_t value = 0;
  std::optional<LocalTime> time;  // its own time, none for an untimed row
  std::int32_t playlistId = 0;
  bool win = false;
  std::uint64_t number = 0;  // its place in the view's order, from 0
  bool fresh = false;        // in the view's latest session
};

// One stat's records: its best matches (highest first, ties earliest
// first; only matches above 0) and how many matches reached the best.
struct StatRecords {
  std::vector<RecordMatch> best;
  std::uint64_t reached = 0;
};

// The longest run of one result, the earliest of those as long.
struct RunRecord {
  std::uint64_t length = 0;
  std::optional<LocalTime> first;  // the times of its first and last match
  std::optional<LocalTime> last;
};

struct PeakRecord {
  std::int32_t playlistId = 0;
  std::int32_t rating = 0;
  std::optional<LocalTime> time;  // of the first match that reached it
};

// The session with the largest rating change in a playlist, the earliest
// of equal ones, with its wins and losses in that playlist.
struct SessionRecord {
  std::int32_t playlistId = 0;
  std::optional<LocalTime> start;
  std::uint64_t wins = 0;
  std::uint64_t losses = 0;
  std::int64_t change = 0;
};

struct Records {
  std::array<StatRecords, std::size(kStats)> stats;  // in kStats' order
  RunRecord longestWins;
  RunRecord longestLosses;
  std::vector<PeakRecord> peaks;            // in the given playlists' order
  std::vector<SessionRecord> bestSessions;  // likewise
};

// Takes the matches in the view's order; the summary tells it where its
// sessions end, with each playlist's rating change in the one ending.
class RecordsBuilder {
 public:
  void add(const Match& match);
  // The session formed so far ends; `changes` holds a change per playlist
  // rated in it.
  template <typename Changes>
  void closeSession(const std::optional<LocalTime>& start,
                    const Changes& changes) {
    for (const auto& change : changes) {
      weighSession(start, change.playlistId, change.change());
    }
    for (auto& [id, playlist] : playlists_) playlist.session = {};
  }
  // The records; a match numbered `latestSession` or later is in the
  // latest session. `rankedOrder`: the ranked playlists, in the order the
  // peaks and best sessions are listed.
  Records finish(std::uint64_t latestSession,
                 const std::vector<std::int32_t>& rankedOrder);

 private:
  struct Playlist {
    std::optional<PeakRecord> peak;
    std::optional<SessionRecord> best;
    struct {
      std::uint64_t matches = 0;
      std::uint64_t wins = 0;
    } session;  // its matches in the session formed so far
  };
  void addStat(StatRecords& records, const RecordMatch& match);
  void weighSession(const std::optional<LocalTime>& start,
                    std::int32_t playlistId, std::int64_t change);

  Records records_;
  Streak run_;
  std::optional<LocalTime> runFirst_;  // the time of the run's first match
  std::map<std::int32_t, Playlist> playlists_;
  std::uint64_t added_ = 0;
};

}  // namespace vantrelo::report
