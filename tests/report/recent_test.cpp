// Recent form on histories small enough to count by hand: where each period
// starts and what it leaves out, when a period is too small to weigh, the
// verdict at a range that reaches 0, a stat with no spread left out of the
// family, a good or bad evening weighed as one, and the rating change.
#include "figures/recent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "figures/statistics.h"
#include "log_row.h"

namespace {

using namespace vantrelo::report;
using std::chrono::days;
using std::chrono::hours;
using std::chrono::seconds;

constexpr TrendStat kWin = kTrendStats.front();
constexpr TrendStat kGoals = trendStatOf(kStats[0]);
constexpr TrendStat kSaves = trendStatOf(kStats[2]);
constexpr TrendStat kDemos = trendStatOf(kStats[4]);

// The latest match of the histories below.
const LocalTime kLatest{
    std::chrono::local_days{std::chrono::year{2026} / std::chrono::March / 31} +
    hours{22}};

// A history built match by match, each in a session of its own unless
// told; every stat's value alternates 1 and 3, so each side has a spread.
class History {
 public:
  explicit History(std::size_t stats = 1) : stats_(stats) {}
  History& add(std::optional<LocalTime> time, bool startsSession = true,
               std::optional<std::int32_t> value = std::nullopt) {
    const std::int32_t v = value.value_or(input_.matches() % 2 == 0 ? 1 : 3);
    const std::vector<std::int32_t> values(stats_, v);
    input_.add(time, startsSession, values);
    return *this;
  }
  History& addMany(std::size_t count, std::optional<LocalTime> from,
                   hours apart = hours{1}) {
    for (std::size_t i = 0; i < count; ++i) {
      add(from ? std::optional(*from + apart * static_cast<int>(i))
               : std::nullopt);
    }
    return *this;
  }
  const TrendInput& input() const { return input_; }

