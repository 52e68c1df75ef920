// The trends' and recent form's distributions against published values:
// Student's t interval of a mean, the normal interval of a difference, and
// Kolmogorov's tail, which is summed here by hand, with the critical values
// found from it.
#include "figures/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

using namespace vantrelo::report;

struct TCase {
  std::uint64_t n;
  double t;  // Student's 0.975 quantile on n - 1 degrees, from a table
};

TEST(TInterval, SpansTheTablesQuantileOfStandardErrors) {
  for (const TCase& c :
       {TCase{2, 12.706205}, TCase{4, 3.182446}, TCase{30, 2.045230},
        TCase{34, 2.034515}, TCase{500, 1.964729}}) {
    const double mean = 1.7;
    const double sd = 1.3;
    const double half = c.t * sd / std::sqrt(static_cast<double>(c.n));
    const Interval interval = tInterval(mean, sd, c.n);
    EXPECT_NEAR(interval.low, mean - half, 1e-6 * half) << "n " << c.n;
    EXPECT_NEAR(interval.high, mean + half, 1e-6 * half) << "n " << c.n;
  }
}

TEST(TInterval, ReachesBelowZeroAndIsUnboundedWithoutASpread) {
  // A count's mean near 0 keeps its whole interval: it is not clamped.
  EXPECT_LT(tInterval(0.1, 1.0, 30).low, 0);
  const Interval one = tInterval(3, 0, 1);
  EXPECT_TRUE(std::isinf(one.low) && one.low < 0);
  EXPECT_TRUE(std::isinf(one.high) && one.high > 0);
}

struct NormalCase {
  double level;  // outside the range, on its two sides together
  double z;      // the normal quantile at 1 - level/2, from a table
};

TEST(NormalInterval, SpansTheTablesQuantileOfStandardErrors) {
  for (const NormalCase& c :
       {NormalCase{0.05, 1.959964}, NormalCase{0.01, 2.575829},
        NormalCase{0.01 / 8, 3.227218}}) {
    const Interval interval = normalInterval(0.4, 0.1, c.level);
    EXPECT_NEAR(interval.low, 0.4 - c.z * 0.1, 1e-7) << "level " << c.level;
    EXPECT_NEAR(interval.high, 0.4 + c.z * 0.1, 1e-7) << "level " << c.level;
  }
}

struct TailCase {
  double k;
  double p;
  double tolerance;  // half the last digit of the published value
};

TEST(KolmogorovTail, MatchesPublishedCriticalValues) {
  for (const TailCase& c :
       {TailCase{1.0, 0.2700, 5e-5}, TailCase{1.3581, 0.0500, 5e-5},
        TailCase{1.6276, 0.0100, 5e-5}, TailCase{1.92, 0.00126, 5e-6}}) {
    EXPECT_NEAR(kolmogorovTail(c.k), c.p, c.tolerance) << "K " << c.k;
  }
}

TEST(KolmogorovTail, IsOneForSmallStatisticsAndFallsToZero) {
  EXPECT_EQ(kolmogorovTail(0), 1);
  EXPECT_EQ(kolmogorovTail(0.19), 1);
  // At 0.2 the series itself is within 1e-12 of 1, and never above it.
  EXPECT_NEAR(kolmogorovTail(0.2), 1, 1e-12);
  EXPECT_LE(kolmogorovTail(0.2), 1);
  // Far out, the first term alone: 2·exp(-2·5²).
  EXPECT_NEAR(kolmogorovTail(5), 2 * std::exp(-50.0), 1e-30);
  EXPECT_GE(kolmogorovTail(40), 0);
}

struct CriticalCase {
  double level;
  double k;  // the published critical value, to its last digit
};

TEST(CriticalKolmogorov, MatchesPublishedCriticalValues) {
  for (const CriticalCase& c :
       {CriticalCase{0.10, 1.2238}, CriticalCase{0.05, 1.3581},
        CriticalCase{0.025, 1.4802}, CriticalCase{0.01, 1.6276},
        CriticalCase{0.005, 1.7308}, CriticalCase{0.001, 1.9495}}) {
    const double k = criticalKolmogorov(c.level);
    EXPECT_NEAR(k, c.k, 5e-5) << "level " << c.level;
    // Found to far more digits than the tables give.
    EXPECT_NEAR(kolmogorovTail(k), c.level, 1e-12 * c.level)
        << "level " << c.level;
  }
}

TEST(CriticalKolmogorov, RefusesALevelItCannotReach) {
  for (const double level : {0.0, -0.01, 0.95, 1.0, std::nan("")}) {
    EXPECT_THROW(criticalKolmogorov(level), std::domain_error) << level;
  }
  // The far ends of what it takes still have a root.
  EXPECT_NEAR(kolmogorovTail(criticalKolmogorov(0.9)), 0.9, 1e-12);
  EXPECT_GT(criticalKolmogorov(1e-300), 18);
}

}  // namespace
