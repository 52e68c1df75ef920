// The player's own record at the moment they decide whether to play on: the
// group the next match of a current session falls into in a table that
// speaks of the session as it stands, when that table shows a pattern and
// the group, large enough to name, has its whole interval below the
// player's overall win rate.
#pragma once

#include <chrono>
#include <optional>

#include "figures/insights.h"
#include "figures/summary.h"
#include "read/log_time.h"

namespace vantrelo::report {

struct NowNote {
  const InsightTable* table;
  const InsightGroup* group;
  SessionSoFar session;  // the current session, its latest match included
};

// Whether a session that ended at `end` is still going on at `now`: its
// last match less than `gap` before. None without a time of its own.
bool sessionCurrent(const std::optional<LocalTime>& end, LocalTime now,
                    std::chrono::minutes gap);

// The note for the latest session as if it were still going on; when
// several tables apply, the group with the lowest upper bound. The note
// points into `summary`.
std::optional<NowNote> latestSessionNote(const Summary& summary);

// The note while the latest session is current, by `gap` against `now`.
std::optional<NowNote> nowNote(const Summary& summary, LocalTime now,
                               std::chrono::minutes gap);

}  // namespace vantrelo::report
