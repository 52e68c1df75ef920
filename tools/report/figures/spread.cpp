// Each stat's matches and wins per bar start, and the bars drawn from them.
#include "figures/spread.h"

#include <algorithm>

namespace vantrelo::report {

std::int64_t barWidth(const Stat& stat) {
  return stat.value == &StatValues::score ? 100 : 1;
}

namespace {

// The start of the bar `value` falls in: the multiple of `width` at or
// below it, for a negative value too.
std::int64_t barStart(std::int64_t value, std::int64_t width) {
  const std::int64_t quotient = value / width;
  return (value % width < 0 ? quotient - 1 : quotient) * width;
}

}  // namespace

std::vector<SpreadBar> spreadBars(const std::map<std::int64_t, WinCount>& cells,
                                  std::int64_t width, bool fromZero) {
  if (cells.empty()) return {};
  std::uint64_t total = 0;
  for (const auto& [start, count] : cells) total += count.matches;
  // The lowest bar start with under the tail's share of matches above it.
  std::int64_t last = cells.rbegin()->first;
  std::uint64_t above = 0;
  for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
    if (static_cast<double>(above) >=
        kSpreadTail * static_cast<double>(total)) {
      break;
    }
    last = cell->first;
    above += cell->second.matches;
  }
  const std::int64_t first =
      fromZero ? std::min<std::int64_t>(0, cells.begin()->first)
               : cells.begin()->first;
  last = std::min(
      last, first + static_cast<std::int64_t>(kMaxSpreadBars - 1) * width);
  std::vector<SpreadBar> bars;
  for (std::int64_t from = first; from < last; from += width) {
    bars.push_back({.from = from, .to = from + width - 1});
    const auto cell = cells.find(from);
    if (cell != cells.end()) {
      bars.back().matches = cell->second.matches;
      bars.back().wins = cell->second.wins;
    }
  }
  SpreadBar open{.from = last, .to = std::nullopt};
  for (auto cell = cells.lower_bound(last); cell != cells.end(); ++cell) {
    open.matches += cell->second.matches;
    open.wins += cell->second.wins;
  }
  bars.push_back(open);
  for (SpreadBar& bar : bars) bar.range = wilson(bar.wins, bar.matches);
  return bars;
}

void SpreadBuilder::add(const Match& match) {
  for (std::size_t s = 0; s < std::size(kStats); ++s) {
    const std::int64_t width = barWidth(kStats[s]);
    WinCount& cell = cells_[s][barStart(match.stats.*kStats[s].value, width)];
    ++cell.matches;
    cell.wins += match.win ? 1u : 0u;
  }
}

std::vector<StatSpread> SpreadBuilder::finish() const {
  std::vector<StatSpread> spreads;
  if (cells_.front().empty()) return spreads;
  for (std::size_t s = 0; s < std::size(kStats); ++s) {
    const std::int64_t width = barWidth(kStats[s]);
    spreads.push_back(
        {kStats[s].key, spreadBars(cells_[s], width, width == 1)});
  }
  return spreads;
}

}  // namespace vantrelo::report
