// The options through CLI11, each checked as it is read.
#include "arguments.h"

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
#include <chrono>
#include <cstdint>
#include <string>

#include "figures/program.h"
#include "read/find_logs.h"
#include "read/log_time.h"
#include "text/utf8.h"

namespace vantrelo::report {

namespace {

// One week in minutes, 10080. It is the inclusive upper end of the range check on --gap.
constexpr std::int64_t kMaxGapMinutes = 7 * 24 * 60;
// The outputs --serve refuses beside it, in the order a refusal names them.
constexpr const char* kServeExcludes[] = {"--json", "--html", "--chart",
                                          "--sessions"};

// Takes its own copy of the text because it lowers the letters in place. ASCII capitals alone
// change, so UTF-8 bytes outside that range pass through and the locale plays no part. `end` is
// compared as it stands and so has to be given in lower case: "Rating.SVG" matches ".svg", but
// nothing could match ".SVG".
bool endsWith(std::string text, std::string_view end) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text.ends_with(end);
}

// Builds a check in CLI11's convention: an empty string accepts the value, other text is the
// reason for refusing it. The lambda copies `what` but holds `ending` as a view, so the characters
// behind `ending` must outlive the app. The string literals passed in addOutputs do.
CLI::Validator fileNameEnding(std::string_view ending, std::string what) {
  return CLI::Validator(
      [ending, what](const std::string& name) -> std::string {
        if (endsWith(name, ending)) return {};
        return "\"" + name + "\": " + what + "; give a file name ending in " +
               std::string(ending);
      },
      "", "");
}

// The options registered here write through references into `args` while the command line is
// parsed, so `args` has to stay alive and in place until then.
void addFilters(CLI::App& app, Arguments& args) {
  app.add_option_function<std::string>(
         "--since",
         [&args](const std::string& text) {
           // Parsing in the callback puts the ready value straight into the filter. An empty
           // optional means the text was refused, and the throw then surfaces in parseArguments as
           // a CLI::ParseError, which ends with kUsageExit.
           args.read.filter.since = parseSince(text);
           if (!args.read.filter.since) {
             throw CLI::ValidationError(
                 "--since", "\"" + text +
                                "\" is not a date as YYYY-MM-DD (or "
                                "YYYY-MM-DD HH:MM)");
           }
         },
         "Only matches on or after DATE (YYYY-MM-DD[ HH:MM])")
      ->type_name("DATE");
  // An option bound to a vector would otherwise go on taking values. With extra arguments off,
  // `--playlist Duel a.csv` takes "Duel" and leaves a.csv to the LOG files; a second playlist
  // needs the option again.
  app.add_option("--playlist", args.read.filter.playlists,
                 "Only matches of this playlist, by title (any case) or id; "
                 "may be given more than once")
      ->type_name("NAME|ID")
      ->allow_extra_args(false)
      ->check(CLI::Validator(
          [](const std::string& text) -> std::string {
            return text.empty() ? "empty name" : "";
          },
          "", ""));
}

void addOutputs(CLI::App& app, Arguments& args) {
  app.add_flag("--json", args.json, "Print the figures as JSON");
  app.add_option("--chart", args.chart,
                 "Also write the rating chart (one per player) to FILE.svg")
      ->type_name("FILE.svg")
      ->check(fileNameEnding(".svg", "the chart is an SVG image"));
  app.add_option("--html", args.html,
                 "Also write the whole report as one page, to open in a "
                 "browser, to FILE.html")
      ->type_name("FILE.html")
      ->check(fileNameEnding(".html", "the page is an HTML file"));
}

// The served page is the whole report, kept current; an output written once
// beside it would be stale at the next match.
void addServe(CLI::App& app, Arguments& args) {
  // The pointer is kept because the rules for --port and for the refused outputs are both tied to
  // this flag.
  CLI::Option* serve = app.add_flag(
      "--serve", args.serve,
      "Serve the report, kept current, to a browser or a streaming "
      "program's browser source on this machine (" +
          std::string(kLocalAddress) + ")");
  // The range is that of the 16-bit field the number lands in, with 0 allowed as a request for a
  // free port. Giving --port without --serve raises CLI::RequiresError.
  app.add_option("--port", args.port,
                 "The port --serve listens on (default " +
                     std::to_string(kDefaultPort) + "; 0: any free one)")
      ->type_name("N")
      ->check(CLI::Range(0, 65535))
      ->needs(serve);
  // CLI11 looks these options up by name at this point, so they must already be registered on the
  // app; an unknown name would throw while the options are being set up.
  for (const char* other : kServeExcludes) serve->excludes(other);
}

// CLI11's own words for a combination refused, as one line of ours.
std::string refusedLine(const CLI::App& app, const CLI::ParseError& error) {
  // The rule on --port is the one `needs` set up here, so this error type alone tells which
  // sentence fits.
  if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
    return "--port goes with --serve only";
  }
  for (const char* other : kServeExcludes) {
    // The array decides which option is named, not the command line: `--serve --html a.html
    // --json` is refused over --json.
    if (app.count(other) > 0) {
      return std::string("--serve cannot be combined with ") + other +
             ": the served page holds the whole report, and " +
             std::string(routeInfo(Route::kReportJson).path) + " the JSON";
    }
  }
  return error.what();
}

}  // namespace

