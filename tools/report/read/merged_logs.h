// A player's logs read as one history, a match at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "read/match.h"
#include "read/read_log.h"

namespace vantrelo::report {

// Several logs as one history: their matches merged by the time they sort
// by, each log's in its own order (a clock set back in one does not reorder
// it), and matches of the same time in the order the logs were given.
class MergedLogs {
 public:
  explicit MergedLogs(std::vector<LogReader> readers);
  // The next match; false at the end. Throws LogError.
  bool next(Match& match);
  std::uint64_t skippedRows() const;

 private:
  std::vector<LogReader> readers_;
  std::vector<Match> heads_;
  std::vector<bool> live_;
  bool started_ = false;
};

}  // namespace vantrelo::report
