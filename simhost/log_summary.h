// What a run did to each player's match log files, told by the rows they
// hold once settled by the log writer's own rules (plugin/log_files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace simhost {

// A folder's log files (logs, pending files, pending files caught in a
// merge) by file name, with their bytes.
using LogFiles = std::map<std::string, std::string>;

struct LogSummary {
  // Per player: "  Steam ID …: Q qualifying matches, M with no row on disk",
  // then a line for each of its files the run changed.
  std::vector<std::string> lines;
  // Whole sentences for stderr: rows that wait outside the log, matches
  // whose row is nowhere.
  std::vector<std::string> warnings;
};

// `before` and `after` are the log files in the data folder before and
// after the run (the module unloaded, so no row waits in its memory);
// `dir` is how the lines name that folder.
LogSummary summarizeLogs(
    const std::map<std::uint64_t, std::size_t>& qualifiedBySteamId,
    const LogFiles& before, const LogFiles& after, const std::string& dir);

}  // namespace simhost
