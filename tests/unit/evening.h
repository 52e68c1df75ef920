// The evening of matches behind tests/unit/golden/evening.csv: played by the
// unit tests through the plugin's source and by the Windows tests through the
// shipped DLL, so both builds are held to the same bytes.
#pragma once

#include <cstdint>

#include "host/world.h"

namespace evening {

struct Match {
  int playlistId;
  const char* title;
  std::uint32_t ranked;
  std::uint8_t team;
  int goals, assists, saves, shots, score;
  std::uint32_t mvp;
  float rating;
};

inline constexpr Match kMatches[] = {
    {11, "Ranked Doubles", 1, 0, 2, 1, 1, 4, 480, 1, 1012.4f},
    {11, "Ranked Doubles", 1, 1, 0, 0, 3, 1, 210, 0, 1003.0f},
    {6, "Casual Standard", 0, 0, 1, 2, 0, 3, 350, 0, 812.0f},
    {13, "Ranked Standard, 3v3", 1, 0, 3, 0, 2, 6, 702, 1, 1100.6f},
};

// Ends each match in turn, five minutes apart, so every completion runs.
inline void play(sim::World& world) {
  for (const Match& m : kMatches) {
    world.match.playlistId = m.playlistId;
    world.match.playlistTitle = m.title;
    world.match.ranked = m.ranked;
    world.match.playerTeam = m.team;
    world.match.goals = m.goals;
    world.match.assists = m.assists;
    world.match.saves = m.saves;
    world.match.shots = m.shots;
    world.match.score = m.score;
    world.match.mvp = m.mvp;
    world.setRating(world.match.steamId, m.playlistId, m.rating);
    world.fireEvent(sim::kMatchEndedEvent);
    world.advance(300.0);
  }
}

}  // namespace evening