 private:
  std::size_t stats_;
  TrendInput input_;
};

const RecentPeriod& periodOf(const std::vector<RecentPeriod>& periods,
                             std::string_view key) {
  for (const RecentPeriod& period : periods) {
    if (period.rule.key == key) return period;
  }
  ADD_FAILURE() << "no period " << key;
  return periods.front();
}

struct BoundsCase {
  std::string_view period;
  std::size_t matches;
  std::size_t before;
};

// 140 old matches, one a second short of 7 days before the latest, one
// exactly 7 days before, three untimed rows, nine in the last 8 hours
// (the latest last) and two untimed rows after them.
TEST(RecentPeriods, StartAtTheLatestTimeLessWholeDaysAndSkipUntimedRows) {
  History history;
  history.addMany(140, kLatest - days{60})
      .add(kLatest - days{7} - seconds{1})
      .add(kLatest - days{7})
      .addMany(3, std::nullopt)
      .addMany(9, kLatest - hours{8})
      .addMany(2, std::nullopt);
  const std::vector<RecentPeriod> periods =
      computeRecent(history.input(), std::vector{kSaves}, nullptr);
  ASSERT_EQ(periods.size(), kRecentPeriods.size());
  for (const BoundsCase& c :
       {BoundsCase{"7d", 10, 141}, BoundsCase{"30d", 11, 140},
        // The last 100, untimed ones too.
        BoundsCase{"100m", 100, 56}}) {
    const RecentPeriod& period = periodOf(periods, c.period);
    EXPECT_EQ(period.matches, c.matches) << c.period;
    EXPECT_EQ(period.beforeMatches, c.before) << c.period;
  }
  const RecentPeriod& week = periodOf(periods, "7d");
  EXPECT_EQ(week.first, kLatest - days{7});
  EXPECT_EQ(week.last, kLatest);
}

struct TooFewCase {
  const char* shape;
  std::size_t old;     // matches 40 days before the latest
  std::size_t recent;  // matches in the last day
  bool weekWeighed;
  bool hundredWeighed;
};

TEST(RecentPeriods, AreWeighedWithTenMatchesAndThirtyBefore) {
  for (const TooFewCase& c : {
           TooFewCase{"enough on both sides", 120, 10, true, true},
           TooFewCase{"9 in the week", 130, 9, false, true},
           TooFewCase{"29 before the last 100", 119, 10, true, false},
           TooFewCase{"30 before the last 100", 110, 20, true, true},
           TooFewCase{"29 before the week", 29, 10, false, false},
       }) {
    History history;
    history.addMany(c.old, kLatest - days{40})
        .addMany(c.recent, kLatest - hours{static_cast<int>(c.recent) - 1});
    const auto periods =
        computeRecent(history.input(), std::vector{kSaves}, nullptr);
    EXPECT_EQ(periodOf(periods, "7d").stats.has_value(), c.weekWeighed)
        << c.shape;
    EXPECT_EQ(periodOf(periods, "100m").stats.has_value(), c.hundredWeighed)
        << c.shape;
  }
}

struct VerdictCase {
  Interval range;
  RecentVerdict verdict;
};

TEST(RecentVerdicts, NeedTheWholeRangeOnOneSideOfZero) {
  for (const VerdictCase& c : {
           VerdictCase{{0.0, 0.4}, RecentVerdict::kCantTell},
           VerdictCase{{-0.4, 0.0}, RecentVerdict::kCantTell},
           VerdictCase{{-0.1, 0.4}, RecentVerdict::kCantTell},
           VerdictCase{{1e-9, 0.4}, RecentVerdict::kUp},
           VerdictCase{{-0.4, -1e-9}, RecentVerdict::kDown},
       }) {
    EXPECT_EQ(verdictOf(c.range), c.verdict)
        << c.range.low << " to " << c.range.high;
  }
}

// 200 matches before the last 100, the last 100 with each stat's values
// shifted by `shift`: 1 and 3 alternating become 1 + shift and 3 + shift.
History shifted(std::size_t stats, std::int32_t shift) {
  History history(stats);
  for (std::size_t i = 0; i < 300; ++i) {
    const std::int32_t value = (i % 2 == 0 ? 1 : 3) + (i >= 200 ? shift : 0);
    history.add(kLatest - hours{300 - static_cast<int>(i)}, true, value);
  }
  return history;
}

TEST(RecentVerdicts, SayUpAndDownForAClearStepEitherWay) {
  for (const auto& [shift, verdict] : {std::pair{2, RecentVerdict::kUp},
                                       {-1, RecentVerdict::kDown},
                                       {0, RecentVerdict::kCantTell}}) {
    const auto periods =
        computeRecent(shifted(1, shift).input(), std::vector{kSaves}, nullptr);
    const RecentPeriod& hundred = periodOf(periods, "100m");
    ASSERT_TRUE(hundred.stats.has_value());
    const RecentStat& saves = hundred.stats->front();
    EXPECT_DOUBLE_EQ(saves.difference, shift);
    EXPECT_EQ(saves.verdict, verdict) << shift;
  }
}

// Saves and goals varying, and a third stat either varying too or never
// varying on either side (0 before the last 100, 1 in them).
TrendInput withThird(bool thirdVaries) {
  TrendInput input;
  for (std::size_t i = 0; i < 300; ++i) {
    const std::int32_t saves = i % 2 == 0 ? 1 : 3;
    const std::int32_t goals = i % 3 == 0 ? 0 : 2;
    const std::int32_t third =
        thirdVaries ? static_cast<std::int32_t>(i % 4) : (i >= 200 ? 1 : 0);
    input.add(kLatest - hours{300 - static_cast<int>(i)}, true,
              std::vector<std::int32_t>{saves, goals, third});
  }
  return input;
}

// A stat that never varies on either side is not tested, even where it
// differs: it has no range, and the others share the family without it.
TEST(RecentFamily, LeavesOutAStatWithNoSpread) {
  const std::vector<TrendStat> stats = {kSaves, kGoals, kDemos};
  const auto hundredOf = [&](bool thirdVaries) {
    return *periodOf(computeRecent(withThird(thirdVaries), stats, nullptr),
                     "100m")
                .stats;
  };
  const std::vector<RecentStat> flat = hundredOf(false);
  const std::vector<RecentStat> varying = hundredOf(true);
  EXPECT_DOUBLE_EQ(flat[2].difference, 1);
  EXPECT_FALSE(flat[2].range.has_value());
  EXPECT_EQ(flat[2].verdict, RecentVerdict::kCantTell);
  ASSERT_TRUE(flat[0].range && varying[0].range && varying[2].range);
  // The same saves, weighed at 1% shared by two stats, then by three.
  const double two = flat[0].range->high - flat[0].range->low;
  const double three = varying[0].range->high - varying[0].range->low;
  EXPECT_NEAR(two / three,
              normalInterval(0, 1, kFamilyLevel / 2).high /
                  normalInterval(0, 1, kFamilyLevel / 3).high,
              1e-12);
}

// Evenings of five matches all 0 or all 4 in turn: each match varies by 4
// (σ² = 4) but each evening's sum by 10 from its expected one (σc² =
// 100/5 = 20), so the range widens by √5 over matches each on their own.
TEST(RecentSpread, WeighsAGoodOrBadEveningAsOne) {
  const auto widthWith = [](std::size_t sessionLength) {
    TrendInput input;
    for (std::size_t i = 0; i < 300; ++i) {
      const std::int32_t saves = (i / 5) % 2 == 0 ? 0 : 4;
      input.add(kLatest - hours{300 - static_cast<int>(i)},
                i % sessionLength == 0, std::vector<std::int32_t>{saves});
    }
    const auto periods = computeRecent(input, std::vector{kSaves}, nullptr);
    const RecentStat& saves = periodOf(periods, "100m").stats->front();
    EXPECT_TRUE(saves.range.has_value());
    return saves.range ? saves.range->high - saves.range->low : 0.0;
  };
  const double single = widthWith(1);
  EXPECT_GT(single, 0);
  EXPECT_NEAR(widthWith(5) / single, std::sqrt(5.0), 1e-12);
}

// Ratings read along a ranked playlist: 1000 after match 0, +10 a match
// from match 150 on (the last 100 start at match 150 of 250), none read
// in matches 140 to 149.
TEST(RecentRating, ChangesFromTheLatestRatingBeforeThePeriod) {
  History history;
  RatingTrail ratings;
  for (std::size_t i = 0; i < 250; ++i) {
    history.add(kLatest - hours{250 - static_cast<int>(i)});
    std::int32_t rating = 1000;
    if (i >= 150) rating += static_cast<std::int32_t>(10 * (i - 149));
    ratings.add(i >= 140 && i < 150 ? kNoRating : rating);
  }
  const auto periods =
      computeRecent(history.input(), std::vector{kSaves}, &ratings);
  EXPECT_EQ(periodOf(periods, "100m").ratingChange, 1000);
  // An unranked playlist has none, whatever its ratings.
  const auto unranked =
      computeRecent(history.input(), std::vector{kSaves}, nullptr);
  EXPECT_EQ(periodOf(unranked, "100m").ratingChange, std::nullopt);
  // Nor does a period with no rating read before it.
  RatingTrail late;
  for (std::size_t i = 0; i < 250; ++i) late.add(i < 150 ? kNoRating : 900);
  const auto first = computeRecent(history.input(), std::vector{kSaves}, &late);
  EXPECT_EQ(periodOf(first, "100m").ratingChange, std::nullopt);
}

}  // namespace
