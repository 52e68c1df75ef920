// What the trends of a 40,000-match view cost beside the report's summary of
// the same matches, measured in the same run: the summary as the report
// makes it (the log read from the page cache and summed, trends included),
// the summary's pass alone with and without the trends (their whole cost:
// keeping the columns and computing), the trends from filled columns,
// filling the columns, and one pass summing them (the least any reading of
// the columns costs).
// scripts/bench-trends.sh prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

#include "figures/collect.h"
#include "figures/summary.h"
#include "trend_history.h"

namespace {

using namespace vantrelo;

constexpr std::size_t kMatches = 40'000;

const report::TrendInput& history() {
  static const report::TrendInput input = [] {
    std::mt19937_64 gen(40'000);
    return bench::generateHistory(gen,
                                  {.matches = kMatches, .eveningSpread = 0.3});
  }();
  return input;
}

// The same matches as the report reads them, in one ranked playlist.
const std::vector<report::Match>& matches() {
  static const std::vector<report::Match> all = [] {
    const report::TrendInput& input = history();
    std::vector<report::Match> out(input.matches());
    for (std::size_t i = 0; i < out.size(); ++i) {
      report::Match& m = out[i];
      m.time = m.sortTime = input.time(i);
      m.playlistId = 11;
      m.playlistTitle = "Ranked Doubles";
      m.ranked = true;
      m.rating = 1000 + static_cast<std::int32_t>(i % 97);
      m.win = input.columns()[0][i] != 0;
      m.stats.goals = input.columns()[1][i];
      m.stats.assists = input.columns()[2][i];
      m.stats.saves = input.columns()[3][i];
      m.stats.shots = input.columns()[4][i];
      m.stats.demos = input.columns()[5][i];
      m.stats.score = input.columns()[6][i];
      m.mvp = input.columns()[7][i] != 0;
    }
    return out;
  }();
  return all;
}

// The matches as a log in the plugin's format, written once.
const std::filesystem::path& logFile() {
  static const std::filesystem::path path = [] {
    const auto file =
        std::filesystem::temp_directory_path() / "vantrelo-trends-bench.csv";
    std::ofstream out(file, std::ios::binary);
    out << "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,"
           "Score,Shots,Timestamp,Win\r\n";
    for (const report::Match& m : matches()) {
      out << m.stats.assists << ',' << m.stats.demos << ',' << m.stats.goals
          << ',' << m.rating << ',' << m.mvp << ',' << m.playlistTitle << ','
          << m.playlistId << ",1," << m.stats.saves << ',' << m.stats.score
          << ',' << m.stats.shots << ',' << report::formatDateTime(*m.time)
          << ',' << m.win << "\r\n";
    }
    return file;
  }();
  return path;
}

void BM_ReadAndSummary(benchmark::State& state) {
  report::LogSource source;
  source.name = "log";
  source.log = logFile();
  source.given = logFile();
  const report::Player player{std::nullopt, {source}};
  std::size_t problems = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        report::collect(player, report::ReadSettings{},
                        [&](const report::Problem&) { ++problems; }));
  }
  if (problems > 0) state.SkipWithError("the log had rows it could not read");
}
BENCHMARK(BM_ReadAndSummary)->Unit(benchmark::kMillisecond);

void summaryPass(benchmark::State& state, report::Trends trends) {
  for (auto _ : state) {
    report::SummaryBuilder builder(std::chrono::minutes{60},
                                   {.trends = trends});
    for (const report::Match& match : matches()) builder.add(match);
    benchmark::DoNotOptimize(builder.finish(0));
  }
}

void BM_Summary(benchmark::State& state) {
  summaryPass(state, report::Trends::kEachPlaylist);
}
BENCHMARK(BM_Summary)->Unit(benchmark::kMillisecond);

void BM_SummaryWithoutTrends(benchmark::State& state) {
  summaryPass(state, report::Trends::kLeftOut);
}
BENCHMARK(BM_SummaryWithoutTrends)->Unit(benchmark::kMillisecond);

void BM_Trends(benchmark::State& state) {
  const report::TrendInput& input = history();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        report::computeTrends(input, bench::kHistoryStats));
  }
}
BENCHMARK(BM_Trends)->Unit(benchmark::kMillisecond);

// What the summary's pass will add to keep a view's columns.
void BM_FillColumns(benchmark::State& state) {
  const report::TrendInput& source = history();
  // The matches' values and times as the pass has them, read out of the
  // source before the clock starts.
  std::vector<std::vector<std::int32_t>> columns;
  for (const report::TrendColumn& column : source.columns()) {
    columns.push_back(column.widened());
  }
  std::vector<std::optional<report::LocalTime>> times;
  for (std::size_t i = 0; i < source.matches(); ++i) {
    times.push_back(source.time(i));
  }
  std::vector<std::int32_t> values(columns.size());
  for (auto _ : state) {
    report::TrendInput input;
    for (std::size_t i = 0; i < times.size(); ++i) {
      for (std::size_t s = 0; s < values.size(); ++s) {
        values[s] = columns[s][i];
      }
      input.add(times[i], false, values);
    }
    benchmark::DoNotOptimize(input.columns().data());
  }
}
BENCHMARK(BM_FillColumns)->Unit(benchmark::kMillisecond);

void BM_SumColumns(benchmark::State& state) {
  const report::TrendInput& input = history();
  for (auto _ : state) {
    std::int64_t total = 0;
    for (const report::TrendColumn& column : input.columns()) {
      const std::vector<std::int32_t> values = column.widened();
      total = std::accumulate(values.begin(), values.end(), total);
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_SumColumns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
