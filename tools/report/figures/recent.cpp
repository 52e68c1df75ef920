// Recent form's arithmetic: each period's matches and those before it, each
// side's level and spread as the trends take them, and each difference's
// range at the period's family level from the normal quantile.
#include "figures/recent.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "log_row.h"

namespace vantrelo::report {

namespace {

// The matches on one side of a period, in the playlist's order, and where
// its sessions start among them: a session cut by the period's start, or
// by an untimed match left out, keeps its part on each side together.
struct Side {
  std::vector<std::uint32_t> matches;
  std::vector<std::uint32_t> starts;
  std::optional<std::size_t> lastSession;

  void add(std::size_t match, std::size_t session) {
    if (lastSession != session) {
      starts.push_back(static_cast<std::uint32_t>(matches.size()));
      lastSession = session;
    }
    matches.push_back(static_cast<std::uint32_t>(match));
  }
};

struct Sides {
  Side period;
  Side before;
};

// Where each match falls: the day periods leave a match without a time on
// neither side, as nothing places it; the match period takes the last
// matches, timed or not.
enum class On : std::uint8_t { kNeither, kBefore, kPeriod };

std::optional<LocalTime> latestTime(const TrendInput& input) {
  std::optional<LocalTime> latest;
  for (std::size_t i = 0; i < input.matches(); ++i) {
    const std::optional<LocalTime> time = input.time(i);
    if (time && (!latest || *time > *latest)) latest = time;
  }
  return latest;
}

On placed(const TrendInput& input, const RecentPeriodRule& rule,
          const std::optional<LocalTime>& latest, std::size_t match) {
  if (rule.days == 0) {
    const std::size_t n = input.matches();
    return match + std::min(rule.matches, n) >= n ? On::kPeriod : On::kBefore;
  }
  const std::optional<LocalTime> time = input.time(match);
  if (!time) return On::kNeither;
  // Counted back from the latest match, not the clock: a report written
  // again later gives the same figures.
  return *time >= *latest - std::chrono::days{rule.days} ? On::kPeriod
                                                         : On::kBefore;
}

Sides sidesOf(const TrendInput& input, const RecentPeriodRule& rule,
              const std::optional<LocalTime>& latest) {
  Sides sides;
  const std::vector<std::uint32_t>& starts = input.sessionStarts();
  std::size_t nextStart = 0;
  std::size_t session = 0;
  for (std::size_t i = 0; i < input.matches(); ++i) {
    while (nextStart < starts.size() && starts[nextStart] <= i) {
      session = nextStart++;
    }
    switch (placed(input, rule, latest, i)) {
      case On::kPeriod:
        sides.period.add(i, session);
        break;
      case On::kBefore:
        sides.before.add(i, session);
        break;
      case On::kNeither:
        break;
    }
  }
  return sides;
}

// A side's level and the variance a difference is weighed with.
struct Weighed {
  TrendLevel level;
  double variance = 0;
};

// One side of one stat in a single pass: its sum, Σx², and over its parts
// of sessions ΣS², ΣS·n and Σn², from which both variances follow about a
// mean known only at the end (Σ(x − m)² = Σx² − m·Σx, and Σ(S − n·m)² =
// ΣS² − 2m·ΣS·n + m²·Σn²). Three periods of eight stats read a long
// history two dozen times, so each read is one pass, not five.
Weighed weigh(const std::vector<std::int32_t>& column, const Side& side,
              TrendKind kind) {
  std::int64_t sum = 0;
  double squares = 0;
  double sessionSquares = 0;
  double sessionCross = 0;
  double sessionSizes = 0;
  std::int64_t session = 0;
  double size = 0;
  const auto close = [&] {
    const auto s = static_cast<double>(session);
    sessionSquares += s * s;
    sessionCross += s * size;
    sessionSizes += size * size;
    session = 0;
    size = 0;
  };
  std::size_t nextStart = 0;
  for (std::size_t i = 0; i < side.matches.size(); ++i) {
    if (nextStart < side.starts.size() && side.starts[nextStart] == i) {
      close();
      ++nextStart;
    }
    const std::int32_t x = column[side.matches[i]];
    sum += x;
    squares += static_cast<double>(x) * x;
    session += x;
    ++size;
  }
  close();
  const auto n = static_cast<double>(side.matches.size());
  const double mean = static_cast<double>(sum) / n;
  // Rounding can leave a hair below 0 where the values never vary.
  const double deviations =
      std::max(0.0, squares - static_cast<double>(sum) * mean);
  const double sessions =
      std::max(0.0, sessionSquares - 2 * mean * sessionCross +
                        mean * mean * sessionSizes);
  return {trendLevel(side.matches.size(), sum, deviations, kind),
          std::max(deviations, sessions) / n};
}

// The stat's levels and difference; its standard error apart, as the
// family it is weighed in is known only once every stat is.
struct Compared {
  RecentStat stat;
  double standardError = 0;
};

Compared compare(const std::vector<std::int32_t>& column, const Sides& sides,
                 const TrendStat& stat) {
  const Weighed period = weigh(column, sides.period, stat.kind);
  const Weighed before = weigh(column, sides.before, stat.kind);
  Compared out;
  out.stat.key = stat.key;
  out.stat.period = period.level;
  out.stat.before = before.level;
  out.stat.difference = period.level.mean - before.level.mean;
  out.standardError =
      std::sqrt(period.variance / static_cast<double>(period.level.matches) +
                before.variance / static_cast<double>(before.level.matches));
  return out;
}

// Each tested stat's range at an equal share of the family level: a
// period's stats together claim a chance change at most that often.
std::vector<RecentStat> judged(const std::vector<Compared>& compared) {
  const auto tested = static_cast<std::size_t>(std::ranges::count_if(
      compared, [](const Compared& c) { return c.standardError > 0; }));
  const double share = familyShare(kFamilyLevel, tested);
  std::vector<RecentStat> stats;
  for (const Compared& each : compared) {
    RecentStat stat = each.stat;
    if (each.standardError > 0) {
      stat.range = normalInterval(stat.difference, each.standardError, share);
      stat.verdict = verdictOf(*stat.range);
    }
    stats.push_back(stat);
  }
  return stats;
}

std::optional<std::int64_t> ratingChangeOf(const RatingTrail& ratings,
                                           const Side& period) {
  if (period.matches.empty() || period.matches.front() == 0) {
    return std::nullopt;
  }
  const auto before = ratings.latestBy(period.matches.front() - 1);
  const auto after = ratings.latestBy(period.matches.back());
  if (!before || !after) return std::nullopt;
  return std::int64_t{*after} - *before;
}

RecentPeriod periodOf(const TrendInput& input, const RecentPeriodRule& rule,
                      const Sides& sides, const RatingTrail* ratings) {
  RecentPeriod period;
  period.rule = rule;
  period.matches = sides.period.matches.size();
  period.beforeMatches = sides.before.matches.size();
  for (const std::uint32_t match : sides.period.matches) {
    const std::optional<LocalTime> time = input.time(match);
    if (!time) continue;
    if (!period.first) period.first = time;
    period.last = time;
  }
  if (ratings) period.ratingChange = ratingChangeOf(*ratings, sides.period);
  return period;
}

}  // namespace

RecentVerdict verdictOf(const Interval& range) {
  if (range.low > 0) return RecentVerdict::kUp;
  if (range.high < 0) return RecentVerdict::kDown;
  return RecentVerdict::kCantTell;
}

void RatingTrail::add(std::int32_t rating) {
  if (rating != kNoRating) {
    if (!firstRated_) firstRated_ = matches_;
    latest_ = rating;
  }
  if (firstRated_) latestBy_.push_back(latest_);
  ++matches_;
}

std::optional<std::int32_t> RatingTrail::latestBy(std::size_t match) const {
  if (!firstRated_ || match < *firstRated_ || match >= matches_) {
    return std::nullopt;
  }
  return latestBy_[match - *firstRated_];
}

std::vector<RecentPeriod> computeRecent(const TrendInput& input,
                                        std::span<const TrendStat> stats,
                                        const RatingTrail* ratings) {
  if (input.matches() > 0 && input.columns().size() != stats.size()) {
    throw std::invalid_argument("recent form: a column per stat");
  }
  const std::optional<LocalTime> latest = latestTime(input);
  std::vector<RecentPeriod> periods;
  std::vector<Sides> weighed;  // of the periods with enough matches
  for (const RecentPeriodRule& rule : kRecentPeriods) {
    Sides sides = sidesOf(input, rule, latest);
    periods.push_back(periodOf(input, rule, sides, ratings));
    if (sides.period.matches.size() >= kRecentMinMatches &&
        sides.before.matches.size() >= kRecentMinBefore) {
      periods.back().stats.emplace();
      weighed.push_back(std::move(sides));
    }
  }
  // Each column widened once for every period.
  std::vector<std::vector<Compared>> compared(weighed.size());
  for (std::size_t s = 0; s < stats.size() && !weighed.empty(); ++s) {
    const std::vector<std::int32_t> column = input.columns()[s].widened();
    for (std::size_t p = 0; p < weighed.size(); ++p) {
      compared[p].push_back(compare(column, weighed[p], stats[s]));
    }
  }
  std::size_t next = 0;
  for (RecentPeriod& period : periods) {
    if (period.stats) period.stats = judged(compared[next++]);
  }
  return periods;
}

}  // namespace vantrelo::report
