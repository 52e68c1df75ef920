// Which group the next match would fall into, placed by the same functions
// that placed every match of the player's history.
#include "figures/now.h"

#include <array>
#include <string_view>

namespace vantrelo::report {

namespace {

using std::string_view_literals::operator""sv;

// Only these tables speak of the session as it stands; the hour and the day
// of the next match are not known yet.
constexpr std::array kSessionTables = {"after_run"sv, "match_in_session"sv};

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
  const PlacedMatch next{std::nullopt, {latest.matches, latest.streak}};
  const double overall = static_cast<double>(summary.overall.wins) /
                         static_cast<double>(summary.overall.matches);
  std::optional<NowNote> note;
  for (const std::string_view name : kSessionTables) {
    const InsightTable& table = tableNamed(summary.insights, name);
    if (!table.pattern) continue;
    const InsightGroup* group = table.group(
        table.definition->groups[table.definition->place(next)].label);
    if (group == nullptr || group->interval.high >= overall) continue;
    if (!note || group->interval.high < note->group->interval.high) {
      note = NowNote{&table, group, next.session};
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
