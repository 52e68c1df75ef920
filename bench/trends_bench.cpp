// What the trends of a 40,000-match view cost beside the report's summary of
// the same matches, measured in the same run: the summary's pass, the trends
// from filled columns, filling the columns, and one pass summing them (the
// least any reading of the columns costs). scripts/bench-trends.sh prints
// the ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "figures/summary.h"
#include "trend_history.h"

namespace {

using namespace vantrelo;

constexpr std::size_t kMatches = 40'000;

const TrendInput& history() {
  static const TrendInput input = [] {
    std::mt19937_64 gen(40'000);
    return bench::generateHistory(gen,
                                  {.matches = kMatches, .eveningSpread = 0.3});
  }();
  return input;
}

// The same matches as the report reads them (the score is not a field of
// its own yet), in one ranked playlist.
const std::vector<report::Match>& matches() {
  static const std::vector<report::Match> all = [] {
    const TrendInput& input = history();
    std::vector<report::Match> out(input.matches());
    for (std::size_t i = 0; i < out.size(); ++i) {
      report::Match& m = out[i];
      m.time = m.place = input.times[i];
      m.playlistId = 11;
      m.playlistTitle = "Ranked Doubles";
      m.ranked = true;
      m.rating = 1000 + static_cast<std::int32_t>(i % 97);
      m.win = input.columns[0][i] != 0;
      m.goals = input.columns[1][i];
      m.assists = input.columns[2][i];
      m.saves = input.columns[3][i];
      m.shots = input.columns[4][i];
      m.demos = input.columns[5][i];
      m.mvp = input.columns[7][i] != 0;
    }
    return out;
  }();
  return all;
}

void BM_Summary(benchmark::State& state) {
  for (auto _ : state) {
    report::SummaryBuilder builder(std::chrono::minutes{60}, false);
    for (const report::Match& match : matches()) builder.add(match);
    benchmark::DoNotOptimize(builder.finish(0));
  }
}
BENCHMARK(BM_Summary)->Unit(benchmark::kMillisecond);

void BM_Trends(benchmark::State& state) {
  const TrendInput& input = history();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        report::computeTrends(input, bench::kHistoryStats));
  }
}
BENCHMARK(BM_Trends)->Unit(benchmark::kMillisecond);

// What the summary's pass will add to keep a view's columns.
void BM_FillColumns(benchmark::State& state) {
  const TrendInput& source = history();
  std::vector<std::int32_t> values(source.columns.size());
  for (auto _ : state) {
    TrendInput input;
    for (std::size_t i = 0; i < source.matches(); ++i) {
      for (std::size_t s = 0; s < values.size(); ++s) {
        values[s] = source.columns[s][i];
      }
      input.add(source.times[i], false, values);
    }
    benchmark::DoNotOptimize(input.columns.data());
  }
}
BENCHMARK(BM_FillColumns)->Unit(benchmark::kMillisecond);

void BM_SumColumns(benchmark::State& state) {
  const TrendInput& input = history();
  for (auto _ : state) {
    std::int64_t total = 0;
    for (const auto& column : input.columns) {
      total = std::accumulate(column.begin(), column.end(), total);
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_SumColumns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
