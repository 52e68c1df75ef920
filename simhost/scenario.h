// A simhost scenario: JSON Lines read into a list of steps, checked whole
// before anything runs, so a bad line never leaves a half-played evening.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/world.h"

namespace simhost {

// The longest "after" or "wait" a scenario may ask for: a year, which keeps
// the clock and a real-time wait far from any overflow.
inline constexpr double kMaxSeconds = 365.0 * 24 * 60 * 60;
inline constexpr double kDefaultAfterSeconds = 300.0;

struct Step {
  enum class Kind { kMatch, kWait, kOnload, kReload, kHideData, kRestoreData };
  Kind kind = Kind::kWait;
  int line = 0;
  // kMatch: the state the match ends in and the rating GetPlayerMMR reports
  // for its Steam ID and playlist from then on.
  sim::MatchState match;
  float mmr = 1000.0f;
  // kMatch: the clock advance after the event; kWait: the advance.
  double seconds = 0.0;
};

// What is wrong with a scenario, and on which line (1-based).
class ScenarioError : public std::runtime_error {
 public:
  ScenarioError(int line, const std::string& what)
      : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Reads a whole scenario; throws ScenarioError at the first bad line.
std::vector<Step> parseScenario(std::string_view text);

// The evening bundled into simhost.
extern const char* const kBundledScenario;

}  // namespace simhost
