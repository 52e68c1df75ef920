// Handle operations: each reads the simulated match and, when tracing is on,
// notes its own name so tests can see which host calls a plugin made.
#include "host/wrappers.h"

#include <utility>

#include "host/world.h"

// The handle stores pointers only: operations read the match as it stands when they are called,
// and `kind` must outlive the handle, which the string literals passed by the derived classes do.
ActorWrapper::ActorWrapper(sim::World* world, bool present, const char* kind)
    : world_(world), present_(present), kind_(kind) {}

// The derived handles declare no destructor of their own, so each release is recorded once, here,
// under the name its constructor passed down, such as "~ServerWrapper".
ActorWrapper::~ActorWrapper() { world_->record(kind_); }

// Presence is fixed when the handle is made; changing the match flags later affects only handles
// obtained afterwards.
bool ActorWrapper::IsNull() const {
  world_->record("ActorWrapper::IsNull");
  return !present_;
}

// Handles cannot be copied, so this relies on the returned temporary being built directly in the
// caller's variable. That also keeps the trace to one release per handle. A playlist handle has no
// null state to check.
GameSettingPlaylistWrapper GameEventWrapper::GetPlaylist() const {
  world_->record("GameEventWrapper::GetPlaylist");
  return GameSettingPlaylistWrapper(world_);
}

PlayerControllerWrapper GameEventWrapper::GetLocalPrimaryPlayer() const {
  world_->record("GameEventWrapper::GetLocalPrimaryPlayer");
  return PlayerControllerWrapper(world_, world_->match.hasPlayer);
}

ServerWrapper::ServerWrapper(sim::World* world, bool present)
    : GameEventWrapper(world, present, "~ServerWrapper") {}

// The handle is null when the match has no winner, which the plugin treats as a match not to
// record.
TeamWrapper ServerWrapper::GetMatchWinner() const {
  world_->record("ServerWrapper::GetMatchWinner");
  return TeamWrapper(world_, world_->match.hasWinner);
}

UnrealStringWrapper::UnrealStringWrapper(sim::World* world) : world_(world) {}

UnrealStringWrapper::~UnrealStringWrapper() {
  world_->record("~UnrealStringWrapper");
}

// Returns its own copy of the title, so the text stays usable after the handle is released.
std::string UnrealStringWrapper::ToString() const {
  world_->record("UnrealStringWrapper::ToString");
  return world_->match.playlistTitle;
}

GameSettingPlaylistWrapper::GameSettingPlaylistWrapper(sim::World* world)
    : world_(world) {}

GameSettingPlaylistWrapper::~GameSettingPlaylistWrapper() {
  world_->record("~GameSettingPlaylistWrapper");
}

bool GameSettingPlaylistWrapper::IsLanMatch() const {
  world_->record("GameSettingPlaylistWrapper::IsLanMatch");
  return world_->match.lan;
}

bool GameSettingPlaylistWrapper::IsPrivateMatch() const {
  world_->record("GameSettingPlaylistWrapper::IsPrivateMatch");
  return world_->match.privateMatch;
}

int GameSettingPlaylistWrapper::GetPlaylistId() const {
  world_->record("GameSettingPlaylistWrapper::GetPlaylistId");
  return world_->match.playlistId;
}

// The title is a handle with its own release, so reading it traces GetTitle, ToString and later
// ~UnrealStringWrapper.
UnrealStringWrapper GameSettingPlaylistWrapper::GetTitle() const {
  world_->record("GameSettingPlaylistWrapper::GetTitle");
  return UnrealStringWrapper(world_);
}

std::uint32_t GameSettingPlaylistWrapper::GetbRanked() const {
  world_->record("GameSettingPlaylistWrapper::GetbRanked");
  return world_->match.ranked;
}

PlayerControllerWrapper::PlayerControllerWrapper(sim::World* world,
                                                 bool present)
    : ActorWrapper(world, present, "~PlayerControllerWrapper") {}

// Depends on hasPri alone, not on whether this controller is present, so a test can give a present
// player with null stats.
PriWrapper PlayerControllerWrapper::GetPRI() const {
  world_->record("PlayerControllerWrapper::GetPRI");
  return PriWrapper(world_, world_->match.hasPri);
}

