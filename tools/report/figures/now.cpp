// Which group the next match would fall into, placed by the same functions
// that placed every match of the player's history: only the session so far
// is known of it, and only the tables that speak of the session place by
// that alone.
#include "figures/now.h"

#include <variant>

namespace vantrelo::report {

namespace {

// The group of `table` the next match falls into, when the Now line may
// cite it against `overall`.
const InsightGroup* citedGroup(const InsightTable& table,
                               const SessionSoFar& next, double overall) {
  const InsightDefinition& definition = *table.definition;
  if (definition.speaksOf == SessionState::kNone || !table.pattern) {
    return nullptr;
  }
  const BySession groupOf = std::get<BySession>(definition.groupOf);
  const InsightGroup* group =
      table.group(definition.groups[groupOf(next)].label);
  if (group == nullptr || group->matches < kMinNamedMatches ||
      group->interval.high >= overall) {
    return nullptr;
  }
  return group;
}

}  // namespace

bool sessionCurrent(const std::optional<LocalTime>& end, LocalTime now,
                    std::chrono::minutes gap) {
  return end && now - *end < gap;
}

std::optional<NowNote> latestSessionNote(const Summary& summary) {
  if (summary.sessions.empty() || summary.overall.matches == 0) {
    return std::nullopt;
  }
  const Session& latest = summary.sessions.back();
  const SessionSoFar next{latest.matches, latest.streak};
  const double overall = static_cast<double>(summary.overall.wins) /
                         static_cast<double>(summary.overall.matches);
  std::optional<NowNote> note;
  for (const InsightTable& table : summary.insights) {
    const InsightGroup* group = citedGroup(table, next, overall);
    if (group == nullptr) continue;
    if (!note || group->interval.high < note->group->interval.high) {
      note = NowNote{&table, group, next};
    }
  }
  return note;
}

std::optional<NowNote> nowNote(const Summary& summary, LocalTime now,
                               std::chrono::minutes gap) {
  if (summary.sessions.empty() ||
      !sessionCurrent(summary.sessions.back().end, now, gap)) {
    return std::nullopt;
  }
  return latestSessionNote(summary);
}

}  // namespace vantrelo::report
