// Handle classes through which a plugin reads the game. Each handle is a value
// object valid for one callback; its operations and destructor live in the
// host library, so a module imports them exactly as it would from the host.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/api.h"

namespace sim {
class World;
}

struct SteamID {
  std::uint64_t ID = 0;
};

class HOST_API ActorWrapper {
 public:
  ActorWrapper(const ActorWrapper&) = delete;
  ActorWrapper& operator=(const ActorWrapper&) = delete;
  bool IsNull() const;

 protected:
  ActorWrapper(sim::World* world, bool present, const char* kind);
  ~ActorWrapper();  // releases the handle; never deleted through the base
  sim::World* world_;

 private:
  bool present_;
  const char* kind_;
};

class GameSettingPlaylistWrapper;
class PlayerControllerWrapper;
class PriWrapper;
class TeamWrapper;

class HOST_API GameEventWrapper : public ActorWrapper {
 public:
  GameSettingPlaylistWrapper GetPlaylist() const;
  PlayerControllerWrapper GetLocalPrimaryPlayer() const;

 protected:
  using ActorWrapper::ActorWrapper;
};

class HOST_API ServerWrapper : public GameEventWrapper {
 public:
  ServerWrapper(sim::World* world, bool present);
  TeamWrapper GetMatchWinner() const;
};

class HOST_API UnrealStringWrapper {
 public:
  explicit UnrealStringWrapper(sim::World* world);
  UnrealStringWrapper(const UnrealStringWrapper&) = delete;
  UnrealStringWrapper& operator=(const UnrealStringWrapper&) = delete;
  ~UnrealStringWrapper();
  std::string ToString() const;

 private:
  sim::World* world_;
};

class HOST_API GameSettingPlaylistWrapper {
 public:
  explicit GameSettingPlaylistWrapper(sim::World* world);
  GameSettingPlaylistWrapper(const GameSettingPlaylistWrapper&) = delete;
  GameSettingPlaylistWrapper& operator=(const GameSettingPlaylistWrapper&) =
      delete;
  ~GameSettingPlaylistWrapper();
  bool IsLanMatch() const;
  bool IsPrivateMatch() const;
  int GetPlaylistId() const;
  UnrealStringWrapper GetTitle() const;
  std::uint32_t GetbRanked() const;

 private:
  sim::World* world_;
};

class HOST_API PlayerControllerWrapper : public ActorWrapper {
 public:
  PlayerControllerWrapper(sim::World* world, bool present);
  PriWrapper GetPRI() const;
};

class HOST_API PlayerReplicationInfoWrapper : public ActorWrapper {
 public:
  std::uint8_t GetTeamNum() const;

 protected:
  using ActorWrapper::ActorWrapper;
};

class HOST_API PriWrapper : public PlayerReplicationInfoWrapper {
 public:
  PriWrapper(sim::World* world, bool present);
  int GetMatchGoals() const;
  int GetMatchAssists() const;
  int GetMatchSaves() const;
  int GetMatchDemolishes() const;
  int GetMatchShots() const;
  int GetMatchScore() const;
  std::uint32_t GetbMatchMVP() const;
};

class HOST_API TeamInfoWrapper : public ActorWrapper {
 public:
  std::uint8_t GetTeamNum() const;

 protected:
  using ActorWrapper::ActorWrapper;
};

class HOST_API TeamWrapper : public TeamInfoWrapper {
 public:
  TeamWrapper(sim::World* world, bool present);
};

class HOST_API MMRWrapper {
 public:
  explicit MMRWrapper(sim::World* world);
  MMRWrapper(const MMRWrapper&) = delete;
  MMRWrapper& operator=(const MMRWrapper&) = delete;
  ~MMRWrapper();
  float GetPlayerMMR(SteamID id, int playlistId) const;

 private:
  sim::World* world_;
};

// One per loaded plugin: hooks and timers registered through it belong to that
// plugin, so the host can drop them all when it releases the plugin.
class HOST_API GameWrapper {
 public:
  GameWrapper(sim::World* world, int owner);
  GameWrapper(const GameWrapper&) = delete;
  GameWrapper& operator=(const GameWrapper&) = delete;

  void HookEvent(std::string eventName,
                 std::function<void(std::string)> callback);
  void SetTimeout(std::function<void(GameWrapper*)> callback, float seconds);
  bool IsInOnlineGame() const;
  ServerWrapper GetOnlineGame() const;
  std::uint64_t GetSteamID() const;
  MMRWrapper GetMMRWrapper() const;

  int owner() const { return owner_; }

 private:
  sim::World* world_;
  int owner_;
};
