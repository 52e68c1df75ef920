// Wilson's interval in closed form; chi-square's critical values from
// Boost.Math's distribution, not a table, so any level and df work.
#include "figures/statistics.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>

namespace vantrelo::report {

namespace {

// The normal quantile for a two-sided 95% interval.
constexpr double kZ = 1.959964;

}  // namespace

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

}  // namespace vantrelo::report
