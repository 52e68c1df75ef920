// Generated playlist histories for the trends' and recent form's
// benchmarks: evenings of 3 to 12 matches (or as asked) a day apart, eight
// stats a match as a real view has them, an optional step in saves and
// optional good and bad evenings.
#pragma once

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "figures/trends.h"

namespace vantrelo::bench {

using report::TrendInput;
using report::TrendKind;
using report::TrendStat;

// The stats a view tests: the report's own list, in its order.
inline const std::vector<TrendStat> kHistoryStats(report::kTrendStats.begin(),
                                                  report::kTrendStats.end());
inline constexpr std::size_t kSavesColumn = 3;

struct HistoryShape {
  std::size_t matches = 1200;
  // Saves per match rise by `step` from match `stepAfter` + 1 on; 0: never.
  std::size_t stepAfter = 0;
  double step = 0;
  // The standard deviation of the log of each evening's factor on its
  // counts; 0: every evening alike.
  double eveningSpread = 0;
  // Saves per match before any step, and each evening's saves moved by
  // +shift or -shift at random (0: not moved).
  double saves = 1.7;
  double eveningShift = 0;
  std::size_t shortestEvening = 3;
  std::size_t longestEvening = 12;
};

// Poisson counts of the given mean; a mean of 0 gives 0.
inline std::int32_t poisson(std::mt19937_64& gen, double mean) {
  return mean > 0 ? std::poisson_distribution<std::int32_t>(mean)(gen) : 0;
}

// One match's eight values, its counts scaled by the evening's factor.
inline std::vector<std::int32_t> matchValues(std::mt19937_64& gen,
                                             double factor, double saves) {
  std::bernoulli_distribution coin(0.5);
  std::bernoulli_distribution mvpOfWin(0.35);
  const std::int32_t win = coin(gen) ? 1 : 0;
  return {win,
          poisson(gen, 0.9 * factor),
          poisson(gen, 0.6 * factor),
          poisson(gen, saves * factor),
          poisson(gen, 2.8 * factor),
          poisson(gen, 0.5 * factor),
          poisson(gen, 330 * factor),
          win != 0 && mvpOfWin(gen) ? 1 : 0};
}

inline TrendInput generateHistory(std::mt19937_64& gen,
                                  const HistoryShape& shape) {
  using std::chrono::days;
  using std::chrono::minutes;
  std::uniform_int_distribution<std::size_t> eveningLength(
      shape.shortestEvening, shape.longestEvening);
  std::bernoulli_distribution shiftUp(0.5);
  // Mean 1 whatever the spread: exp(N(-s²/2, s)).
  std::normal_distribution<double> logFactor(
      -shape.eveningSpread * shape.eveningSpread / 2, shape.eveningSpread);
  report::LocalTime time{
      std::chrono::local_days{std::chrono::year{2024} / 1 / 1}};
  TrendInput input;
  std::size_t left = 0;
  double factor = 1;
  double shift = 0;
  for (std::size_t i = 0; i < shape.matches; ++i) {
    const bool starts = left == 0;
    if (starts) {
      left = eveningLength(gen);
      time += days{1};
      factor = shape.eveningSpread > 0 ? std::exp(logFactor(gen)) : 1.0;
      shift = shape.eveningShift == 0 ? 0
              : shiftUp(gen)          ? shape.eveningShift
                                      : -shape.eveningShift;
    }
    --left;
    time += minutes{8};
    const bool stepped = shape.step != 0 && i >= shape.stepAfter;
    input.add(time, starts,
              matchValues(gen, factor,
                          shape.saves + shift + (stepped ? shape.step : 0)));
  }
  return input;
}

}  // namespace vantrelo::bench
