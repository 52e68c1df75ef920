// Each stat's course over a view's matches, in blocks with their intervals,
// and one test for a single change in its level with the levels on either
// side: whether a player's game changed beyond what chance would show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

#include "read/log_time.h"
#include "read/match.h"

namespace vantrelo::report {

// A view has trends only with this many kept matches or more: fewer make
// blocks of a handful of matches and a test that can tell almost nothing.
inline constexpr std::size_t kTrendMinMatches = 100;

// A binary stat (a win, an MVP) is 1 or 0 per match: a rate, in percent,
// with Wilson's interval; a count has Student's t interval of its mean.
enum class TrendKind { kBinary, kCount };

// Words joined when the program is compiled: a stat's title is built from
// its heading beside the stat, so the stat list holds all its words.
class TrendWords {
 public:
  constexpr TrendWords() = default;
  // Too long a text does not compile (the throw is never constant).
  constexpr TrendWords(std::string_view first, std::string_view second = {}) {
    for (const std::string_view part : {first, second}) {
      for (const char c : part) {
        if (size_ == kCapacity) throw std::length_error("trend words");
        text_[size_++] = c;
      }
    }
  }
  constexpr std::string_view view() const { return {text_.data(), size_}; }

 private:
  static constexpr std::size_t kCapacity = 40;
  std::array<char, kCapacity> text_{};
  std::size_t size_ = 0;
};

// A stat the trends follow: its JSON key, whether it is a rate, what its
// chart is titled ("Saves per match"), what a sentence of its change says
// it of ("Your win rate"), the course table's column heading ("Win %"), and
// where a match holds its value: one of its flags or one of its stats.
struct TrendStat {
  std::string_view key;
  TrendKind kind = TrendKind::kCount;
  TrendWords title;
  TrendWords subject;
  TrendWords heading;
  bool Match::*flag = nullptr;
  std::int64_t StatValues::*count = nullptr;

  constexpr bool rate() const { return kind == TrendKind::kBinary; }
  // A log holds 32-bit values, so each fits.
  std::int32_t valueOf(const Match& match) const {
    if (flag) return match.*flag ? 1 : 0;
    return static_cast<std::int32_t>(match.stats.*count);
  }
};

// A stat of kStats as the trends follow it: a 0/1 one as a rate.
constexpr TrendStat trendStatOf(const Stat& stat) {
  if (stat.zeroOrOne) {
    return {.key = stat.key,
            .kind = TrendKind::kBinary,
            .title = {stat.heading, " rate"},
            .subject = {stat.heading, " rate"},
            .heading = {stat.heading, " %"},
            .count = stat.value};
  }
  return {.key = stat.key,
          .kind = TrendKind::kCount,
          .title = {stat.heading, " per match"},
          .subject = {stat.heading, " per match"},
          .heading = {stat.heading},
          .count = stat.value};
}

// The stats a view's trends follow, in the order every output shows them:
// the win, each per-match stat of kStats, the MVP. Every output walks it.
inline constexpr std::size_t kTrendStatCount = std::size(kStats) + 2;
constexpr std::array<TrendStat, kTrendStatCount> makeTrendStats() {
  std::array<TrendStat, kTrendStatCount> stats{};
  stats.front() = {.key = "win",
                   .kind = TrendKind::kBinary,
                   .title = {"Win rate"},
                   .subject = {"Your win rate"},
                   .heading = {"Win %"},
                   .flag = &Match::win};
  for (std::size_t i = 0; i < std::size(kStats); ++i) {
    stats[i + 1] = trendStatOf(kStats[i]);
  }
  stats.back() = {.key = "mvp",
                  .kind = TrendKind::kBinary,
                  .title = {"MVP rate"},
                  .subject = {"Your MVP rate"},
                  .heading = {"MVP %"},
                  .flag = &Match::mvp};
  return stats;
}
inline constexpr std::array<TrendStat, kTrendStatCount> kTrendStats =
    makeTrendStats();

// The stat of kTrendStats with that key; none for any other.
const TrendStat* findTrendStat(std::string_view key);

// A match's values of kTrendStats, in their order.
std::array<std::int32_t, kTrendStatCount> trendValues(const Match& match);

// One stat's values over a view's matches, each kept in as few bytes as the
// widest value so far needs: most stats are a handful a match (a byte each),
// the score a few hundred (two).
class TrendColumn {
 public:
  // Inline for the common case, a value that fits a byte: the summary's
  // pass adds eight a match.
  void push_back(std::int32_t value) {
    auto* bytes = std::get_if<std::vector<std::int8_t>>(&values_);
    if (bytes && value >= std::numeric_limits<std::int8_t>::min() &&
        value <= std::numeric_limits<std::int8_t>::max()) {
      bytes->push_back(static_cast<std::int8_t>(value));
    } else {
      pushWider(value);
    }
  }
  std::size_t size() const;
  std::int32_t operator[](std::size_t match) const;
  // Every value at 32 bits, for the arithmetic: one column at a time.
  std::vector<std::int32_t> widened() const;

