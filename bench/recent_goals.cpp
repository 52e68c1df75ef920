// How honest recent form's 100-match period is, on generated 600-match
// histories in evenings of 3 to 8 matches, saves Poisson with mean 1.6,
// half of them with good and bad evenings (each evening's saves moved by
// +0.4 or -0.4): how often it claims any stat up or down with no change,
// how often it says saves are up after +0.8 from match 501 on, and, only
// reported, after +1.0 from match 541 on, which the period holds for its
// last 60 matches alone. Prints the counts against the goals;
// scripts/bench-recent.sh runs it.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "figures/recent.h"
#include "trend_history.h"

namespace {

using namespace vantrelo;

constexpr int kHistories = 400;
constexpr std::size_t kMatches = 600;
constexpr std::size_t kHundredPeriod = 2;  // of kRecentPeriods

// The 100-match period of one generated history.
report::RecentPeriod hundredOf(std::mt19937_64& gen, std::size_t stepAfter,
                               double step, bool evenings) {
  const auto input =
      bench::generateHistory(gen, {.matches = kMatches,
                                   .stepAfter = stepAfter,
                                   .step = step,
                                   .saves = 1.6,
                                   .eveningShift = evenings ? 0.4 : 0.0,
                                   .shortestEvening = 3,
                                   .longestEvening = 8});
  return report::computeRecent(input, bench::kHistoryStats, nullptr)
      .at(kHundredPeriod);
}

struct Tally {
  int claimed = 0;  // any stat up or down
  int savesUp = 0;
};

Tally tally(std::mt19937_64& gen, std::size_t stepAfter, double step) {
  Tally tally;
  for (int h = 0; h < kHistories; ++h) {
    const auto period = hundredOf(gen, stepAfter, step, h % 2 == 1);
    if (!period.stats) continue;
    bool any = false;
    for (const auto& stat : *period.stats) {
      any = any || stat.verdict != report::RecentVerdict::kCantTell;
    }
    tally.claimed += any ? 1 : 0;
    tally.savesUp += (*period.stats)[bench::kSavesColumn].verdict ==
                             report::RecentVerdict::kUp
                         ? 1
                         : 0;
  }
  return tally;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned long seed = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1;
  std::printf(
      "seed %lu; %d histories of %zu matches each, half with good "
      "and bad evenings (saves +/-0.4 an evening)\n",
      seed, kHistories, kMatches);
  std::mt19937_64 gen(seed);
  const Tally none = tally(gen, 0, 0);
  std::printf(
      "no change: the last 100 matches claim a stat up or down in %d "
      "of %d (%.1f%%, goal <= 2%%)\n",
      none.claimed, kHistories, 100.0 * none.claimed / kHistories);
  const Tally late = tally(gen, 500, 0.8);
  std::printf(
      "+0.8 saves from match 501: saves up in %d of %d (%.1f%%, goal "
      ">= 80%%)\n",
      late.savesUp, kHistories, 100.0 * late.savesUp / kHistories);
  const Tally last = tally(gen, 540, 1.0);
  std::printf(
      "+1.0 saves from match 541: saves up in %d of %d (%.1f%%, "
      "reported, no goal: the period holds the change in its last 60 "
      "matches only)\n",
      last.savesUp, kHistories, 100.0 * last.savesUp / kHistories);
  return 0;
}
