// Reading the players one by one, so one log that cannot be read costs only
// its own player, and saying what the reading met.
#include "figures/read_players.h"

#include <algorithm>

#include "figures/program.h"

namespace vantrelo::report {

namespace {

// Skipped rows shown one by one per file; the rest are counted.
constexpr std::uint64_t kProblemsShown = 20;

// One given source is enough: a player with both given and found logs counts as named, one with no
// sources does not.
bool namedByPlayer(const Player& player) {
  return std::any_of(player.sources.begin(), player.sources.end(),
                     [](const LogSource& source) { return source.given; });
}

}  // namespace

ReadNotices::ReadNotices(std::ostream& err, Repeat repeat, bool quiet)
    : err_(err), repeat_(repeat), quiet_(quiet) {}

// The sink keeps a pointer to this object, so it must not be called once the object is gone.
ProblemSink ReadNotices::sink() {
  return [this](const Problem& found) { problem(found); };
}

void ReadNotices::problem(const Problem& problem) {
  if (quiet_) return;
  // Tested before any counting, so a row met again on a later read neither uses up one of the
  // file's shown lines nor adds to its unshown count.
  if (repeat_ == Repeat::kOnce &&
      !said_.emplace(problem.file, problem.line, problem.message).second) {
    return;
  }
  if (problem.kind == Problem::Kind::kNote) {
    err_ << kProgram << ": " << problem.file << ": " << problem.message << "\n";
  } else if (shown_[problem.file]++ < kProblemsShown) {
    // The count is compared before it goes up: rows 1 to 20 of a file are printed, and row 21 is
    // the first to be only counted.
    err_ << kProgram << ": " << problem.file << ":" << problem.line
         << ": skipped: " << problem.message << "\n";
  } else {
    ++unshown_[problem.file];
  }
}

void ReadNotices::afterRead(const std::vector<PlayerReport>& reports,
                            const Filter& filter) {
  if (quiet_) return;
  for (const auto& [file, count] : unshown_) {
    err_ << kProgram << ": " << file << ": " << count
         << " more unreadable rows skipped\n";
  }
  // `shown_` is kept, so a file past its limit stays past it on later reads, where its new rows
  // are only counted.
  unshown_.clear();
  const bool again = repeat_ == Repeat::kOnce;
  for (const std::string& wanted : unmatchedByAll(reports, filter)) {
    if (!again || unmatched_.insert(wanted).second) {
      err_ << kProgram << ": no match in playlist \"" << wanted << "\""
           << (again ? " yet" : "") << "\n";
    }
  }
  err_.flush();
}

void ReadNotices::unreadable(const std::string& why) { say(why); }

void ReadNotices::say(const std::string& line) {
  if (quiet_) return;
  err_ << kProgram << ": " << line << std::endl;
}

std::vector<PlayerRead> readPlayers(const std::vector<Player>& players,
                                    const ReadSettings& settings,
                                    ReadNotices& notices,
                                    std::stop_token stop) {
  std::vector<PlayerRead> read;
  std::vector<PlayerReport> unmatched;  // only what the notices need
  for (const Player& player : players) {
    try {
      read.push_back({collect(player, settings, notices.sink(), stop), {}});
      unmatched.emplace_back().unmatched = read.back().report->unmatched;
    } catch (const LogError& e) {
      // Rethrowing skips `afterRead`, as does ReadStopped, which this handler does not catch;
      // counts in `unshown_` then wait for the next `afterRead`.
      if (namedByPlayer(player)) throw;
      read.push_back({std::nullopt, e.what()});
    }
  }
  notices.afterRead(unmatched, settings.filter);
  return read;
}

}  // namespace vantrelo::report
