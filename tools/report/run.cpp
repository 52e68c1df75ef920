// The run, step by step: the players whose logs are named or found, each
// one's figures collected, then the files and the text or JSON asked for.
#include "run.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "arguments.h"
#include "figures/collect.h"
#include "log_files.h"
#include "outputs/chart.h"
#include "outputs/format.h"
#include "outputs/html.h"
#include "outputs/json_output.h"
#include "outputs/text_output.h"
#include "read/find_logs.h"
#include "serve/live.h"
#include "text/utf8.h"

namespace vantrelo::report {

namespace {

namespace fs = std::filesystem;

// Unreadable rows reported per file; the rest are counted.
constexpr std::uint64_t kProblemsShown = 20;

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The players whose logs are named, found in the data folder, or both.
std::vector<Player> playersOf(const Arguments& args) {
  const std::vector<fs::path> folders =
      searchFolders(args.files, args.dataDir, false);
  std::vector<Player> players = playersIn(args.files, folders);
  if (players.empty()) {
    std::error_code error;
    const fs::path absolute =
        fs::absolute(folders.front(), error).make_preferred();
    throw UsageError("no match logs in " +
                     pathText(error ? folders.front() : absolute) +
                     " (Vantrelo-Matches-<Steam ID>.csv, or rows pending "
                     "for one). Run it in the game's folder, name that "
                     "folder with --data-dir, or give the logs' paths.");
  }
  return players;
}

// Each player's figures; unreadable rows said on `err`, a few per file.
std::vector<PlayerReport> collectAll(const std::vector<Player>& players,
                                     const Arguments& args, std::ostream& err) {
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
  const bool keepRatings = !args.chart.empty() || !args.html.empty();
  std::vector<PlayerReport> reports;
  for (const Player& player : players) {
    reports.push_back(
        collect(player, args.filter, args.gap, keepRatings, problems));
  }
  for (const auto& [file, count] : unshown) {
    err << kProgram << ": " << file << ": " << count
        << " more unreadable rows skipped\n";
  }
  for (const std::string& wanted : unmatchedByAll(reports, args.filter)) {
    err << kProgram << ": no match in playlist \"" << wanted << "\"\n";
  }
  return reports;
}

void writeFile(const std::string& name, const std::string& bytes,
               const char* option) {
  std::ofstream file(pathFromText(name), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    throw UsageError(std::string(option) + ": cannot write \"" + name + "\"");
  }
}

void printText(const std::vector<PlayerReport>& reports, const Arguments& args,
               std::ostream& out) {
  for (std::size_t i = 0; i < reports.size(); ++i) {
    out << (i > 0 ? "\n" : "") << "=== " << playerName(reports[i])
        << " ===\n\n";
    out << (args.sessions ? sessionsText(reports[i].summary, args.gap)
                          : summaryText(reports[i].summary));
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
  if (!args.chart.empty()) {
    writeFile(args.chart, playersChartSvg(reports), "--chart");
  }
  const LocalTime now = localNow();
  if (!args.html.empty()) {
    writeFile(args.html, reportHtml(reports, now, args.gap), "--html");
  }
  if (args.json) {
    out << jsonText(playersJson(reports, args.gap, args.sessions, now));
  } else {
    printText(reports, args, out);
  }
  out.flush();
}

}  // namespace

int runReport(int argc, const char* const* argv, std::ostream& out,
              std::ostream& err) {
  auto parsed = parseArguments(argc, argv, out, err);
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  const Arguments& args = std::get<Arguments>(parsed);
  if (args.serve) return serveReport(args, out, err);
  try {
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
