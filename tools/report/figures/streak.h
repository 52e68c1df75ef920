// A run of equal results and the longest runs of each, kept match by match:
// over all matches, per playlist, and within a session.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vantrelo::report {

// The run of equal results that the latest match belongs to, and the
// longest runs of wins and of losses.
struct Streak {
  bool win = false;
  std::uint64_t length = 0;  // 0: no matches
  std::uint64_t longestWins = 0;
  std::uint64_t longestLosses = 0;

  void add(bool won) {
    if (length > 0 && win == won) {
      ++length;
    } else {
      win = won;
      length = 1;
    }
    std::uint64_t& longest = won ? longestWins : longestLosses;
    longest = std::max(longest, length);
  }
};

}  // namespace vantrelo::report
