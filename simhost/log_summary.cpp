// simhost's account of the log files; see log_summary.h. Rows count where
// the writer's settling puts them, so a pending file whose rows a crashed
// merge already appended adds none, and a cut row counts nowhere.
#include "log_summary.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>

#include "log_files.h"

namespace simhost {
namespace {

using logfiles::Kind;

// Records in RFC 4180 CSV, scanned as the writer scans its files; a last
// record without its line break still counts.
std::size_t csvRecords(std::string_view bytes) {
  const logfiles::WholeRows whole = logfiles::wholeRows(bytes);
  const bool open = bytes.substr(whole.length).find_first_not_of('\r') !=
                    std::string_view::npos;
  return whole.count + (open ? 1 : 0);
}

// A log's data rows: every record after its header. A last row without its
// line end is one: the writer ends it before appending.
std::size_t logRows(std::string_view log) {
  const std::size_t records = csvRecords(log);
  return records > 0 ? records - 1 : 0;
}

// A pending file's data rows: the whole rows after its header, which are
// all a merge takes from it.
std::size_t pendingFileRows(std::string_view file) {
  return csvRecords(logfiles::pendingRows(file));
}

bool hasCutRow(std::string_view file) {
  return logfiles::wholeLength(file) < file.size();
}

std::string rowsText(std::size_t rows) {
  return std::to_string(rows) + " data row" + (rows == 1 ? "" : "s");
}

// How much of a pending file the settling appends to the log.
enum class Share { kAll, kPart, kNone };

// One of a player's files, as it was before the run and as it is after.
struct File {
  std::string name;
  logfiles::FileName id;
  const std::string* before = nullptr;
  const std::string* after = nullptr;
};

// One state of a player's files, settled: the log's data rows, and for each
// pending file how much of it the settling appends and how many rows that
// is (a row the log held the start of counts once, here).
struct Settled {
  std::size_t rows = 0;
  std::map<std::string, Share> shares;
  std::map<std::string, std::size_t> waiting;
};

// `files` are in the writer's order: the log, merges by offset, the pending
// file. Each is settled on its own, so each gets its share; one call of
// settledLog with all of them gives the same log.
Settled settle(const std::vector<File>& files,
               const std::string* File::*state) {
  Settled settled;
  std::string log;
  for (const File& file : files) {
    const std::string* bytes = file.*state;
    if (bytes == nullptr) continue;
    if (file.id.kind == Kind::kLog) {
      log = *bytes;
      continue;
    }
    const std::size_t rows = pendingFileRows(*bytes);
    std::string next;
    Share share = rows > 0 ? Share::kAll : Share::kNone;
    if (file.id.kind == Kind::kMerging) {
      next = logfiles::settledLog(log, {{file.id.offset, *bytes}}, nullptr);
      const std::size_t added = next.size() - log.size();
      if (added == 0) {
        share = Share::kNone;
      } else if (added < logfiles::mergeBytes(file.id.offset, *bytes).size()) {
        share = Share::kPart;
      }
    } else {
      next = logfiles::settledLog(log, {}, bytes);
    }
    settled.shares[file.name] = share;
    // Settling only appends, so what it added is what follows the old log.
    settled.waiting[file.name] =
        share == Share::kAll ? rows
        : share == Share::kPart
            ? csvRecords(std::string_view(next).substr(log.size()))
            : 0;
    log = std::move(next);
  }
  settled.rows = logRows(log);
  return settled;
}

std::string signedCount(long long count) {
  return (count >= 0 ? "+" : "") + std::to_string(count);
}

// What happened to a file the run changed.
std::string fate(const File& file, const Settled& before,
                 const Settled& after) {
  const bool log = file.id.kind == Kind::kLog;
  const auto rowsOf = [log](const std::string* bytes) -> std::size_t {
    if (bytes == nullptr) return 0;
    return log ? logRows(*bytes) : pendingFileRows(*bytes);
  };
  const std::size_t was = rowsOf(file.before);
  if (file.after != nullptr) {
    const std::size_t now = rowsOf(file.after);
    std::string text =
        rowsText(now) + " (" +
        signedCount(static_cast<long long>(now) - static_cast<long long>(was)) +
        ")";
    if (log) return text;
    if (file.before != nullptr && hasCutRow(*file.before) &&
        !hasCutRow(*file.after)) {
      text += ", its cut last row removed";
    }
    const Share share = after.shares.at(file.name);
    if (now > 0 && share == Share::kNone) text += ", all in the log already";
    if (share == Share::kPart) text += ", the first part in the log already";
    return text;
  }
  if (log) return "no longer there (" + rowsText(was) + ")";
  const std::string cut =
      hasCutRow(*file.before) ? "; its cut last row left out" : "";
  if (was == 0) return "removed (no data rows" + cut + ")";
  switch (before.shares.at(file.name)) {
    case Share::kNone:
      return "removed: its rows were in the log already (" + rowsText(was) +
             cut + ")";
    case Share::kPart:
      return "merged into the log and removed (" + rowsText(was) +
             ", the first part in the log already" + cut + ")";
    case Share::kAll:
      break;
  }
  return "merged into the log and removed (" + rowsText(was) + cut + ")";
}

// Where a file is listed: the log first, then merges under way, then the
// pending file, as the writer settles them.
int settlingRank(Kind kind) {
  return kind == Kind::kLog ? 0 : kind == Kind::kMerging ? 1 : 2;
}

// A player's qualifying matches and files, before and after the run.
struct Player {
  std::size_t qualified = 0;
  std::vector<File> files;
};

// Every player who qualified or has a file, each file in the writer's
// settling order.
std::map<std::uint64_t, Player> playersOf(
    const std::map<std::uint64_t, std::size_t>& qualifiedBySteamId,
    const LogFiles& before, const LogFiles& after) {
  std::map<std::uint64_t, Player> players;
  for (const auto& [steamId, count] : qualifiedBySteamId) {
    players[steamId].qualified = count;
  }
  const auto collect = [&](const LogFiles& files,
                           const std::string* File::*state) {
    for (const auto& [name, bytes] : files) {
      const auto id = logfiles::parseName(name);
      if (!id) continue;
      std::vector<File>& list = players[id->steamId].files;
      auto file = std::find_if(list.begin(), list.end(),
                               [&](const File& f) { return f.name == name; });
      if (file == list.end()) file = list.insert(list.end(), File{name, *id});
      (*file).*state = &bytes;
    }
  };
  collect(before, &File::before);
  collect(after, &File::after);
  for (auto& [steamId, player] : players) {
    std::sort(player.files.begin(), player.files.end(),
              [](const File& a, const File& b) {
                return std::tuple(settlingRank(a.id.kind), a.id.offset) <
                       std::tuple(settlingRank(b.id.kind), b.id.offset);
              });
  }
  return players;
}

// A sentence for each file whose rows still wait outside the log.
void noteWaitingRows(const Player& player, const Settled& now,
                     const std::string& id, const std::string& dir,
                     std::vector<std::string>& waits) {
  for (const File& file : player.files) {
    const auto found = now.waiting.find(file.name);
    if (found == now.waiting.end() || found->second == 0) continue;
    const std::size_t rows = found->second;
    waits.push_back(std::to_string(rows) + " row" + (rows == 1 ? "" : "s") +
                    " of Steam ID " + id + " wait in " + dir + '/' + file.name +
                    ", and go into the log at the next match whose row can "
                    "be appended to it.");
  }
}

// A line for each file the run changed.
std::vector<std::string> fileLines(const Player& player, const Settled& was,
                                   const Settled& now, const std::string& dir) {
  std::vector<std::string> lines;
  for (const File& file : player.files) {
    const bool changed = file.before == nullptr || file.after == nullptr ||
                         *file.before != *file.after;
    if (changed) {
      lines.push_back("    " + dir + '/' + file.name + ": " +
                      fate(file, was, now));
    }
  }
  return lines;
}

// The player's line and, when matches have no row, the warning: those the
// settled rows did not grow by.
void countMissing(const Player& player, const Settled& was, const Settled& now,
                  const std::string& id, LogSummary& summary) {
  const long long gained =
      static_cast<long long>(now.rows) - static_cast<long long>(was.rows);
  const long long missing =
      std::max(0LL, static_cast<long long>(player.qualified) - gained);
  summary.lines.push_back(
      "  Steam ID " + id + ": " + std::to_string(player.qualified) +
      " qualifying match" + (player.qualified == 1 ? "" : "es") + ", " +
      std::to_string(missing) + " with no row on disk");
  if (missing > 0) {
    summary.warnings.push_back(std::to_string(missing) + " qualifying match" +
                               (missing == 1
                                    ? " of Steam ID " + id + " has"
                                    : "es of Steam ID " + id + " have") +
                               " no row in any log file.");
  }
}

}  // namespace

LogSummary summarizeLogs(
    const std::map<std::uint64_t, std::size_t>& qualifiedBySteamId,
    const LogFiles& before, const LogFiles& after, const std::string& dir) {
  LogSummary summary;
  std::vector<std::string> waits;
  for (const auto& [steamId, player] :
       playersOf(qualifiedBySteamId, before, after)) {
    const Settled was = settle(player.files, &File::before);
    const Settled now = settle(player.files, &File::after);
    const std::string id = std::to_string(steamId);
    noteWaitingRows(player, now, id, dir, waits);
    const std::vector<std::string> lines = fileLines(player, was, now, dir);
    if (player.qualified == 0 && lines.empty()) continue;
    countMissing(player, was, now, id, summary);
    summary.lines.insert(summary.lines.end(), lines.begin(), lines.end());
  }
  summary.warnings.insert(summary.warnings.end(), waits.begin(), waits.end());
  return summary;
}

}  // namespace simhost
