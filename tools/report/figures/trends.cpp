// The trends' arithmetic: blocks as equal as possible, the largest
// deviation of a stat's running sum from its straight line as the test for a
// change, weighed against Kolmogorov's distribution with a spread that
// counts sessions moving together.
#include "figures/trends.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "figures/statistics.h"

namespace vantrelo::report {

namespace {

// Blocks of at least this many matches, at most this many of them: enough
// matches that each block's interval means something, few enough blocks to
// read at a glance.
constexpr std::size_t kBlockMatches = 30;
constexpr std::size_t kMaxBlocks = 20;
// A change is looked for only this many matches or more from either end: a
// level from a handful of matches would be mostly noise.
constexpr std::size_t kSideMatches = 30;

std::int64_t sumOf(std::span<const std::int32_t> values) {
  return std::accumulate(values.begin(), values.end(), std::int64_t{0});
}

// Σ (x − mean)².
double squaredDeviations(std::span<const std::int32_t> x, double mean) {
  double squares = 0;
  for (const std::int32_t value : x) squares += (value - mean) * (value - mean);
  return squares;
}

// The standard deviation of the values, divisor n.
double deviation(std::span<const std::int32_t> x, double mean) {
  return std::sqrt(squaredDeviations(x, mean) / static_cast<double>(x.size()));
}

// The spread of the sessions' sums about what the mean would make them, per
// match.
double sessionDeviation(std::span<const std::uint32_t> starts,
                        std::span<const std::int32_t> x, double mean) {
  double squares = 0;
  std::size_t begin = 0;
  const auto addSession = [&](std::size_t end) {
    if (end <= begin) return;
    const auto session = x.subspan(begin, end - begin);
    const double off = static_cast<double>(sumOf(session)) -
                       static_cast<double>(session.size()) * mean;
    squares += off * off;
    begin = end;
  };
  for (const std::size_t start : starts) addSession(std::min(start, x.size()));
  addSession(x.size());
  return std::sqrt(squares / static_cast<double>(x.size()));
}

// A stat's values, with their sum and the least and greatest of them.
struct Series {
  std::span<const std::int32_t> x;
  TrendKind kind;
  std::int64_t sum = 0;
  std::int32_t low = std::numeric_limits<std::int32_t>::max();
  std::int32_t high = std::numeric_limits<std::int32_t>::min();

