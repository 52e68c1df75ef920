// How often the trends' test finds a real change and claims a false one, on
// generated 1,200-match histories tested as a real view is (all eight stats,
// each at 1% / 8): a step of +0.5 saves a match at match 600, and no step
// with and without good and bad evenings. Prints the counts against the
// goals; scripts/bench-trends.sh runs it.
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

}  // namespace

int main(int argc, char** argv) {
  const unsigned long seed = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1;
  std::printf("seed %lu\n", seed);
  std::mt19937_64 gen(seed);
  stepped(gen);
  unchanged(gen);
  return 0;
}
