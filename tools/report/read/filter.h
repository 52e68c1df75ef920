// The filters a player can set: matches on or after a time (--since), and
// matches of some playlists (--playlist).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "read/log_time.h"
#include "read/match.h"

namespace vantrelo::report {

struct Filter {
  std::optional<LocalTime> since;  // keep matches at or after
  // Keep matches in any of these playlists: an integer is a playlist id,
  // anything else a title, compared without regard to ASCII case.
  std::vector<std::string> playlists;
};

class MatchFilter {
 public:
  explicit MatchFilter(const Filter& filter);
  bool keep(const Match& match);
  // Whether a match that keep() refused is only too early: in a wanted
  // playlist, before --since. Its rating is where the first session's
  // change starts.
  bool onlyEarlier(const Match& match) const;
  // The --playlist values that no kept match had.
  std::vector<std::string> unmatched() const;

 private:
  struct Wanted {
    std::string value;
    std::optional<std::int32_t> id;
    bool matched = false;
  };
  static bool hits(const Wanted& wanted, const Match& match);
  bool tooEarly(const Match& match) const;
  bool anyWanted(const Match& match) const;

  std::optional<LocalTime> since_;
  std::vector<Wanted> wanted_;
};

}  // namespace vantrelo::report