// The player's side of the win test: the plugin compares this with the winning team's number, so 0
// against 0 is a win and 0 against 1 a loss.
std::uint8_t PlayerReplicationInfoWrapper::GetTeamNum() const {
  world_->record("PlayerReplicationInfoWrapper::GetTeamNum");
  return world_->match.playerTeam;
}

PriWrapper::PriWrapper(sim::World* world, bool present)
    : PlayerReplicationInfoWrapper(world, present, "~PriWrapper") {}

// Like the other statistics below, this reads the match without checking presence, so a null
// handle still yields the number; callers must test IsNull first.
int PriWrapper::GetMatchGoals() const {
  world_->record("PriWrapper::GetMatchGoals");
  return world_->match.goals;
}

int PriWrapper::GetMatchAssists() const {
  world_->record("PriWrapper::GetMatchAssists");
  return world_->match.assists;
}

int PriWrapper::GetMatchSaves() const {
  world_->record("PriWrapper::GetMatchSaves");
  return world_->match.saves;
}

int PriWrapper::GetMatchDemolishes() const {
  world_->record("PriWrapper::GetMatchDemolishes");
  return world_->match.demolishes;
}

int PriWrapper::GetMatchShots() const {
  world_->record("PriWrapper::GetMatchShots");
  return world_->match.shots;
}

int PriWrapper::GetMatchScore() const {
  world_->record("PriWrapper::GetMatchScore");
  return world_->match.score;
}

std::uint32_t PriWrapper::GetbMatchMVP() const {
  world_->record("PriWrapper::GetbMatchMVP");
  return world_->match.mvp;
}

// The handle holds no team number of its own. It reports the winner's, which fits because
// GetMatchWinner is what hands out team handles here.
std::uint8_t TeamInfoWrapper::GetTeamNum() const {
  world_->record("TeamInfoWrapper::GetTeamNum");
  return world_->match.winnerTeam;
}

TeamWrapper::TeamWrapper(sim::World* world, bool present)
    : TeamInfoWrapper(world, present, "~TeamWrapper") {}

MMRWrapper::MMRWrapper(sim::World* world) : world_(world) {}

MMRWrapper::~MMRWrapper() { world_->record("~MMRWrapper"); }

// The rating is looked up at the time of the call, so one set between the match's end and the
// delayed completion is the one reported. A pair never set gives 0.
float MMRWrapper::GetPlayerMMR(SteamID id, int playlistId) const {
  world_->record("MMRWrapper::GetPlayerMMR");
  return world_->rating(id.ID, playlistId);
}

GameWrapper::GameWrapper(sim::World* world, int owner)
    : world_(world), owner_(owner) {}

// Tags the hook with this wrapper's owner number, by which dropOwner later finds it.
void GameWrapper::HookEvent(std::string eventName,
                            std::function<void(std::string)> callback) {
  world_->record("GameWrapper::HookEvent");
  world_->addHook(owner_, std::move(eventName), std::move(callback));
}

// The timer keeps this raw pointer and passes it to the callback, so the wrapper must live until
// the timer has run or its owner has been dropped.
void GameWrapper::SetTimeout(std::function<void(GameWrapper*)> callback,
                             float seconds) {
  world_->record("GameWrapper::SetTimeout");
  world_->addTimer(owner_, this, std::move(callback), seconds);
}

bool GameWrapper::IsInOnlineGame() const {
  world_->record("GameWrapper::IsInOnlineGame");
  return world_->match.inOnlineGame;
}

// hasOnlineGame is separate from the flag IsInOnlineGame reads, so a test can report an online
// game and still hand out a null server.
ServerWrapper GameWrapper::GetOnlineGame() const {
  world_->record("GameWrapper::GetOnlineGame");
  return ServerWrapper(world_, world_->match.hasOnlineGame);
}

std::uint64_t GameWrapper::GetSteamID() const {
  world_->record("GameWrapper::GetSteamID");
  return world_->match.steamId;
}

MMRWrapper GameWrapper::GetMMRWrapper() const {
  world_->record("GameWrapper::GetMMRWrapper");
  return MMRWrapper(world_);
}
