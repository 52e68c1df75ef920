// Finding and grouping logs by the plugin's own file-name rules.
#include "read/find_logs.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "text/utf8.h"

namespace vantrelo::report {

namespace fs = std::filesystem;

namespace {

// The same folder, however it was written, for telling sources apart.
fs::path sameFolder(const fs::path& folder) {
  // weakly_canonical also resolves a path whose last parts do not exist, so a folder still to be
  // created compares equal in its different spellings. A bare file name has an empty parent, which
  // stands for the current folder. On an error the path is compared as it was written.
  std::error_code error;
  const fs::path canonical =
      fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, error);
  return error ? folder : canonical;
}

// The log of `steamId` in `folder` and its pending files there.
LogSource sourceIn(const fs::path& folder, std::uint64_t steamId,
                   std::string name) {
  LogSource source;
  source.name = std::move(name);
  // Set whether or not the log exists: pending files alone still make a source.
  source.log = folder / logfiles::logName(steamId);
  std::error_code error;
  for (const NamedFile& file :
       logFilesIn(folder.empty() ? fs::path(".") : folder)) {
    // The error code keeps a failed type check from throwing; such an entry is passed over like a
    // folder.
    if (file.name.steamId != steamId || !file.entry.is_regular_file(error)) {
      continue;
    }
    if (file.name.kind == logfiles::Kind::kPending) {
      source.pending = file.entry.path();
    } else if (file.name.kind == logfiles::Kind::kMerging) {
      source.merging.emplace_back(file.name.offset, file.entry.path());
    }
  }
  // A directory is listed in no particular order, so the merges are put in order of the offset in
  // their names, then by path.
  std::sort(source.merging.begin(), source.merging.end());
  return source;
}

bool sameSource(const LogSource& a, const LogSource& b) {
  return sameFolder(a.log.parent_path()) == sameFolder(b.log.parent_path()) &&
         a.log.filename() == b.log.filename();
}

// The source already there wins and keeps its name and `given`. As playersIn() puts the named
// files first, a log that is both named and found in a folder stays under the name the player
// typed.
void addSource(Player& player, LogSource source) {
  for (const LogSource& have : player.sources) {
    if (sameSource(have, source)) return;
  }
  player.sources.push_back(std::move(source));
}

}  // namespace

std::vector<NamedFile> logFilesIn(const fs::path& folder) {
  std::vector<NamedFile> files;
  std::error_code error;
  // A folder that cannot be opened sets `error` and ends the loop at once; a failure midway ends
  // it too, with the files found so far kept.
  for (fs::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (const auto name =
            logfiles::parseName(pathText(it->path().filename()))) {
      files.push_back({*it, *name});
    }
  }
  return files;
}

// Falls back to `dir` itself when the inner folder is missing or cannot be checked, which
// searchFolders() relies on to tell the two cases apart.
fs::path dataFolder(const fs::path& dir) {
  std::error_code error;
  const fs::path inside = dir / defaultDataFolder();
  return fs::is_directory(inside, error) ? inside : dir;
}

fs::path defaultDataFolder() {
  return pathFromText(logfiles::kDataDir).make_preferred();
}

std::vector<fs::path> searchFolders(const std::vector<std::string>& files,
                                    const std::string& dataDir, bool waiting) {
  if (!files.empty() && dataDir.empty()) return {};
  // The game's folder is the current one unless named.
  if (dataDir.empty()) return {defaultDataFolder()};
  const fs::path dir = pathFromText(dataDir);
  const fs::path folder = dataFolder(dir);
  // A result other than `dir` means the inner data folder already exists, so there is nothing to
  // wait for.
  if (!waiting || folder != dir) return {folder};
  return {dir / defaultDataFolder(), dir};
}

