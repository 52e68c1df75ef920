// Number formatting with the rounding each kind of figure needs.
#include "text/numbers.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace vantrelo::report {

namespace {

std::uint64_t tenToThe(int decimals) {
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  return scale;
}

// `scaled` hundredths-and-below as text: 63 with one decimal is "6.3".
std::string withPoint(std::uint64_t scaled, int decimals) {
  std::string digits = std::to_string(scaled);
  if (decimals <= 0) return digits;
  const auto places = static_cast<std::size_t>(decimals);
  if (digits.size() <= places) {
    digits.insert(0, places + 1 - digits.size(), '0');
  }
  digits.insert(digits.size() - places, ".");
  return digits;
}

// The size's text with the value's sign, none when it reads as zero.
std::string signedText(double value, const std::string& size) {
  if (size.find_first_not_of("0.") == std::string::npos) return size;
  return (value > 0 ? "+" : "-") + size;
}

}  // namespace

std::string fixed(double value, int decimals) {
  // to_chars rounds exactly as printf does, at a tenth of its cost: the
  // chart writes thousands of coordinates.
  char text[64];
  const auto end = std::to_chars(std::begin(text), std::end(text), value,
                                 std::chars_format::fixed, decimals)
                       .ptr;
  return std::string(text, end);
}

std::string percent(std::uint64_t part, std::uint64_t whole, int decimals) {
  if (whole == 0) return withPoint(0, decimals);
  // In integers, so that a half is exactly a half: round(x) = floor(x + 1/2).
  const std::uint64_t scaled = 100 * tenToThe(decimals) * part;
  return withPoint((2 * scaled + whole) / (2 * whole), decimals);
}

std::string percent(double fraction, int decimals) {
  const double scaled =
      fraction * 100 * static_cast<double>(tenToThe(decimals));
  // std::round takes halves away from zero; a share is never negative.
  return withPoint(static_cast<std::uint64_t>(std::round(std::fmax(0, scaled))),
                   decimals);
}

std::string winPercent(std::uint64_t wins, std::uint64_t matches) {
  return percent(wins, matches, 1) + "%";
}

std::string perMatch(std::int64_t total, std::uint64_t matches) {
  return fixed(static_cast<double>(total) / static_cast<double>(matches), 2);
}

std::string signedChange(std::int64_t change) {
  return change > 0 ? "+" + std::to_string(change) : std::to_string(change);
}

std::string grouped(std::uint64_t count) {
  std::string digits = std::to_string(count);
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, ",");
  }
  return digits;
}

std::string signedFixed(double value, int decimals) {
  return signedText(value, fixed(std::fabs(value), decimals));
}

std::string signedPoints(double difference, int decimals) {
  return signedText(difference, percent(std::fabs(difference), decimals));
}

}  // namespace vantrelo::report
