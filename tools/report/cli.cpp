// vantrelo-report's options, the run from logs to output, and the exit
// status: 2 with a message for a log it cannot use, no log found, or a bad
// option value.
#include "cli.h"

// CLI11 2.1's own code trips GCC's optimiser-time null check.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#endif
#include <CLI/CLI.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "chart.h"
#include "civil_time.h"
#include "discovery.h"
#include "html.h"
#include "log_files.h"
#include "render.h"
#include "report.h"
#include "summary.h"
#include "text.h"

namespace vantrelo::report {

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "vantrelo-report";
constexpr int kUsageExit = 2;
// Unreadable rows reported per file; the rest are counted.
constexpr std::uint64_t kProblemsShown = 20;
// The bound keeps the later change to seconds small: at most 604800.
constexpr std::int64_t kMaxGapMinutes = 7 * 24 * 60;

// The option values as CLI11 stores them. `gap` is in minutes, and `since` stays text that has
// passed its check and is parsed again when the filter is built.
struct Options {
  std::vector<std::string> files;
  std::string dataDir;
  std::int64_t gap = 60;
  std::string since;
  std::vector<std::string> playlists;
  std::string chart;
  std::string html;
  bool sessions = false;
  bool json = false;
};

// Marks failures the user can put right, such as a folder without logs or an output that cannot be
// written, so that runReport ends them with kUsageExit.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool endsWith(std::string text, std::string_view end) {
  // Lowering is limited to ASCII, leaving the bytes of other UTF-8 characters as they are. The
  // wanted ending must be lower case already.
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text.ends_with(end);
}

CLI::Validator fileNameEnding(std::string_view ending, std::string what) {
  // `ending` is captured as a view and has to outlive the parse, which holds for the literals used
  // here. An empty result tells CLI11 that the name is accepted.
  return CLI::Validator(
      [ending, what](const std::string& name) -> std::string {
        if (endsWith(name, ending)) return {};
        return "\"" + name + "\": " + what + "; give a file name ending in " +
               std::string(ending);
      },
      "", "");
}

void writeFile(const std::string& name, const std::string& bytes,
               const char* option) {
  // Binary mode keeps the line ends as they were built. An existing file is emptied on opening.
  std::ofstream file(pathFromText(name), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  // Tested after close, because buffered bytes may fail only when flushed. A failed open leaves
  // the stream in the failed state too, so this one test covers opening, writing and closing.
  if (!file) {
    throw UsageError(std::string(option) + ": cannot write \"" + name + "\"");
  }
}

// The players whose logs are named, found in the data folder, or both.
std::vector<Player> playersOf(const Options& options) {
  std::vector<Player> players = groupFiles(options.files);
  // Logs named on the command line stand alone unless --data-dir is also given; then the folder's
  // logs are added to them.
  if (!options.files.empty() && options.dataDir.empty()) return players;
  // The game's folder is the current one unless named.
  const fs::path folder = options.dataDir.empty()
                              ? pathFromText(logfiles::kDataDir)
                              : dataFolder(pathFromText(options.dataDir));
  std::vector<Player> found = findPlayers(folder);
  // An empty folder is an error only if no player came from named files either.
  if (found.empty() && players.empty()) {
    std::error_code error;
    // The full path shows where the search took place. If it cannot be worked out, the message
    // falls back to the folder as given instead of failing on the way to the real error.
    const fs::path absolute = fs::absolute(folder, error).make_preferred();
    throw UsageError("no match logs in " + pathText(error ? folder : absolute) +
                     " (Vantrelo-Matches-<Steam ID>.csv, or rows pending "
                     "for one). Run it in the game's folder, name that "
                     "folder with --data-dir, or give the logs' paths.");
  }
  mergePlayers(players, std::move(found));
  return players;
}

}  // namespace