std::vector<fs::path> watchedFolders(const std::vector<std::string>& files,
                                     const std::vector<fs::path>& searched) {
  std::vector<fs::path> folders = searched;
  for (const fs::path& path : namedPaths(files)) {
    // Files outside the naming rules have no pending files to wait for, so their folders are not
    // added.
    if (!logfiles::parseName(pathText(path.filename()))) continue;
    const fs::path folder =
        path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  return folders;
}

std::vector<fs::path> namedPaths(const std::vector<std::string>& files) {
  std::vector<fs::path> paths;
  for (const std::string& text : files) paths.push_back(pathFromText(text));
  return paths;
}

std::vector<Player> playersIn(const std::vector<std::string>& files,
                              const std::vector<fs::path>& folders) {
  std::vector<Player> players = groupFiles(files);
  for (const fs::path& folder : folders) {
    mergePlayers(players, findPlayers(folder));
  }
  return players;
}

// The map puts the players in order of Steam ID, whatever order the folder lists their files in.
std::vector<Player> findPlayers(const fs::path& folder) {
  std::map<std::uint64_t, Player> players;
  std::error_code error;
  for (const NamedFile& file : logFilesIn(folder)) {
    if (!file.entry.is_regular_file(error)) continue;
    const std::uint64_t steamId = file.name.steamId;
    Player& player = players[steamId];
    // The first file met for a player, of any kind, makes sourceIn() gather all of that player's
    // files, so the later ones add nothing.
    if (player.sources.empty()) {
      player.steamId = steamId;
      const fs::path log = folder / logfiles::logName(steamId);
      player.sources.push_back(sourceIn(folder, steamId, pathText(log)));
    }
  }
  std::vector<Player> found;
  for (auto& [id, player] : players) found.push_back(std::move(player));
  return found;
}

std::vector<Player> groupFiles(const std::vector<std::string>& files) {
  std::vector<Player> players;
  for (const std::string& text : files) {
    const fs::path path = pathFromText(text);
    const auto file = logfiles::parseName(pathText(path.filename()));
    if (!file) {
      // A file of its own, read as it is.
      Player player;
      player.sources.push_back({pathText(path), path, std::nullopt, {}, path});
      bool known = false;
      for (const Player& have : players) {
        // A player without a Steam ID holds exactly one source here, so comparing the first is
        // enough to drop a file given twice.
        known = known || (!have.steamId &&
                          sameSource(have.sources[0], player.sources[0]));
      }
      if (!known) players.push_back(std::move(player));
      continue;
    }
    const fs::path folder = path.parent_path();
    // The name is that of the log even if a pending file or a merge was given, so all three lead
    // to a source with the same log path.
    std::string name =
        file->kind == logfiles::Kind::kLog
            ? pathText(path)
            : pathText(folder / logfiles::logName(file->steamId));
    LogSource source = sourceIn(folder, file->steamId, std::move(name));
    // The path given must be read even when the folder could not be listed,
    // so a missing file is reported as missing.
    if (file->kind == logfiles::Kind::kPending && !source.pending) {
      source.pending = path;
    }
    // A merge named by the player brings in its log but is not itself recorded as the file that
    // must be there.
    if (file->kind != logfiles::Kind::kMerging) source.given = path;
    auto player = std::find_if(
        players.begin(), players.end(),
        [&](const Player& p) { return p.steamId == file->steamId; });
    if (player == players.end()) {
      players.push_back({file->steamId, {}});
      // push_back may move the elements, so the iterator is taken again.
      player = players.end() - 1;
    }
    addSource(*player, std::move(source));
  }
  return players;
}

void mergePlayers(std::vector<Player>& into, std::vector<Player> more) {
  for (Player& player : more) {
    auto same = std::find_if(into.begin(), into.end(), [&](const Player& p) {
      // The first test matters: two empty IDs compare equal, and without it all files without a
      // Steam ID would fall together into one player. As it is, each of them is appended.
      return p.steamId && p.steamId == player.steamId;
    });
    if (same == into.end()) {
      into.push_back(std::move(player));
      continue;
    }
    for (LogSource& source : player.sources) {
      addSource(*same, std::move(source));
    }
  }
}

}  // namespace vantrelo::report
