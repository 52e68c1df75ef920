// Wilson's interval in closed form; the normal's, Student's and chi-square's
// quantiles from Boost.Math's distributions, not tables, so any level and df
// work; Kolmogorov's tail by its series, which Boost.Math does not have, and
// its inverse by Boost's bracketing root finder.
#include "figures/statistics.h"

#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/tools/roots.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace vantrelo::report {

namespace {

// The normal quantile for a two-sided 95% interval.
constexpr double kZ = 1.959964;

}  // namespace

double familyShare(double level, std::size_t tests) {
  return level / static_cast<double>(std::max<std::size_t>(tests, 1));
}

Interval wilson(std::uint64_t wins, std::uint64_t n) {
  if (n == 0) return {0, 1};
  const double size = static_cast<double>(n);
  const double p = static_cast<double>(wins) / size;
  const double z2 = kZ * kZ;
  const double scale = 1 + z2 / size;
  const double centre = (p + z2 / (2 * size)) / scale;
  const double half =
      kZ / scale * std::sqrt(p * (1 - p) / size + z2 / (4 * size * size));
  // Rounding can carry the ends a hair past 0 or 1 at 0 or n wins.
  return {std::fmax(0.0, centre - half), std::fmin(1.0, centre + half)};
}

Interval tInterval(double mean, double sd, std::uint64_t n) {
  if (n < 2) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    return {-kInfinity, kInfinity};
  }
  // Worked out in double rather than promoted to long double: as exact for
  // an interval's ends, and thirty times quicker, which counts at a quantile
  // for each block of each stat.
  using InDouble = boost::math::policies::policy<
      boost::math::policies::promote_double<false>>;
  const boost::math::students_t_distribution<double, InDouble> distribution(
      static_cast<double>(n - 1));
  const double t = boost::math::quantile(distribution, 0.975);
  const double half = t * sd / std::sqrt(static_cast<double>(n));
  return {mean - half, mean + half};
}

Interval normalInterval(double value, double standardError, double level) {
  const boost::math::normal distribution;
  const double z =
      boost::math::quantile(boost::math::complement(distribution, level / 2));
  return {value - z * standardError, value + z * standardError};
}

ChiSquare chiSquare(std::span<const WinCount> groups) {
  std::uint64_t matches = 0;
  std::uint64_t wins = 0;
  int held = 0;
  for (const WinCount& group : groups) {
    matches += group.matches;
    wins += group.wins;
    held += group.matches > 0 ? 1 : 0;
  }
  if (held < 2 || wins == 0 || wins == matches) return {};
  const double rate = static_cast<double>(wins) / static_cast<double>(matches);
  double chi2 = 0;
  for (const WinCount& group : groups) {
    if (group.matches == 0) continue;  // nothing expected, nothing off
    const double expectedWins = static_cast<double>(group.matches) * rate;
    const double expectedLosses =
        static_cast<double>(group.matches) - expectedWins;
    const double off = static_cast<double>(group.wins) - expectedWins;
    // Losses are off by as much as wins, the other way.
    chi2 += off * off / expectedWins + off * off / expectedLosses;
  }
  return {chi2, held - 1};
}

double criticalChiSquare(int df, double level) {
  const boost::math::chi_squared distribution(df);
  return boost::math::quantile(boost::math::complement(distribution, level));
}

double kolmogorovTail(double k) {
  if (k < 0.2) return 1;
  // Kolmogorov's series, 2 Σ_{j≥1} (-1)^(j-1) exp(-2 j² k²): its terms fall
  // so fast from k = 0.2 on that at most 22 of them reach below 1e-16.
  double sum = 0;
  for (int j = 1;; ++j) {
    const double term = std::exp(-2.0 * j * j * k * k);
    sum += j % 2 == 1 ? term : -term;
    if (term < 1e-16) break;
  }
  // A probability whatever the rounding of the alternating sum.
  return std::clamp(2 * sum, 0.0, 1.0);
}

double criticalKolmogorov(double level) {
  if (!(level >= 1e-300 && level <= 0.9)) {
    throw std::domain_error("critical Kolmogorov level");
  }
  // The tail falls from 1 at 0.2 to below 1e-300 by 19, so the root lies
  // between; the bracket closes to within a few units in the last place.
  const auto off = [level](double k) { return kolmogorovTail(k) - level; };
  const auto closeEnough = [](double low, double high) {
    return high - low <= 4 * std::numeric_limits<double>::epsilon() * high;
  };
  std::uintmax_t iterations = 200;
  const auto [low, high] = boost::math::tools::toms748_solve(
      off, 0.2, 19.0, closeEnough, iterations);
  return (low + high) / 2;
}

}  // namespace vantrelo::report