// Goes from options to players, from players to one report each, then to the files and last to
// `out`. Messages go to `err`, so redirected output holds the figures alone. Failures below the
// parse come back as exceptions and are turned into an exit status at the end.
int runReport(int argc, const char* const* argv, std::ostream& out,
              std::ostream& err) {
  // The options below are bound to these fields by reference, so the struct must outlive the
  // parse.
  Options options;
  CLI::App app{
      "Summarises Vantrelo match logs: wins, losses, per-match figures and "
      "rating for each playlist, sessions and streaks, per player (Steam "
      "ID). With no LOG, it reads the logs in bakkesmod/data under the "
      "current folder (the game's folder).",
      kProgram};
  app.add_option("logs", options.files,
                 "Match log files (Vantrelo-Matches-<Steam ID>.csv)")
      ->type_name("LOG");
  app.add_option("--data-dir", options.dataDir,
                 "Read the logs in DIR: a game folder (holding "
                 "bakkesmod/data) or the folder of the logs")
      ->type_name("DIR");
  app.add_flag("--sessions", options.sessions,
               "List every session instead of the summary");
  app.add_option("--gap", options.gap,
                 "Minutes between matches that start a new session "
                 "(default 60, at most a week)")
      ->type_name("MINUTES")
      ->check(CLI::Range(std::int64_t{1}, kMaxGapMinutes));
  app.add_option("--since", options.since,
                 "Only matches on or after DATE (YYYY-MM-DD[ HH:MM])")
      ->type_name("DATE")
      ->check(CLI::Validator(
          [](const std::string& text) -> std::string {
            // Checks without keeping the result, so a bad date is refused together with the other
            // option errors, before a log is opened.
            if (parseSince(text)) return {};
            return "\"" + text +
                   "\" is not a date as YYYY-MM-DD (or YYYY-MM-DD HH:MM)";
          },
          "", ""));
  app.add_option("--playlist", options.playlists,
                 "Only matches of this playlist, by title (any case) or id; "
                 "may be given more than once")
      ->type_name("NAME|ID")
      ->allow_extra_args(false)
      ->check(CLI::Validator(
          [](const std::string& text) -> std::string {
            return text.empty() ? "empty name" : "";
          },
          "", ""));
  app.add_flag("--json", options.json, "Print the figures as JSON");
  app.add_option("--chart", options.chart,
                 "Also write the rating chart (one per player) to FILE.svg")
      ->type_name("FILE.svg")
      ->check(fileNameEnding(".svg", "the chart is an SVG image"));
  app.add_option("--html", options.html,
                 "Also write the whole report as one page, to open in a "
                 "browser, to FILE.html")
      ->type_name("FILE.html")
      ->check(fileNameEnding(".html", "the page is an HTML file"));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help arrives as an exception with exit code 0, and CLI11 prints it on `out`. Other parse
    // errors go to `err` with a hint.
    if (e.get_exit_code() == 0) return app.exit(e, out, err);
    err << kProgram << ": " << e.what() << "\nRun " << kProgram
        << " --help for the options.\n";
    return kUsageExit;
  }

  try {
    Filter filter;
    // Without the option the text is empty and would not parse; the test makes it plain that the
    // filter then has no start time.
    if (app.count("--since") > 0) filter.since = parseSince(options.since);
    filter.playlists = options.playlists;
    const std::vector<Player> players = playersOf(options);

    std::map<std::string, std::uint64_t> shown;
    std::map<std::string, std::uint64_t> unshown;
    const ProblemSink problems = [&](const Problem& problem) {
      // Counts by file, so one bad log does not hide the problems of another. With 23 unreadable
      // rows, 20 are printed one by one and the remaining 3 are added up for the line after the
      // loop.
      if (shown[problem.file]++ < kProblemsShown) {
        err << kProgram << ": " << problem.file << ":" << problem.line
            << ": skipped: " << problem.message << "\n";
      } else {
        ++unshown[problem.file];
      }
    };
    // Points are asked for only if a chart or page is to be written, as the text and JSON forms do
    // not use them.
    const bool wantPoints = !options.chart.empty() || !options.html.empty();
    std::vector<PlayerReport> reports;
    for (const Player& player : players) {
      // The gap is given in minutes and passed on in seconds: 60 becomes 3600.
      reports.push_back(
          collect(player, filter, options.gap * 60, wantPoints, problems));
    }
    for (const auto& [file, count] : unshown) {
      err << kProgram << ": " << file << ": " << count
          << " more unreadable rows skipped\n";
    }
    // Filtering by playlist is done per player, so a name missing from one player's logs is
    // normal. The note appears when no player had it, and leaves the exit status alone.
    for (const std::string& wanted : options.playlists) {
      const bool nowhere =
          std::all_of(reports.begin(), reports.end(), [&](const auto& r) {
            return std::find(r.unmatched.begin(), r.unmatched.end(), wanted) !=
                   r.unmatched.end();
          });
      if (nowhere) {
        err << kProgram << ": no match in playlist \"" << wanted << "\"\n";
      }
    }

    if (!options.chart.empty()) {
      std::string svg;
      for (std::size_t i = 0; i < reports.size(); ++i) {
        // Each chart is moved down by the height of those before it: 0, 480, 960 and so on.
        svg += ratingChartSvg(reports[i].points, reports[i].summary,
                              "Rating by match: " + playerName(reports[i]),
                              static_cast<int>(i) * kChartHeight);
      }
      // A single chart is a complete image already. Several need an outer element that spans them;
      // three players make it 960 by 1440.
      if (reports.size() > 1) {
        // The players' charts one above the other in one image.
        const std::string height =
            std::to_string(static_cast<int>(reports.size()) * kChartHeight);
        svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
              std::to_string(kChartWidth) + "\" height=\"" + height +
              "\" viewBox=\"0 0 " + std::to_string(kChartWidth) + " " + height +
              "\">\n" + svg + "</svg>\n";
      }
      writeFile(options.chart, svg, "--chart");
    }
    // Both files are written before anything goes to `out`, so a failed write ends with its
    // message and no figures printed.
    if (!options.html.empty()) {
      writeFile(options.html, reportHtml(reports), "--html");
    }

    if (options.json) {
      // Nothing else goes to `out` in this form, not even the line naming the page, so that the
      // output stays valid JSON.
      out << playersJson(reports, options.gap, options.sessions).dump(2)
          << "\n";
    } else {
      for (std::size_t i = 0; i < reports.size(); ++i) {
        out << (i > 0 ? "\n" : "") << "=== " << playerName(reports[i])
            << " ===\n\n";
        out << (options.sessions ? sessionsText(reports[i].summary, options.gap)
                                 : summaryText(reports[i].summary));
      }
      if (!options.html.empty()) {
        std::error_code error;
        const fs::path page = fs::absolute(pathFromText(options.html), error);
        // The full path can be opened from elsewhere; if it cannot be formed, the name is shown as
        // typed.
        out << "\nThe report as a page: "
            << (error ? options.html : pathText(page)) << "\n";
      }
    }
    out.flush();
    return 0;
  } catch (const UsageError& e) {
    // UsageError is a std::exception itself, so its handler has to come before the general one to
    // give status 2 instead of 1.
    err << kProgram << ": " << e.what() << "\n";
    return kUsageExit;
  } catch (const LogError& e) {
    err << kProgram << ": " << e.what() << "\n";
    return kUsageExit;
  } catch (const std::exception& e) {
    // Out of memory and the like: said plainly rather than a crash.
    err << kProgram << ": " << e.what() << "\n";
    // A status of its own lets a calling script tell an unexpected failure from a mistake in the
    // options or logs.
    return 1;
  }
}

}  // namespace vantrelo::report
