// How often the trends' test finds a real change and claims a false one, on
// generated 1,200-match histories tested as a real view is (all eight stats,
// each at 1% / 8): a step of +0.5 saves a match at match 600, and no step
// with and without good and bad evenings; and whether the step the figures
// call detectable is the one the test finds half the time, halfway through
// 600-match histories. Prints the counts against the goals;
// scripts/bench-trends.sh runs it.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "trend_history.h"

namespace {

using namespace vantrelo;

constexpr int kHistories = 200;
constexpr std::size_t kStepAfter = 600;
constexpr std::size_t kNear = 60;

std::vector<report::StatTrend> trendsOf(std::mt19937_64& gen,
                                        const bench::HistoryShape& shape) {
  const auto input = bench::generateHistory(gen, shape);
  return report::computeTrends(input, bench::kHistoryStats).value();
}

bool claimsAChange(const std::vector<report::StatTrend>& trends) {
  for (const auto& trend : trends) {
    if (trend.test && trend.test->changed) return true;
  }
  return false;
}

// The step in saves: found, and found near where it was planted.
void stepped(std::mt19937_64& gen) {
  int found = 0;
  int near = 0;
  for (int h = 0; h < kHistories; ++h) {
    const auto trends =
        trendsOf(gen, {.matches = 1200, .stepAfter = kStepAfter, .step = 0.5});
    const auto& test = trends[bench::kSavesColumn].test;
    if (!test || !test->changed) continue;
    ++found;
    // split.match is the first match after the change: k* + 1.
    const std::size_t before = test->split.match - 1;
    const std::size_t off =
        before > kStepAfter ? before - kStepAfter : kStepAfter - before;
    near += off <= kNear ? 1 : 0;
  }
  std::printf(
      "step of +0.5 saves at match %zu: found in %d of %d (%.1f%%, goal >= "
      "95%%); split within %zu matches in %d of %d found (%.1f%%, goal >= "
      "85%%)\n",
      kStepAfter, found, kHistories, 100.0 * found / kHistories, kNear, near,
      found, found ? 100.0 * near / found : 0.0);
}

// No step: a view that claims any change claims it by chance.
void unchanged(std::mt19937_64& gen) {
  int claimed[2] = {0, 0};
  for (int h = 0; h < kHistories; ++h) {
    const bool evenings = h % 2 == 1;
    const auto trends =
        trendsOf(gen, {.matches = 1200, .eveningSpread = evenings ? 0.3 : 0.0});
    claimed[evenings ? 1 : 0] += claimsAChange(trends) ? 1 : 0;
  }
  std::printf(
      "no step: a change claimed in %d of %d views (goal <= 6): %d of %d "
      "with evenings alike, %d of %d with good and bad evenings (log-normal, "
      "sd 0.3)\n",
      claimed[0] + claimed[1], kHistories, claimed[0], kHistories / 2,
      claimed[1], kHistories / 2);
}

constexpr std::size_t kDetectMatches = 600;
constexpr int kDetectHistories = 400;
constexpr int kBisections = 12;

// Over kDetectHistories histories with a step in saves halfway through:
// the share in which the test finds it, and the mean step the figures
// call detectable.
struct Detection {
  double found = 0;
  double detectable = 0;
};

Detection detectionAt(double step, unsigned long seed, double evenings) {
  // The same seed for every step, so the share moves with the step and
  // little with the draws.
  std::mt19937_64 gen(seed);
  int found = 0;
  double detectable = 0;
  for (int h = 0; h < kDetectHistories; ++h) {
    const auto trends = trendsOf(gen, {.matches = kDetectMatches,
                                       .stepAfter = kDetectMatches / 2,
                                       .step = step,
                                       .eveningSpread = evenings});
    const auto& test = trends[bench::kSavesColumn].test;
    if (!test) continue;
    found += test->changed ? 1 : 0;
    detectable += test->detectable;
  }
  return {static_cast<double>(found) / kDetectHistories,
          detectable / kDetectHistories};
}

// The step found half the time, by bisection on the share found, beside
// the mean detectable step of the histories at that step.
void halfTheTime(unsigned long seed, double evenings) {
  double low = 0;
  double high = 2;
  for (int i = 0; i < kBisections; ++i) {
    const double mid = (low + high) / 2;
    (detectionAt(mid, seed, evenings).found < 0.5 ? low : high) = mid;
  }
  const double step = (low + high) / 2;
  const Detection at = detectionAt(step, seed, evenings);
  const double off = at.detectable / step - 1;
  std::printf(
      "%zu matches, %s: a step in saves at match %zu is found half the time "
      "at %.3f (found in %.1f%% of %d there); the figures' detectable step "
      "is %.3f on average, %+.1f%% off (goal within 25%%)\n",
      kDetectMatches,
      evenings > 0 ? "good and bad evenings (log-normal, sd 0.3)"
                   : "evenings alike",
      kDetectMatches / 2, step, 100 * at.found, kDetectHistories, at.detectable,
      100 * off);
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned long seed = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1;
  std::printf("seed %lu\n", seed);
  std::mt19937_64 gen(seed);
  stepped(gen);
  unchanged(gen);
  halfTheTime(seed, 0.0);
  halfTheTime(seed, 0.3);
  return 0;
}
