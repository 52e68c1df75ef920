// The in-process command line and the made-up six weeks of matches.

#include "report_test_util.h"

#include <cstdint>
#include <random>
#include <sstream>

#include "read/log_time.h"
#include "run.h"
#include "support.h"

namespace reporttest {

// Gives the tests three ways to exercise the report: a command line run in-process with its output
// captured, log texts read through real files, and a generated CSV log. Both running paths go
// through the report's own entry points, runReport and collect, so a test sees their results
// directly. The log files land in the current folder, so callers should work in a folder of their
// own. The generated log is plain text that a caller writes out or passes to readLogs.
Outcome report(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"vantrelo-report"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out;
  std::ostringstream err;
  const int code = vantrelo::report::runReport(static_cast<int>(argv.size()),
                                               argv.data(), out, err);
  return {code, out.str(), err.str()};
}

Read readLogs(const std::vector<std::string>& logs,
              const vantrelo::report::Filter& filter,
              std::chrono::minutes gap) {
  vantrelo::report::Player player;
  for (const std::string& bytes : logs) {
    // The number of sources so far makes the name, log0.csv, then log1.csv, so logs stay apart
    // within a call; the next call starts at log0.csv again.
    const std::string name =
        "log" + std::to_string(player.sources.size()) + ".csv";
    testsupport::writeFileBytes(name, bytes);
    player.sources.push_back({name, name, std::nullopt, {}, name});
  }
  Read read;
  read.report = vantrelo::report::collect(
      player, {.filter = filter, .gap = gap, .keepRatings = true},
      [&](const vantrelo::report::Problem& p) { read.problems.push_back(p); });
  return read;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Moving on by one character lets matches overlap: "aa" is found twice in "aaa". An empty part
  // counts text.size() + 1.
  for (auto at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

std::string pathUtf8(const std::filesystem::path& path) {
  // u8string holds char8_t, which does not convert to std::string, so the bytes are copied one by
  // one.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string sampleLog() {
  using vantrelo::report::formatDateTime;
  // mt19937's numbers are fixed by the standard; the distributions are not.
  std::mt19937 random(20240301);
  // Gives 0 to n - 1; n must not be zero.
  const auto below = [&](std::uint32_t n) {
    return static_cast<int>(random() % n);
  };
  struct Playlist {
    int id;
    const char* title;
    int ranked;
    int rating;
    int weight;
  };
  // The weights add up to the 12 that pick is drawn from, which keeps p inside the array. A pick
  // of 7 passes doubles (7 - 6 = 1) and stops at standard, since 1 < 3.
  Playlist playlists[] = {{11, "Ranked Doubles", 1, 1085, 6},
                          {13, "Ranked Standard", 1, 940, 3},
                          {10, "Ranked Duel", 1, 780, 2},
                          {6, "Casual Standard", 0, 1200, 1}};
  std::string log = kHeader;
  using namespace std::chrono;
  const vantrelo::report::LocalTime first{local_days{2024y / March / 1}};
  for (int day = 0; day < 42; ++day) {
    if (below(7) < 3) continue;  // nights off
    vantrelo::report::LocalTime time =
        first + days{day} + hours{18} + minutes{below(180)};
    const int matches = 3 + below(9);
    for (int m = 0; m < matches; ++m) {
      int pick = below(12);
      std::size_t p = 0;
      while (pick >= playlists[p].weight) pick -= playlists[p++].weight;
      // A reference, so each rating carries on from match to match and across days.
      Playlist& playlist = playlists[p];
      // A slow climb in doubles, a slide in duel, standard wanders.
      const int drift = playlist.id == 11 ? 56 : playlist.id == 10 ? 44 : 50;
      const bool win = below(100) < drift;
      playlist.rating += (win ? 1 : -1) * (7 + below(6));
      const int goals = below(win ? 4 : 3);
      // One call after the other: the order of a sum's operands is the
      // compiler's to choose.
      const int gap = 6 + below(5);
      // At least six minutes pass per match, so timestamps rise; eleven matches from 20:59 still
      // end before midnight.
      time += minutes{gap};
      time += seconds{below(60)};
      // The fields must keep kHeader's order. Shots are goals plus 0 to 3, and only a win can be
      // MVP.
      log += std::to_string(below(3)) + "," + std::to_string(below(10) < 2) +
             "," + std::to_string(goals) + "," +
             std::to_string(playlist.rating) + "," +
             std::to_string(win && below(3) == 0) + "," + playlist.title + "," +
             std::to_string(playlist.id) + "," +
             std::to_string(playlist.ranked) + "," + std::to_string(below(4)) +
             "," + std::to_string(150 + below(500)) + "," +
             std::to_string(goals + below(4)) + "," + formatDateTime(time) +
             "," + (win ? "1" : "0") + "\r\n";
    }
  }
  return log;
}

}  // namespace reporttest
