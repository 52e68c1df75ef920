// Each stat's spread: how many matches reached each value (the score in
// bars of 100) and the win rate of those matches with its range, counted in
// the summary's one pass. A description of what went with winning, not a
// test of anything.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "figures/statistics.h"
#include "read/match.h"

namespace vantrelo::report {

// The last bar opens where the matches above it are under this share of
// all; the longest tail a bar is drawn for.
inline constexpr double kSpreadTail = 0.01;
// However spread the values, no more bars than this: a broken row's huge
// value would otherwise ask for millions of empty ones.
inline constexpr std::size_t kMaxSpreadBars = 1000;

// The values one bar spans: the score's in hundreds, a count's one each.
std::int64_t barWidth(const Stat& stat);

struct SpreadBar {
  std::int64_t from = 0;
  std::optional<std::int64_t> to;  // its last value; none for the last bar
  std::uint64_t matches = 0;
  std::uint64_t wins = 0;
  Interval range{0, 1};  // the win rate's 95% Wilson range
};

struct StatSpread {
  std::string_view key;         // of kStats
  std::vector<SpreadBar> bars;  // none without matches
};

// The bars of one stat from each bar's start (a multiple of its width) and
// its matches and wins: from the lowest value's bar (a count's from 0 at
// the most) to the first bar with under kSpreadTail of the matches above it,
// which holds the rest. Empty bars between are kept.
std::vector<SpreadBar> spreadBars(const std::map<std::int64_t, WinCount>& cells,
                                  std::int64_t width, bool fromZero);

class SpreadBuilder {
 public:
  void add(const Match& match);
  // In kStats' order.
  std::vector<StatSpread> finish() const;

 private:
  std::array<std::map<std::int64_t, WinCount>, std::size(kStats)> cells_;
};

}  // namespace vantrelo::report