 private:
  void pushWider(std::int32_t value);

  std::variant<std::vector<std::int8_t>, std::vector<std::int16_t>,
               std::vector<std::int32_t>>
      values_;
};

// A view's matches in the order played: each one's time (none when its row
// has none), where its sessions start, and a column of values per stat. Kept
// for every match of a long history until the end of the pass: 8 bytes for
// its time and one or two a stat.
class TrendInput {
 public:
  // Appends a match with its stats' values in the stat list's order; a match
  // has a value for each stat the first one had (std::invalid_argument).
  void add(std::optional<LocalTime> time, bool startsSession,
           std::span<const std::int32_t> values);
  std::size_t matches() const { return times_.size(); }
  std::optional<LocalTime> time(std::size_t match) const;
  // The index of each session's first match, ascending; matches before the
  // first one given form a session of their own.
  const std::vector<std::uint32_t>& sessionStarts() const {
    return sessionStarts_;
  }
  // One per stat, in the order of the stat list, a value per match.
  const std::vector<TrendColumn>& columns() const { return columns_; }

 private:
  std::vector<LocalTime> times_;  // kNoTime for a match without one
  std::vector<std::uint32_t> sessionStarts_;
  std::vector<TrendColumn> columns_;
};

// Matches' mean with its 95% interval.
struct TrendLevel {
  std::size_t matches = 0;
  double mean = 0;
  double low = 0;
  double high = 0;
};

// The mean of `values` (at least one) with its 95% interval: Wilson's for a
// rate, Student's t for a count.
TrendLevel trendLevel(std::span<const std::int32_t> values, TrendKind kind);
// The same from m values' sum and Σ (x − mean)², for a caller that summed
// them as it went.
TrendLevel trendLevel(std::size_t m, std::int64_t sum, double squares,
                      TrendKind kind);

// What a change in a stat is weighed against: the standard deviation of
// single matches about `mean` (divisor n), or where a session's matches move
// together (a good or bad evening) the larger spread of the sessions' sums
// about what the mean would make them, per match. `sessionStarts` holds
// where each session of `values` starts, ascending; `values` is not empty.
double trendSpread(std::span<const std::uint32_t> sessionStarts,
                   std::span<const std::int32_t> values, double mean);

// A stretch of consecutive matches, with the times of its first and last
// match that has one (none when none of its matches has a time).
struct TrendBlock : TrendLevel {
  std::optional<LocalTime> first;
  std::optional<LocalTime> last;
};

// The first match after the change, numbered from 1, and its time.
struct TrendSplit {
  std::size_t match = 0;
  std::optional<LocalTime> time;
};

struct TrendTest {
  double statistic = 0;  // Kolmogorov's K
  double p = 1;
  bool changed = false;  // p below its share of the family level
  TrendSplit split;
  TrendLevel before;  // the matches before the split
  TrendLevel after;   // the split's match and those after it
  // The spread per match the deviations were weighed against: the larger
  // of single matches' and sessions'.
  double spread = 0;
  // What the test can see: the step halfway through the matches that it
  // finds half the time, 4·Kc·spread/√n, Kc the K its share of the family
  // level must reach. Nearer either end a step must be larger.
  double detectable = 0;
};

struct StatTrend {
  std::string_view key;
  std::vector<TrendBlock> blocks;
  std::optional<TrendTest> test;  // none when the stat never varies

  // Whether it changed beyond chance: the one verdict every output shows.
  bool changed() const { return test && test->changed; }
};

// The stat's mean over all the view's matches, from its blocks: where an
// unchanged stat's chart draws its one level.
double trendMean(const StatTrend& trend);

// Each stat's trend in the list's order; none for a view of fewer than
// kTrendMinMatches matches. The input must hold a column per stat listed
// (std::invalid_argument if not). The trends name
// their stats by the list's keys, which must outlive them.
std::optional<std::vector<StatTrend>> computeTrends(
    const TrendInput& input, std::span<const TrendStat> stats);

}  // namespace vantrelo::report
