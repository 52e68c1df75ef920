// Recent form: a playlist's latest matches (its last 7 days, its last 30
// days, its last 100 matches) each against every earlier match of it, stat
// by stat, with a verdict that says up, down or that chance cannot be told
// apart: what "how have I been playing lately?" asks of a long history.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "figures/statistics.h"
#include "figures/trends.h"
#include "read/log_time.h"

namespace vantrelo::report {

// A period of recent form: its JSON key and how far back it reaches, in
// whole days back from the playlist's latest timed match or in matches.
struct RecentPeriodRule {
  std::string_view key;
  int days = 0;  // 0: counted in matches
  std::size_t matches = 0;
};

// The periods in the order every output shows them.
inline constexpr std::array<RecentPeriodRule, 3> kRecentPeriods = {{
    {.key = "7d", .days = 7},
    {.key = "30d", .days = 30},
    {.key = "100m", .matches = 100},
}};

// A period is weighed with at least this many matches in it and this many
// before it: fewer give ranges too wide to say anything.
inline constexpr std::size_t kRecentMinMatches = 10;
inline constexpr std::size_t kRecentMinBefore = 30;

// Never "no change": a range that holds 0 cannot tell.
enum class RecentVerdict { kUp, kDown, kCantTell };

// Up only when the whole range lies above 0, down when below; a range that
// reaches 0 cannot tell.
RecentVerdict verdictOf(const Interval& range);

struct RecentStat {
  std::string_view key;  // of the trends' stat list
  TrendLevel period;
  TrendLevel before;
  double difference = 0;  // the period's mean less the one before
  // The difference's range at the period's family level; none for a stat
  // with no spread on either side, which is not tested.
  std::optional<Interval> range;
  RecentVerdict verdict = RecentVerdict::kCantTell;
};

struct RecentPeriod {
  RecentPeriodRule rule;
  std::size_t matches = 0;
  std::size_t beforeMatches = 0;
  // The times of its first and last match that has one.
  std::optional<LocalTime> first;
  std::optional<LocalTime> last;
  // In the stat list's order; none when too few to weigh.
  std::optional<std::vector<RecentStat>> stats;
  // The latest rating read by its last match less the latest read before
  // its first; none unranked, or with no rating read before it.
  std::optional<std::int64_t> ratingChange;
};

// Each match's latest rating read so far in a playlist, in its order: two
// bytes a match while ratings fit 16 bits, nothing before the first one.
class RatingTrail {
 public:
  // A match, with the rating read after it or kNoRating.
  void add(std::int32_t rating);
  // The latest rating read by that match (counted from 0), if any.
  std::optional<std::int32_t> latestBy(std::size_t match) const;

 private:
  std::size_t matches_ = 0;
  std::optional<std::size_t> firstRated_;
  std::int32_t latest_ = 0;
  TrendColumn latestBy_;  // a value per match from firstRated_ on
};

// Each period of kRecentPeriods over the input's matches, the stats as
// `stats` lists them (the input holds a column per stat, as the trends'
// does); the rating change from `ratings`, none for an unranked playlist.
std::vector<RecentPeriod> computeRecent(const TrendInput& input,
                                        std::span<const TrendStat> stats,
                                        const RatingTrail* ratings);

}  // namespace vantrelo::report
