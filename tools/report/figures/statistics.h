// The statistics the win-rate tables, the trends and recent form rest on,
// apart from what they mean: Wilson's interval of a win rate, Student's t
// interval of a mean, the normal interval of a difference, Pearson's
// chi-square test of win rates across groups and the critical values a test
// is weighed against, and Kolmogorov's distribution.
#pragma once

#include <cstddef>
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

// The 95% interval of the mean of n values whose sample standard deviation
// (divisor n - 1) is `sd`: mean ± t·sd/√n, t Student's 0.975 quantile on
// n - 1 degrees of freedom. Not clamped, so a count's may reach below 0.
// With fewer than two values the spread is unknown: -inf to +inf.
Interval tInterval(double mean, double sd, std::uint64_t n);

// value ± z·standardError, z the normal quantile that leaves `level`
// outside on the two sides together: a difference's range at that level.
Interval normalInterval(double value, double standardError, double level);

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

// The chance that a report claims, over all the tests it makes together, a
// pattern or a change that chance alone made: the insight tables share it,
// and so do a view's trends.
inline constexpr double kFamilyLevel = 0.01;

// What each of `tests` tests made together is weighed at, so that together
// they reach `level` at most: an equal share of it (Bonferroni's bound). No
// tests take the whole.
double familyShare(double level, std::size_t tests);

// Kolmogorov's distribution's upper tail: the probability that the largest
// absolute deviation of a Brownian bridge exceeds k. 1 for k < 0.2, where it
// differs from 1 by less than 1e-12.
double kolmogorovTail(double k);

// The K that Kolmogorov's distribution exceeds with probability `level`
// (between 1e-300 and 0.9, else std::domain_error): what a test weighed at
// that level must reach.
double criticalKolmogorov(double level);

}  // namespace vantrelo::report
