// vantrelo-report's options, the run from logs to output, and the exit
// status: 2 with a message for a log it cannot use or a bad option value.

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

#include <charconv>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "chart.h"
#include "civil_time.h"
#include "match_log.h"
#include "render.h"
#include "report.h"
#include "summary.h"

namespace vantrelo::report {

namespace {

constexpr const char* kProgram = "vantrelo-report";
constexpr int kUsageExit = 2;
// Unreadable rows reported per file; the rest are counted.
constexpr std::uint64_t kProblemsShown = 20;
constexpr std::int64_t kMaxGapMinutes = 7 * 24 * 60;

struct Options {
  std::vector<std::string> files;
  std::string gap = "60";
  std::string since;
  std::vector<std::string> playlists;
  std::string chart;
  bool sessions = false;
  bool json = false;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::int64_t gapMinutes(const std::string& text) {
  std::int64_t value = 0;
  const auto [ptr, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || value < 1 ||
      value > kMaxGapMinutes) {
    throw UsageError("--gap: \"" + text +
                     "\" is not a whole number of minutes from 1 to " +
                     std::to_string(kMaxGapMinutes));
  }
  return value;
}

bool endsWith(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    const char c = text[text.size() - end.size() + i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (lower != end[i]) return false;
  }
  return true;
}

}  // namespace

int runReport(int argc, const char* const* argv, std::ostream& out,
              std::ostream& err) {
  Options options;
  CLI::App app{
      "Summarises Vantrelo match logs (Vantrelo-Matches-<SteamID>.csv): "
      "wins, losses, per-match figures and rating for each playlist, the "
      "latest session and the current streak.",
      kProgram};
  app.add_option("logs", options.files, "Match log files (CSV)")
      ->required()
      ->type_name("LOG");
  app.add_flag("--sessions", options.sessions,
               "List every session instead of the summary");
  app.add_option("--gap", options.gap,
                 "Minutes between matches that start a new session "
                 "(default 60)")
      ->type_name("MINUTES");
  app.add_option("--since", options.since,
                 "Only matches on or after DATE (YYYY-MM-DD[ HH:MM])")
      ->type_name("DATE");
  app.add_option("--playlist", options.playlists,
                 "Only matches of this playlist, by title (any case) or id; "
                 "may be given more than once")
      ->type_name("NAME|ID")
      ->allow_extra_args(false);
  app.add_flag("--json", options.json, "Print the figures as JSON");
  app.add_option("--chart", options.chart,
                 "Also write the rating over time of the ranked playlists to "
                 "FILE.svg")
      ->type_name("FILE.svg");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e, out, err);
    err << kProgram << ": " << e.what() << "\nRun " << kProgram
        << " --help for the options.\n";
    return kUsageExit;
  }

  try {
    const std::int64_t gap = gapMinutes(options.gap);
    Filter filter;
    if (!options.since.empty() || app.count("--since") > 0) {
      filter.since = parseSince(options.since);
      if (!filter.since) {
        throw UsageError("--since: \"" + options.since +
                         "\" is not a date as YYYY-MM-DD (or YYYY-MM-DD "
                         "HH:MM)");
      }
    }
    for (const std::string& playlist : options.playlists) {
      if (playlist.empty()) throw UsageError("--playlist: empty name");
    }
    filter.playlists = options.playlists;
    if (app.count("--chart") > 0 && !endsWith(options.chart, ".svg")) {
      throw UsageError("--chart: \"" + options.chart +
                       "\": the chart is an SVG image; give a file name "
                       "ending in .svg");
    }

    std::map<std::string, std::uint64_t> shown;
    std::map<std::string, std::uint64_t> unshown;
    const ProblemSink problems = [&](const Problem& problem) {
      if (shown[problem.file]++ < kProblemsShown) {
        err << kProgram << ": " << problem.file << ":" << problem.line
            << ": skipped: " << problem.message << "\n";
      } else {
        ++unshown[problem.file];
      }
    };
    Collected collected =
        collect({options.files.begin(), options.files.end()}, filter, gap * 60,
                !options.chart.empty(), problems);
    for (const auto& [file, count] : unshown) {
      err << kProgram << ": " << file << ": " << count
          << " more unreadable rows skipped\n";
    }
    for (const std::string& missing : collected.unmatched) {
      err << kProgram << ": no match in playlist \"" << missing << "\"\n";
    }
    const Summary& summary = collected.summary;

    if (!options.chart.empty()) {
      const std::string svg = ratingChartSvg(collected.points, summary);
      std::ofstream file(options.chart, std::ios::binary | std::ios::trunc);
      file.write(svg.data(), static_cast<std::streamsize>(svg.size()));
      file.close();
      if (!file) {
        throw UsageError("--chart: cannot write \"" + options.chart + "\"");
      }
    }
    if (options.json) {
      out << summaryJson(summary, gap, options.sessions).dump(2) << "\n";
    } else if (options.sessions) {
      out << sessionsText(summary, gap);
    } else {
      out << summaryText(summary);
    }
    out.flush();
    return 0;
  } catch (const UsageError& e) {
    err << kProgram << ": " << e.what() << "\n";
    return kUsageExit;
  } catch (const LogError& e) {
    err << kProgram << ": " << e.what() << "\n";
    return kUsageExit;
  } catch (const std::exception& e) {
    // Out of memory and the like: said plainly rather than a crash.
    err << kProgram << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace vantrelo::report
