// The run, step by step: the players whose logs are named or found, each
// one's figures collected, then the files and the text or JSON asked for.
#include "run.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "arguments.h"
#include "figures/program.h"
#include "figures/read_players.h"
#include "outputs/chart.h"
#include "outputs/format.h"
#include "outputs/html.h"
#include "outputs/json_output.h"
#include "outputs/text_output.h"
#include "read/find_logs.h"
#include "serve/serve_report.h"
#include "text/utf8.h"

namespace vantrelo::report {

namespace {

namespace fs = std::filesystem;

// Thrown by playersOf, collectAll and writeFile for a run that cannot go on; runReport catches it
// ahead of std::exception, so it ends with kUsageExit rather than 1.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The players whose logs are named, found in the data folder, or both.
std::vector<Player> playersOf(const Arguments& args) {
  const std::vector<fs::path> folders =
      searchFolders(args.files, args.dataDir, false);
  std::vector<Player> players = playersIn(args.files, folders);
  // Throwing here means collectAll gets at least one player. The message names the first folder
  // searched, so `folders` must not be empty at this point.
  if (players.empty()) {
    std::error_code error;
    // The overload taking an error code does not throw for a path that cannot be resolved; the
    // message then shows the folder as it was given.
    const fs::path absolute = fs::absolute(folders.front(), error);
    throw UsageError("no match logs in " +
                     pathText(error ? folders.front() : absolute) +
                     " (Vantrelo-Matches-<Steam ID>.csv, or rows pending "
                     "for one). Run it in the game's folder, name that "
                     "folder with --data-dir, or give the logs' paths.");
  }
  return players;
}

// Each player's figures whose logs could be read; a found log that cannot
// be is named and its player left out, unless that leaves nobody.
std::vector<PlayerReport> collectAll(const std::vector<Player>& players,
                                     const Arguments& args, std::ostream& err) {
  ReadNotices notices(err, ReadNotices::Repeat::kEveryRead);
  ReadSettings settings = args.read;
  // These three are set from the outputs asked for, over whatever args.read held. A page alone
  // turns on ratings and views but not allSessions; a chart alone turns on ratings and allSessions
  // but not views.
  settings.keepRatings = !args.chart.empty() || !args.html.empty();
  settings.views = !args.html.empty();
  settings.allSessions = args.sessions || !args.chart.empty();
  std::vector<PlayerReport> reports;
  // Reports are moved out in the order readPlayers gives them, and the outputs list players in
  // that order. With three players and the second unreadable, the result holds the first and
  // third.
  for (PlayerRead& read : readPlayers(players, settings, notices)) {
    if (read.report) {
      reports.push_back(std::move(*read.report));
    } else {
      notices.unreadable(read.failure);
    }
  }
  // `players` was not empty, so no reports means that none of the logs could be read.
  if (reports.empty()) throw UsageError("no match log could be read");
  return reports;
}

ServeSettings serveSettings(const Arguments& args) {
  ServeSettings settings;
  settings.files = args.files;
  settings.dataDir = args.dataDir;
  settings.read = args.read;
  settings.port = args.port;
  return settings;
}

// An end other than kStopped has its reason put on `err`; the status comes from exitStatus in
// either case. runReport calls this before its try block, so the catches there do not cover it.
int serve(const Arguments& args, std::ostream& out, std::ostream& err) {
  const ServeResult result = serveReport(serveSettings(args), out, err);
  if (result.end != ServeEnd::kStopped) {
    err << kProgram << ": " << result.why << "\n";
  }
  return exitStatus(result);
}

// `make` gives the file's text, or hands it in pieces to the spill it is
// given and gives the rest.
void writeFile(const std::string& name,
               const std::function<std::string(const TextSpill&)>& make,
               const char* option) {
  // Opening truncates, so an earlier file of that name is emptied before `make` runs. Binary mode
  // keeps line ends as they are in the text on Windows too.
  std::ofstream file(pathFromText(name), std::ios::binary | std::ios::trunc);
  const auto write = [&file](const std::string& text) {
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
  };
  // Clearing the string lets `make` go on filling the same one. If it spills "a", then "b", and
  // returns "c", the file holds "abc".
  const TextSpill spill = [&write](std::string& text) {
    write(text);
    text.clear();
  };
  write(make(spill));
  // Closing flushes what is still buffered, so the check after it also sees a late failure such as
  // a full disk. A failed open or write leaves the stream failed as well, so one check covers them
  // all.
  file.close();
  if (!file) {
    throw UsageError(std::string(option) + ": cannot write \"" + name + "\"");
  }
}

void printText(const std::vector<PlayerReport>& reports, const Arguments& args,
               std::ostream& out) {
  // The blank line goes before each player but the first, so the output neither starts with one
  // nor depends on how a player's text ends.
  for (std::size_t i = 0; i < reports.size(); ++i) {
    out << (i > 0 ? "\n" : "") << "=== " << playerName(reports[i])
        << " ===\n\n";
    out << (args.sessions ? sessionsText(reports[i].summary, args.read.gap)
                          : summaryText(reports[i].summary,
                                        !args.read.filter.playlists.empty()));
  }
  if (!args.html.empty()) {
    std::error_code error;
    const fs::path page = fs::absolute(pathFromText(args.html), error);
    out << "\nThe report as a page: " << (error ? args.html : pathText(page))
        << "\n";
  }
}

void writeOutputs(const std::vector<PlayerReport>& reports,
                  const Arguments& args, std::ostream& out) {
  // Files come before anything goes to `out`: if one cannot be written, writeFile throws and no
  // text or JSON is printed.
  if (!args.chart.empty()) {
    writeFile(
        args.chart, [&](const TextSpill&) { return playersChartSvg(reports); },
        "--chart");
  }
  // Taken once, so the page and the JSON of one run carry the same time.
  const LocalTime now = localNow();
  if (!args.html.empty()) {
    writeFile(
        args.html,
        [&](const TextSpill& spill) {
          return reportHtml(reports, now, args.read.gap, {}, spill);
        },
        "--html");
  }
  if (args.json) {
    out << jsonText(playersJson(reports, args.read.gap, args.sessions, now));
  } else {
    printText(reports, args, out);
  }
  out.flush();
}

}  // namespace

int runReport(int argc, const char* const* argv, std::ostream& out,
              std::ostream& err) {
  auto parsed = parseArguments(argc, argv, out, err);
  // An int in place of Arguments means the run is already over, with that as its exit status.
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  const Arguments& args = std::get<Arguments>(parsed);
  if (args.serve) return serve(args, out, err);
  try {
    // Runs from the inside out: players, figures, outputs. An exception from any of them lands in
    // the catches below, where the specific types must stay ahead of std::exception.
    writeOutputs(collectAll(playersOf(args), args, err), args, out);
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
