// The Vantrelo module: the record and entry points the host loads it by, the
// match-end capture, the deferred completion and the match log writer.
#include "Vantrelo.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <limits>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "host/wrappers.h"

namespace {

constexpr const char* kMatchEndedEvent =
    "Function TAGame.GameEvent_Soccar_TA.EventMatchEnded";
constexpr float kRatingDelaySeconds = 6.0f;
constexpr const char* kLogPathPrefix = "./bakkesmod/data/Vantrelo-Matches-";

// Base 10, no padding, sign only when negative, whatever the locale.
template <typename Integer>
std::string decimal(Integer value) {
  char text[24];
  const auto end = std::to_chars(std::begin(text), std::end(text), value).ptr;
  return std::string(text, end);
}

// Local wall-clock time; empty when the clock cannot be read or converted.
std::string localTimestamp() {
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return {};
  std::tm local{};
#if defined(_WIN32)
  if (localtime_s(&local, &now) != 0) return {};
#else
  if (localtime_r(&now, &local) == nullptr) return {};
#endif
  char text[32];
  const std::size_t length =
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, length);
}

// A suffix no other writer picks at the same moment.
std::string uniqueSuffix() {
  auto bits = static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    bits ^= static_cast<std::uint64_t>(std::random_device{}()) << 32;
  } catch (...) {
    // No random source: the clock alone still tells writers apart.
  }
  return decimal(bits);
}

// Truncates toward zero. A rating that is not a number or does not fit in 32
// bits has no integer part to keep and is written as the lowest value.
std::int32_t wholeRating(float rating) {
  const auto value = static_cast<double>(rating);
  if (value > -2147483649.0 && value < 2147483648.0) {
    return static_cast<std::int32_t>(value);
  }
  return std::numeric_limits<std::int32_t>::min();
}

// RFC 4180: only a field holding a separator, a quote or a line break is
// quoted, so every other field is written exactly as it always was.
void appendField(std::string& line, const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    line += field;
    return;
  }
  line += '"';
  for (const char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

BakkesMod::Plugin::PluginOwner instanceOwner;

}  // namespace

std::string csvRow(const MatchRecord& record, Cells cells) {
  std::string line;
  const char* separator = "";
  for (const auto& [name, value] : record) {
    line += separator;
    separator = ",";
    appendField(line, cells == Cells::kNames ? name : value);
  }
  line += "\r\n";
  return line;
}

// What the host runs six seconds after a qualifying match ended. It refers to
// the plugin without owning it, so a completion that outlives its plugin
// does nothing.
struct DeferredCompletion {
  std::weak_ptr<Vantrelo> plugin;
  std::uint64_t steamId;
  int playlistId;
  std::uint64_t capture;
  MatchRecord record;

  // Runs once, so it hands its record on rather than copying it.
  void operator()(GameWrapper* game) {
    const std::shared_ptr<Vantrelo> self = plugin.lock();
    if (!self || game == nullptr) return;
    try {
      self->completeMatch(*game, steamId, playlistId, capture,
                          std::move(record));
    } catch (...) {
      // Nothing may escape into the game; the match just gets no row.
    }
  }
};

Vantrelo::Vantrelo() {
  // Unbuffered, so each row reaches the file in the one write that makes it.
  logStream.rdbuf()->pubsetbuf(nullptr, 0);
}

