// The statistics the win-rate tables rest on, apart from what the tables
// mean: Wilson's interval of a win rate, Pearson's chi-square test of win
// rates across groups, and the critical values a test is weighed against.
#pragma once

#include <cstdint>
#include <span>

namespace vantrelo::report {

// The matches of a group and the wins among them.
struct WinCount {
  std::uint64_t matches = 0;
  std::uint64_t wins = 0;
};

struct Interval {
  double low = 0;
  double high = 0;
};

// The 95% Wilson score interval of the win rate wins/n, without continuity
// correction; with n = 0 nothing is known, so 0 to 1.
Interval wilson(std::uint64_t wins, std::uint64_t n);

struct ChiSquare {
  double chi2 = 0;
  int df = 0;  // 0: no test was possible
};

// Pearson's chi-square test of homogeneity, without Yates' correction, of
// wins and losses across the groups given that hold a match, the expected
// counts from their pooled win rate. No test (0, df 0) with fewer than two
// such groups or when they hold only wins or only losses.
ChiSquare chiSquare(std::span<const WinCount> groups);

// The upper `level` point of chi-square with `df` degrees of freedom: the
// value a test reaches by chance alone with probability `level`.
double criticalChiSquare(int df, double level);

}  // namespace vantrelo::report
