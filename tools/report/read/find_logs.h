// Which logs belong to whom: the logs in a data folder, or given as paths,
// grouped by the Steam ID in their names, each log with its pending files
// (the plugin's names and rules, from log_files.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "log_files.h"

namespace vantrelo::report {

// A log and the pending files beside it, read as the one log they settle
// into. Any of them may be missing.
struct LogSource {
  std::string name;  // the log's path as the player gave or found it
  std::filesystem::path log;
  std::optional<std::filesystem::path> pending;
  std::vector<std::pair<std::uint64_t, std::filesystem::path>> merging;
  // The file the player named, which must be there to be read.
  std::optional<std::filesystem::path> given;
};

// One player's logs. Without a Steam ID, one file whose name holds none.
struct Player {
  std::optional<std::uint64_t> steamId;
  std::vector<LogSource> sources;
};

// What names a player from one read to the next, in the page and the served
// figures alike: the Steam ID, or the one log's name when it holds none.
inline std::string playerKey(const std::optional<std::uint64_t>& steamId,
                             const std::vector<std::string>& names) {
  if (steamId) return std::to_string(*steamId);
  return names.empty() ? std::string() : names.front();
}

// A file whose name follows the plugin's rules, and what its name says.
struct NamedFile {
  std::filesystem::directory_entry entry;
  logfiles::FileName name;
};

// The files in `folder` named as a log, a pending file or a merge, of any
// player and any type, in the order the folder lists them; none when it
// cannot be listed. Every listing of logs goes through here.
std::vector<NamedFile> logFilesIn(const std::filesystem::path& folder);

// The folder the logs are looked for in: DIR/bakkesmod/data when DIR is a
// game folder holding it, else DIR.
std::filesystem::path dataFolder(const std::filesystem::path& dir);

// The folder read when none is named: the game's data folder under the
// current one (the game's folder), by the plugin's own name for it.
std::filesystem::path defaultDataFolder();

// The folders whose logs are read: with LOG arguments alone, none; else the
// data folder of --data-dir DIR, or defaultDataFolder(). `waiting` (--serve,
// which waits for logs to appear): a DIR without the data folder yet gives
// both the data folder in DIR and DIR, as the game may create the former
// later.
std::vector<std::filesystem::path> searchFolders(
    const std::vector<std::string>& files, const std::string& dataDir,
    bool waiting);

// The folders to watch for changes: `searched`, and the folders of named
// logs, where their pending files appear.
std::vector<std::filesystem::path> watchedFolders(
    const std::vector<std::string>& files,
    const std::vector<std::filesystem::path>& searched);

// The named files as paths.
std::vector<std::filesystem::path> namedPaths(
    const std::vector<std::string>& files);

// The players of the named files and of the logs in the folders.
std::vector<Player> playersIn(
    const std::vector<std::string>& files,
    const std::vector<std::filesystem::path>& folders);

// Every player with a log or a pending file in `folder`, by Steam ID;
// other files are left alone. Nothing when the folder does not exist.
std::vector<Player> findPlayers(const std::filesystem::path& folder);

// The given files grouped by Steam ID, players in the order first given;
// a log's pending files come with it, and a pending file brings its log.
// Paths are UTF-8 text.
std::vector<Player> groupFiles(const std::vector<std::string>& files);

// Both lists as one: a player in both gets the sources of both, each
// source once.
void mergePlayers(std::vector<Player>& into, std::vector<Player> more);

}  // namespace vantrelo::report
