// The read step every mode shares: each player's logs read into figures,
// and what the reading found said to the player the same way, whether the
// report runs once or serves and reads the logs again at every change.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

#include "figures/collect.h"
#include "read/filter.h"
#include "read/find_logs.h"
#include "read/read_log.h"

namespace vantrelo::report {

// What reading says on `err`: skipped rows (the first few of each file, then
// how many more), logs read without their header, logs that cannot be read,
// and playlists nothing matched.
class ReadNotices {
 public:
  // kOnce, for logs read again and again (--serve): each thing is said the
  // first time only, a skipped row by its file, line and message.
  enum class Repeat { kEveryRead, kOnce };
  ReadNotices(std::ostream& err, Repeat repeat, bool quiet = false);

  ProblemSink sink();
  // After a read: the count of the skipped rows not shown one by one, and
  // the playlists that matched nothing in any of `reports`.
  void afterRead(const std::vector<PlayerReport>& reports,
                 const Filter& filter);
  // A log that cannot be read, `why` naming it.
  void unreadable(const std::string& why);
  // Any other line for the player, after the program's name.
  void say(const std::string& line);

 private:
  void problem(const Problem& problem);

  std::ostream& err_;
  Repeat repeat_;
  bool quiet_;
  std::set<std::tuple<std::string, std::uint64_t, std::string>> said_;
  std::map<std::string, std::uint64_t> shown_;
  std::map<std::string, std::uint64_t> unshown_;
  std::set<std::string> unmatched_;
};

// One player's figures, or why the player's logs could not be read.
struct PlayerRead {
  std::optional<PlayerReport> report;
  std::string failure;  // the reason, naming the log, when no report
};

// Every player read, in order, the skipped rows said through `notices`.
// A log the report found itself that cannot be read leaves its player out
// (the caller says so); one the player named throws LogError, as the run
// cannot give what was asked. Throws ReadStopped once `stop` is asked for.
std::vector<PlayerRead> readPlayers(const std::vector<Player>& players,
                                    const ReadSettings& settings,
                                    ReadNotices& notices,
                                    std::stop_token stop = {});

}  // namespace vantrelo::report
