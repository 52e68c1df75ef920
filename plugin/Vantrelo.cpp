// The Vantrelo module: the record and entry points the host loads it by, the
// match-end hook and capture, and the deferred completion that hands each
// match's row to the log writer.
#include "Vantrelo.h"

#include <utility>

#include "host/wrappers.h"

namespace {

constexpr const char* kMatchEndedEvent =
    "Function TAGame.GameEvent_Soccar_TA.EventMatchEnded";
constexpr float kRatingDelaySeconds = 6.0f;

BakkesMod::Plugin::PluginOwner instanceOwner;

}  // namespace

// What the host runs six seconds after a qualifying match ended. It refers to
// the plugin without owning it, so a completion that outlives its plugin
// does nothing; the match it stands for waits in the plugin.
struct DeferredCompletion {
  std::weak_ptr<Vantrelo> plugin;
  std::uint64_t capture;
  int playlistId;

  void operator()(GameWrapper* game) {
    const std::shared_ptr<Vantrelo> self = plugin.lock();
    if (!self || game == nullptr) return;
    try {
      self->completeMatch(*game, capture, playlistId);
    } catch (...) {
      // Nothing may escape into the game; the match just gets no row.
    }
  }
};

Vantrelo::Vantrelo() = default;

Vantrelo::~Vantrelo() { finish(); }

void Vantrelo::onUnload() { finish(); }

void Vantrelo::finish() {
  try {
    // A game closed within six seconds of a match's end still keeps that
    // match, its rating unknown.
    for (auto& [capture, match] : awaiting) {
      match.record[logcolumn::kMmr] = decimal(kNoRating);
      writer.add(match.steamId, csvRow(match.record, Cells::kValues));
    }
    awaiting.clear();
    writer.flush();
  } catch (...) {
    // The game is shutting the plugin down; there is no one left to tell.
  }
}

void Vantrelo::onLoad() {
  // A second registration would capture every match twice.
  if (hooked) return;
  std::weak_ptr<Vantrelo> self = weak_from_this();
  gameHandle->HookEvent(kMatchEndedEvent, [self](std::string eventName) {
    const std::shared_ptr<Vantrelo> plugin = self.lock();
    if (!plugin) return;
    try {
      plugin->onMatchEnded(std::move(eventName));
    } catch (...) {
      // Nothing may escape into the game; the match just gets no row.
    }
  });
  hooked = true;
}

void Vantrelo::onMatchEnded(std::string /*eventName*/) {
  if (!gameHandle->IsInOnlineGame()) return;
  ServerWrapper server = gameHandle->GetOnlineGame();
  if (server.IsNull()) return;
  GameSettingPlaylistWrapper playlist = server.GetPlaylist();
  if (playlist.IsLanMatch() || playlist.IsPrivateMatch()) return;
  PlayerControllerWrapper player = server.GetLocalPrimaryPlayer();
  if (player.IsNull()) return;
  PriWrapper stats = player.GetPRI();
  if (stats.IsNull()) return;
  TeamWrapper winner = server.GetMatchWinner();
  if (winner.IsNull()) return;

  matchRecord.clear();
  ++captures;
  matchRecord[logcolumn::kTimestamp] = localTimestamp();
  const std::uint8_t winningTeam = winner.GetTeamNum();
  const std::uint8_t playerTeam = stats.GetTeamNum();
  matchRecord[logcolumn::kWin] =
      std::string(1, winningTeam == playerTeam ? '1' : '0');
  const int playlistId = playlist.GetPlaylistId();
  matchRecord[logcolumn::kPlaylistId] = decimal(playlistId);
  UnrealStringWrapper title = playlist.GetTitle();
  matchRecord[logcolumn::kPlaylist] = title.ToString();
  matchRecord[logcolumn::kRanked] = decimal(playlist.GetbRanked());
  matchRecord[logcolumn::kGoals] = decimal(stats.GetMatchGoals());
  matchRecord[logcolumn::kAssists] = decimal(stats.GetMatchAssists());
  matchRecord[logcolumn::kSaves] = decimal(stats.GetMatchSaves());
  matchRecord[logcolumn::kDemos] = decimal(stats.GetMatchDemolishes());
  matchRecord[logcolumn::kShots] = decimal(stats.GetMatchShots());
  matchRecord[logcolumn::kScore] = decimal(stats.GetMatchScore());
  matchRecord[logcolumn::kMvp] = decimal(stats.GetbMatchMVP());

  const std::uint64_t steamId = gameHandle->GetSteamID();
  awaiting[captures] = {steamId, matchRecord};
  gameHandle->SetTimeout(
      DeferredCompletion{weak_from_this(), captures, playlistId},
      kRatingDelaySeconds);
}

void Vantrelo::completeMatch(GameWrapper& game, std::uint64_t capture,
                             int playlistId) {
  const auto match = awaiting.find(capture);
  if (match == awaiting.end()) return;
  Awaiting completed = std::move(match->second);
  awaiting.erase(match);
  float rating = 0.0f;
  {
    MMRWrapper ratings = game.GetMMRWrapper();
    rating = ratings.GetPlayerMMR(SteamID{completed.steamId}, playlistId);
  }
  std::string mmr = decimal(wholeRating(rating));
  if (capture == captures) matchRecord[logcolumn::kMmr] = mmr;
  completed.record[logcolumn::kMmr] = std::move(mmr);
  writer.add(completed.steamId, csvRow(completed.record, Cells::kValues));
  writer.flush();
}

extern "C" PLUGIN_EXPORT std::uintptr_t getPlugin() {
  if (!instanceOwner) instanceOwner = std::make_shared<Vantrelo>();
  return reinterpret_cast<std::uintptr_t>(&instanceOwner);
}

extern "C" PLUGIN_EXPORT void deleteMe() {
  // Empty the module's owner before the reference goes, so a destructor that
  // runs now already finds no instance.
  BakkesMod::Plugin::PluginOwner released = std::move(instanceOwner);
}

extern "C" PLUGIN_EXPORT const BakkesMod::Plugin::PluginRecord exports = {
    BakkesMod::Plugin::kApiBuild,
    0,
    __FILE__,
    "Vantrelo",
    "Vantrelo",
    "1.1",
    0,
    &getPlugin,
    &deleteMe};