  // All three in one pass: a long view's columns are read as few times as
  // can be.
  Series(std::span<const std::int32_t> values, TrendKind kindOf)
      : x(values), kind(kindOf) {
    for (const std::int32_t value : x) {
      sum += value;
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }

  TrendLevel level(std::size_t begin, std::size_t size) const {
    return trendLevel(x.subspan(begin, size), kind);
  }
};

std::vector<TrendBlock> blocksOf(const TrendInput& input,
                                 const Series& series) {
  const std::size_t n = series.x.size();
  const std::size_t count = std::min(kMaxBlocks, n / kBlockMatches);
  std::vector<TrendBlock> blocks;
  std::size_t begin = 0;
  for (std::size_t b = 0; b < count; ++b) {
    // The first n mod B blocks take the matches left over, one each.
    const std::size_t size = n / count + (b < n % count ? 1 : 0);
    TrendBlock block{series.level(begin, size), std::nullopt, std::nullopt};
    for (std::size_t i = begin; i < begin + size && !block.first; ++i) {
      block.first = input.time(i);
    }
    for (std::size_t i = begin + size; i > begin && !block.last; --i) {
      block.last = input.time(i - 1);
    }
    blocks.push_back(block);
    begin += size;
  }
  return blocks;
}

// k* (the smallest k with the largest Dₖ) and D_k*.
struct Deviation {
  std::size_t k = 0;
  double d = 0;
};

// Dₖ over the values less their least, which leaves every Dₖ as it is and
// every product below from 0 to n²·(max − min).
template <typename Wide>
Deviation scanDeviations(const Series& series) {
  const std::span<const std::int32_t> x = series.x;
  const Wide n = static_cast<Wide>(x.size());
  const Wide low = static_cast<Wide>(series.low);
  const Wide sum = static_cast<Wide>(series.sum) - n * low;
  Wide prefix = 0;
  for (std::size_t k = 1; k < kSideMatches; ++k) {
    prefix += static_cast<Wide>(x[k - 1]) - low;
  }
  Wide best = -1;
  std::size_t bestK = 0;
  for (std::size_t k = kSideMatches; k + kSideMatches <= x.size(); ++k) {
    prefix += static_cast<Wide>(x[k - 1]) - low;
    Wide d = n * prefix - static_cast<Wide>(k) * sum;
    if (d < 0) d = -d;
    if (d > best) {  // strictly: a tie keeps the earlier k
      best = d;
      bestK = k;
    }
  }
  return {bestK, static_cast<double>(best)};
}

// 64-bit integers hold every Dₖ exactly for any game's values; values so
// spread that n²·(max − min) passes 2^63 take the long double, rounded
// past its 64 bits.
Deviation largestDeviation(const Series& series) {
  const std::int64_t range = std::int64_t{series.high} - series.low;
  const auto n = static_cast<std::int64_t>(series.x.size());
  if (range <= std::numeric_limits<std::int64_t>::max() / n / n) {
    return scanDeviations<std::int64_t>(series);
  }
  return scanDeviations<long double>(series);
}

std::optional<TrendTest> testOf(const TrendInput& input, const Series& series) {
  // σ = 0: nothing to weigh a change against.
  if (series.low == series.high) return std::nullopt;
  const std::span<const std::int32_t> x = series.x;
  const double n = static_cast<double>(x.size());
  const double mean = static_cast<double>(series.sum) / n;
  const double spread = trendSpread(input.sessionStarts(), x, mean);
  const Deviation largest = largestDeviation(series);
  TrendTest test;
  test.spread = spread;
  test.statistic = largest.d / (n * spread * std::sqrt(n));
  test.p = kolmogorovTail(test.statistic);
  test.split = {largest.k + 1, input.time(largest.k)};
  test.before = series.level(0, largest.k);
  test.after = series.level(largest.k, x.size() - largest.k);
  return test;
}

void checkShape(const TrendInput& input, std::span<const TrendStat> stats) {
  if (input.columns().size() != stats.size()) {
    throw std::invalid_argument("trends: a column per stat");
  }
}

}  // namespace

TrendLevel trendLevel(std::span<const std::int32_t> values, TrendKind kind) {
  const std::int64_t sum = sumOf(values);
  const double mean =
      static_cast<double>(sum) / static_cast<double>(values.size());
  // A rate's interval needs no squares.
  const double squares =
      kind == TrendKind::kBinary ? 0.0 : squaredDeviations(values, mean);
  return trendLevel(values.size(), sum, squares, kind);
}

TrendLevel trendLevel(std::size_t m, std::int64_t sum, double squares,
                      TrendKind kind) {
  const double mean = static_cast<double>(sum) / static_cast<double>(m);
  Interval interval;
  if (kind == TrendKind::kBinary) {
    interval = wilson(static_cast<std::uint64_t>(sum), m);
  } else {
    const double sd =
        m > 1 ? std::sqrt(squares / static_cast<double>(m - 1)) : 0.0;
    interval = tInterval(mean, sd, m);
  }
  return {m, mean, interval.low, interval.high};
}

double trendSpread(std::span<const std::uint32_t> sessionStarts,
                   std::span<const std::int32_t> values, double mean) {
  return std::max(deviation(values, mean),
                  sessionDeviation(sessionStarts, values, mean));
}

const TrendStat* findTrendStat(std::string_view key) {
  const auto found = std::ranges::find(kTrendStats, key, &TrendStat::key);
  return found == kTrendStats.end() ? nullptr : &*found;
}

std::array<std::int32_t, kTrendStatCount> trendValues(const Match& match) {
  std::array<std::int32_t, kTrendStatCount> values{};
  for (std::size_t i = 0; i < kTrendStatCount; ++i) {
    values[i] = kTrendStats[i].valueOf(match);
  }
  return values;
}

namespace {

// No match of a log is dated at the clock's first second.
constexpr LocalTime kNoTime = LocalTime::min();

template <typename Narrow, typename Wide>
std::vector<Wide> widen(const std::vector<Narrow>& values) {
  return std::vector<Wide>(values.begin(), values.end());
}

template <typename Value>
bool fits(std::int32_t value) {
  return value >= std::numeric_limits<Value>::min() &&
         value <= std::numeric_limits<Value>::max();
}

}  // namespace

void TrendColumn::pushWider(std::int32_t value) {
  // Widened at most twice over a column's life, the first time a value
  // needs it.
  if (auto* bytes = std::get_if<std::vector<std::int8_t>>(&values_)) {
    if (fits<std::int8_t>(value)) {
      bytes->push_back(static_cast<std::int8_t>(value));
      return;
    }
    values_ = widen<std::int8_t, std::int16_t>(*bytes);
  }
  if (auto* pairs = std::get_if<std::vector<std::int16_t>>(&values_)) {
    if (fits<std::int16_t>(value)) {
      pairs->push_back(static_cast<std::int16_t>(value));
      return;
    }
    values_ = widen<std::int16_t, std::int32_t>(*pairs);
  }
  std::get<std::vector<std::int32_t>>(values_).push_back(value);
}

std::size_t TrendColumn::size() const {
  return std::visit([](const auto& values) { return values.size(); }, values_);
}

std::int32_t TrendColumn::operator[](std::size_t match) const {
  return std::visit(
      [match](const auto& values) -> std::int32_t { return values[match]; },
      values_);
}

std::vector<std::int32_t> TrendColumn::widened() const {
  return std::visit(
      [](const auto& values) {
        return std::vector<std::int32_t>(values.begin(), values.end());
      },
      values_);
}

void TrendInput::add(std::optional<LocalTime> time, bool startsSession,
                     std::span<const std::int32_t> values) {
  if (times_.empty() && columns_.empty()) columns_.resize(values.size());
  if (values.size() != columns_.size()) {
    throw std::invalid_argument("trends: a value per stat");
  }
  if (startsSession || times_.empty()) {
    sessionStarts_.push_back(static_cast<std::uint32_t>(times_.size()));
  }
  times_.push_back(time.value_or(kNoTime));
  for (std::size_t i = 0; i < values.size(); ++i) {
    columns_[i].push_back(values[i]);
  }
}

std::optional<LocalTime> TrendInput::time(std::size_t match) const {
  const LocalTime time = times_.at(match);
  if (time == kNoTime) return std::nullopt;
  return time;
}

double trendMean(const StatTrend& trend) {
  double sum = 0;
  std::size_t matches = 0;
  for (const TrendBlock& block : trend.blocks) {
    sum += block.mean * static_cast<double>(block.matches);
    matches += block.matches;
  }
  return matches == 0 ? 0.0 : sum / static_cast<double>(matches);
}

std::optional<std::vector<StatTrend>> computeTrends(
    const TrendInput& input, std::span<const TrendStat> stats) {
  checkShape(input, stats);
  if (input.matches() < kTrendMinMatches) return std::nullopt;
  std::vector<StatTrend> trends;
  std::size_t tested = 0;
  for (std::size_t i = 0; i < stats.size(); ++i) {
    const std::vector<std::int32_t> values = input.columns()[i].widened();
    const Series series(values, stats[i].kind);
    trends.push_back(
        {stats[i].key, blocksOf(input, series), testOf(input, series)});
    if (trends.back().test) ++tested;
  }
  // Each view's stats share the family level, so a view of many stats
  // claims no more chance changes than one of few.
  const double share = familyShare(kFamilyLevel, tested);
  const double critical = criticalKolmogorov(share);
  const double n = static_cast<double>(input.matches());
  for (StatTrend& trend : trends) {
    if (!trend.test) continue;
    trend.test->changed = trend.test->p < share;
    // A step δ halfway through moves the running sum's middle by n·δ/4 off
    // its line, so K's expected value there is δ·√n/(4·spread): at Kc the
    // noise carries K past Kc about half the time.
    trend.test->detectable = 4 * critical * trend.test->spread / std::sqrt(n);
  }
  return trends;
}

}  // namespace vantrelo::report
