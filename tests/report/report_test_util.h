// Helpers for the vantrelo-report tests: running the command line in the
// test's process, reading logs written on the spot, and a long, realistic
// match log made up on the spot.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "figures/collect.h"
#include "figures/summary.h"
#include "read/filter.h"
#include "read/read_log.h"

namespace reporttest {

inline constexpr const char* kHeader =
    "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,"
    "Shots,Timestamp,Win\r\n";

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// runReport with these arguments after the program name.
Outcome report(const std::vector<std::string>& args);

// The logs, written to files in the current folder, read as one player's:
// the figures (every rating kept) and every problem reported.
struct Read {
  vantrelo::report::PlayerReport report;
  std::vector<vantrelo::report::Problem> problems;
};
Read readLogs(const std::vector<std::string>& logs,
              const vantrelo::report::Filter& filter = {},
              std::chrono::minutes gap = std::chrono::minutes{60});

// How many times `part` stands in `text`, overlapping ones too.
std::size_t count(const std::string& text, const std::string& part);

// A path as UTF-8 text, on every platform.
std::string pathUtf8(const std::filesystem::path& path);

// Six weeks of evenings of play in three ranked playlists and one casual
// one, the same every time: the log the plugin would have written.
std::string sampleLog();

}  // namespace reporttest
