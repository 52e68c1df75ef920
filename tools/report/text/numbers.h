// Numbers as the report writes them, in every output alike: fixed decimals,
// percentages, signed changes. Knows nothing of logs or figures.
#pragma once

#include <cstdint>
#include <string>

namespace vantrelo::report {

// `value` with `decimals` decimals, as printf's %.*f writes it (ties to
// even): for coordinates and per-match averages, where no one reads a tie.
std::string fixed(double value, int decimals);

// `part` of `whole` as a percent with `decimals` decimals, an exact half
// rounded away from zero (5 of 40: "13"; 1 of 16 with one decimal: "6.3").
// Every percentage a player reads goes through here, so a bar, a range and
// a sentence naming the same group cannot disagree.
std::string percent(std::uint64_t part, std::uint64_t whole, int decimals = 0);
// A fraction that is not a ratio of counts (an interval's end), rounded the
// same way.
std::string percent(double fraction, int decimals = 0);

std::string winPercent(std::uint64_t wins, std::uint64_t matches);  // "62.5%"
std::string perMatch(std::int64_t total, std::uint64_t matches);    // "1.25"
std::string signedChange(std::int64_t change);  // "+5", "0", "-3"
// A count with its thousands set apart, as a sentence reads it: "2,900".
std::string grouped(std::uint64_t count);
// A difference with `decimals` decimals, signed unless it rounds to nothing:
// "+0.66", "-0.31", "0.00".
std::string signedFixed(double value, int decimals);
// A difference of two fractions in percentage points, rounded as percent()
// rounds and signed the same way: "+12", "-3", "0".
std::string signedPoints(double difference, int decimals = 0);

}  // namespace vantrelo::report
