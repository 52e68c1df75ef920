// The merge of a player's logs: the earliest of their next matches each time.
#include "read/merged_logs.h"

#include <utility>

namespace vantrelo::report {

MergedLogs::MergedLogs(std::vector<LogReader> readers)
    : readers_(std::move(readers)),
      heads_(readers_.size()),
      live_(readers_.size(), false) {}

bool MergedLogs::next(Match& match) {
  // A single log is passed straight through, so heads_ and live_ stay unused.
  if (readers_.size() == 1) return readers_[0].next(match);
  if (!started_) {
    for (std::size_t i = 0; i < readers_.size(); ++i) {
      live_[i] = readers_[i].next(heads_[i]);
    }
    started_ = true;
  }
  std::size_t pick = readers_.size();
  for (std::size_t i = 0; i < readers_.size(); ++i) {
    // The strict comparison leaves equal times with the log given first, and a missing sortTime
    // sorts before any time.
    if (live_[i] && (pick == readers_.size() ||
                     heads_[i].sortTime < heads_[pick].sortTime)) {
      pick = i;
    }
  }
  if (pick == readers_.size()) return false;
  // Copied before the reader overwrites this head; if its log has ended, live_ turns false and the
  // head is not looked at again.
  match = heads_[pick];
  live_[pick] = readers_[pick].next(heads_[pick]);
  return true;
}

std::uint64_t MergedLogs::skippedRows() const {
  std::uint64_t skipped = 0;
  for (const LogReader& reader : readers_) skipped += reader.skippedRows();
  return skipped;
}

}  // namespace vantrelo::report
