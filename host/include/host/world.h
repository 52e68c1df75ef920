// The simulated game behind the handles: match state that tests and simhost
// set, event hooks, and one-shot timers on a virtual clock they advance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/api.h"

class GameWrapper;

namespace sim {

// What the handles report about the match that just ended. The defaults
// describe a qualifying online ranked match.
struct MatchState {
  bool inOnlineGame = true;
  bool hasOnlineGame = true;
  bool lan = false;
  bool privateMatch = false;
  int playlistId = 11;
  std::string playlistTitle = "Ranked Doubles";
  std::uint32_t ranked = 1;
  bool hasPlayer = true;
  bool hasPri = true;
  std::uint8_t playerTeam = 0;
  bool hasWinner = true;
  std::uint8_t winnerTeam = 0;
  int goals = 0;
  int assists = 0;
  int saves = 0;
  int demolishes = 0;
  int shots = 0;
  int score = 0;
  std::uint32_t mvp = 0;
  std::uint64_t steamId = 76561198000000000ULL;
};

inline constexpr const char* kMatchEndedEvent =
    "Function TAGame.GameEvent_Soccar_TA.EventMatchEnded";

class HOST_API World {
 public:
  World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  MatchState match;

  // The rating GetPlayerMMR reports; 0 for a pair never set.
  void setRating(std::uint64_t steamId, int playlistId, float rating);
  float rating(std::uint64_t steamId, int playlistId) const;

  // A fresh GameWrapper for one plugin; everything registered through it
  // belongs to `owner`.
  std::shared_ptr<GameWrapper> makeGameWrapper(int owner);
  // Forgets the owner's hooks and pending timers, as the host does when it
  // releases a plugin.
  void dropOwner(int owner);

  // Calls every hook on `eventName`, in the order they were registered.
  void fireEvent(const std::string& eventName);
  std::size_t hookCount(const std::string& eventName) const;

  double now() const { return now_; }
  // Moves the clock forward, running each timer that falls due on the way,
  // one at a time, earliest first (ties in the order they were set).
  void advance(double seconds);
  // Advances until no timer is pending.
  void runPending();
  std::size_t pendingTimers() const { return timers_.size(); }
  // Due time of the earliest pending timer; only valid when one is pending.
  double nextDue() const;

  // When on, every host operation a plugin calls is appended to `trace`
  // under its qualified name ("~ServerWrapper" for a release).
  bool tracing = false;
  std::vector<std::string> trace;
  void record(const char* operation);

  void addHook(int owner, std::string eventName,
               std::function<void(std::string)> callback);
  void addTimer(int owner, GameWrapper* game,
                std::function<void(GameWrapper*)> callback, float seconds);

 private:
  struct Hook {
    std::uint64_t id;
    int owner;
    std::string eventName;
    std::function<void(std::string)> callback;
  };
  struct Timer {
    double due;
    std::uint64_t seq;
    int owner;
    GameWrapper* game;
    std::function<void(GameWrapper*)> callback;
  };

  // Index of the timer to run next: earliest due, then earliest set.
  std::size_t earliest() const;

  std::map<std::pair<std::uint64_t, int>, float> ratings_;
  std::vector<Hook> hooks_;
  std::vector<Timer> timers_;
  std::uint64_t nextId_ = 1;
  double now_ = 0.0;
};

}  // namespace sim