Vantrelo::~Vantrelo() {
  try {
    if (!waiting.empty()) appendWaitingRows();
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
  matchRecord["Timestamp"] = localTimestamp();
  const std::uint8_t winningTeam = winner.GetTeamNum();
  const std::uint8_t playerTeam = stats.GetTeamNum();
  matchRecord["Win"] = std::string(1, winningTeam == playerTeam ? '1' : '0');
  const int playlistId = playlist.GetPlaylistId();
  matchRecord["Playlist ID"] = decimal(playlistId);
  UnrealStringWrapper title = playlist.GetTitle();
  matchRecord["Playlist"] = title.ToString();
  matchRecord["Ranked"] = decimal(playlist.GetbRanked());
  matchRecord["Goals"] = decimal(stats.GetMatchGoals());
  matchRecord["Assists"] = decimal(stats.GetMatchAssists());
  matchRecord["Saves"] = decimal(stats.GetMatchSaves());
  matchRecord["Demos"] = decimal(stats.GetMatchDemolishes());
  matchRecord["Shots"] = decimal(stats.GetMatchShots());
  matchRecord["Score"] = decimal(stats.GetMatchScore());
  matchRecord["MVP"] = decimal(stats.GetbMatchMVP());

  const std::uint64_t steamId = gameHandle->GetSteamID();
  gameHandle->SetTimeout(DeferredCompletion{weak_from_this(), steamId,
                                            playlistId, captures, matchRecord},
                         kRatingDelaySeconds);
}

void Vantrelo::completeMatch(GameWrapper& game, std::uint64_t steamId,
                             int playlistId, std::uint64_t capture,
                             MatchRecord record) {
  float rating = 0.0f;
  {
    MMRWrapper ratings = game.GetMMRWrapper();
    rating = ratings.GetPlayerMMR(SteamID{steamId}, playlistId);
  }
  std::string mmr = decimal(wholeRating(rating));
  if (capture == captures) matchRecord["MMR"] = mmr;
  record["MMR"] = std::move(mmr);

  if (header.empty()) header = csvRow(record, Cells::kNames);
  waiting.push_back({kLogPathPrefix + decimal(steamId) + ".csv",
                     csvRow(record, Cells::kValues)});
  appendWaitingRows();
}

void Vantrelo::appendWaitingRows() {
  // All waiting rows of one log go in one append, oldest first; a log that
  // cannot take them keeps them all, so its order never changes.
  std::vector<std::string> tried;
  std::vector<std::string> appended;
  for (const Row& row : waiting) {
    if (std::find(tried.begin(), tried.end(), row.path) != tried.end()) {
      continue;
    }
    tried.push_back(row.path);
    if (appendToLog(row.path)) appended.push_back(row.path);
  }
  waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                               [&](const Row& row) {
                                 return std::find(appended.begin(),
                                                  appended.end(),
                                                  row.path) != appended.end();
                               }),
                waiting.end());
  while (waiting.size() > kMaxWaitingRows) waiting.pop_front();
}

std::string Vantrelo::waitingBytes(const std::string& path,
                                   bool withHeader) const {
  std::string bytes;
  for (const Row& row : waiting) {
    if (row.path != path) continue;
    if (withHeader && bytes.empty()) bytes = header;
    bytes += row.values;
  }
  return bytes;
}

bool Vantrelo::writeAndClose(const std::string& bytes) {
  logStream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  logStream.flush();
  const bool written = logStream.good();
  logStream.close();
  return written && !logStream.fail();
}

bool Vantrelo::createLog(const std::string& path) {
  // Written whole under a name of its own, then linked into place: the link
  // fails when another writer made the log first, so no log ever gets two
  // headers and none is seen half made.
  const std::string draft = path + ".new-" + uniqueSuffix();
  logStream.clear();
  logStream.open(draft, std::ios::binary | std::ios::trunc);
  if (!logStream.is_open()) return false;
  const bool written = writeAndClose(waitingBytes(path, true));
  std::error_code linkError;
  if (written) std::filesystem::create_hard_link(draft, path, linkError);
  std::error_code ignored;
  std::filesystem::remove(draft, ignored);
  return written && !linkError;
}

bool Vantrelo::appendToLog(const std::string& path) {
  std::error_code statError;
  const std::uintmax_t size = std::filesystem::file_size(path, statError);
  if (statError == std::errc::no_such_file_or_directory && createLog(path)) {
    return true;
  }
  logStream.clear();
  logStream.open(path, std::ios::binary | std::ios::app);
  if (!logStream.is_open()) return false;
  // An empty log starts with its header. The size is asked again only when
  // the stat could not tell it; a log that cannot be sized gets no header
  // rather than one in its middle.
  const std::streamoff sizeBefore =
      statError ? std::streamoff(logStream.rdbuf()->pubseekoff(0, std::ios::end,
                                                               std::ios::out))
                : static_cast<std::streamoff>(size);
  const std::string bytes = waitingBytes(path, sizeBefore == 0);
  if (writeAndClose(bytes)) return true;
  if (sizeBefore >= 0) {
    takeBackPart(path, static_cast<std::uintmax_t>(sizeBefore), bytes);
  }
  return false;
}

void Vantrelo::takeBackPart(const std::string& path, std::uintmax_t from,
                            const std::string& bytes) {
  // A failed append may still have put the start of its rows in the log.
  // They stay waiting and go again whole, so that start is cut off, but only
  // while the log ends in it: rows another writer appended since are theirs.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size <= from || size - from > bytes.size()) return;
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  {
    std::ifstream log(path, std::ios::binary);
    log.seekg(static_cast<std::streamoff>(from));
    if (!log.read(tail.data(), static_cast<std::streamsize>(tail.size()))) {
      return;
    }
  }
  if (bytes.compare(0, tail.size(), tail) == 0) {
    std::filesystem::resize_file(path, from, error);
  }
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