// Registers the options, parses once and turns the outcome into either the filled Arguments or an
// exit status. The caller has to look at which of the two the variant holds before going on.
std::variant<Arguments, int> parseArguments(int argc, const char* const* argv,
                                            std::ostream& out,
                                            std::ostream& err) {
  Arguments args;
  const std::string dataFolder = pathText(defaultDataFolder());
  CLI::App app{
      "Summarises Vantrelo match logs: wins, losses, per-match figures and "
      "rating for each playlist, sessions and streaks, per player (Steam "
      "ID). With no LOG, it reads the logs in " +
          dataFolder + " under the current folder (the game's folder).",
      kProgram};
  app.add_option("logs", args.files,
                 "Match log files (Vantrelo-Matches-<Steam ID>.csv)")
      ->type_name("LOG");
  app.add_option("--data-dir", args.dataDir,
                 "Read the logs in DIR: a game folder (holding " + dataFolder +
                     ") or the folder of the logs")
      ->type_name("DIR");
  app.add_flag("--sessions", args.sessions,
               "List every session instead of the summary");
  app.add_option_function<std::int64_t>(
         "--gap",
         [&args](std::int64_t minutes) {
           args.read.gap = std::chrono::minutes{minutes};
         },
         "Minutes between matches that start a new session (default " +
             std::to_string(kDefaultGap.count()) + ", at most a week)")
      ->type_name("MINUTES")
      ->check(CLI::Range(std::int64_t{1}, kMaxGapMinutes));
  addFilters(app, args);
  addOutputs(app, args);
  // Comes last because --serve refers to --sessions, --json, --html and --chart by name.
  addServe(app, args);
  try {
    // Both combination errors derive from CLI::ParseError, so their handlers must stand before the
    // general one, or refusedLine would not be reached.
    app.parse(argc, argv);
  } catch (const CLI::RequiresError& e) {
    err << kProgram << ": " << refusedLine(app, e) << "\n";
    return kUsageExit;
  } catch (const CLI::ExcludesError& e) {
    err << kProgram << ": " << refusedLine(app, e) << "\n";
    return kUsageExit;
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help as an exception too, with exit code 0. Its own exit() then prints the
    // help on `out` and returns that 0, so help does not look like a usage error.
    if (e.get_exit_code() == 0) return app.exit(e, out, err);
    err << kProgram << ": " << e.what() << "\nRun " << kProgram
        << " --help for the options.\n";
    return kUsageExit;
  }
  return args;
}

}  // namespace vantrelo::report
