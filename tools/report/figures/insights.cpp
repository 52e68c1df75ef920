// The win-rate tables: their definitions, counted match by match, then their
// intervals, tests and findings worked out once at the end.
#include "figures/insights.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>
#include <string>

namespace vantrelo::report {

namespace {

using std::string_view_literals::operator""sv;

constexpr std::array<GroupWords, 7> kAfterRunGroups = {{
    {"first of session"sv, "as the first match of a session"sv},
    {"after 1 loss"sv, "after 1 loss"sv},
    {"after 2 losses"sv, "after 2 losses in a row"sv},
    {"after 3+ losses"sv, "after 3+ losses in a row"sv},
    {"after 1 win"sv, "after 1 win"sv},
    {"after 2 wins"sv, "after 2 wins in a row"sv},
    {"after 3+ wins"sv, "after 3+ wins in a row"sv},
}};
constexpr std::array<GroupWords, 5> kInSessionGroups = {{
    {"1"sv, "as the first match of a session"sv},
    {"2-3"sv, "as match 2-3 of a session"sv},
    {"4-6"sv, "as match 4-6 of a session"sv},
    {"7-10"sv, "as match 7-10 of a session"sv},
    {"11+"sv, "as match 11 or later of a session"sv},
}};
constexpr std::array<GroupWords, 6> kHourGroups = {{
    {"00-04"sv, "between 00:00 and 04:00"sv},
    {"04-08"sv, "between 04:00 and 08:00"sv},
    {"08-12"sv, "between 08:00 and 12:00"sv},
    {"12-16"sv, "between 12:00 and 16:00"sv},
    {"16-20"sv, "between 16:00 and 20:00"sv},
    {"20-24"sv, "between 20:00 and 24:00"sv},
}};
constexpr std::array<GroupWords, 7> kDayGroups = {{
    {"Mon"sv, "on Mondays"sv},
    {"Tue"sv, "on Tuesdays"sv},
    {"Wed"sv, "on Wednesdays"sv},
    {"Thu"sv, "on Thursdays"sv},
    {"Fri"sv, "on Fridays"sv},
    {"Sat"sv, "on Saturdays"sv},
    {"Sun"sv, "on Sundays"sv},
}};
// A stop rule's finding words its groups itself.
constexpr std::array<GroupWords, 2> kStopGroups = {{
    {"skipped"sv, "skipped"sv},
    {"played"sv, "played"sv},
}};
// Their positions, shared by the placement, the counts and the finding.
constexpr std::size_t kSkipped = 0;
constexpr std::size_t kPlayed = 1;

// Each placement is written against its table's groups, so that a group
// added or dropped without the placement (or the other way) cannot compile.

// 0 first, then after 1, 2 or kRunCap+ losses, then as many wins.
constexpr std::size_t kRunCap = 3;
static_assert(kAfterRunGroups.size() == 1 + 2 * kRunCap);
std::size_t afterRun(const SessionSoFar& before) {
  const Streak& run = before.streak;
  if (before.matches == 0) return 0;
  const std::size_t capped = run.length >= kRunCap ? kRunCap : run.length;
  return run.win ? kRunCap + capped : capped;
}

// The last match number of each group but the open-ended last.
constexpr std::array<std::uint64_t, 4> kLastNumberOfGroup = {1, 3, 6, 10};
static_assert(kInSessionGroups.size() == kLastNumberOfGroup.size() + 1);
std::size_t matchInSession(const SessionSoFar& before) {
  const std::uint64_t number = before.matches + 1;
  std::size_t group = 0;
  while (group < kLastNumberOfGroup.size() &&
         number > kLastNumberOfGroup[group]) {
    ++group;
  }
  return group;
}

constexpr int kHoursPerGroup = 4;
static_assert(kHourGroups.size() * kHoursPerGroup == 24);
std::size_t hourOfDay(LocalTime time) {
  using namespace std::chrono;
  const auto hour = floor<hours>(time - floor<days>(time)).count();
  return static_cast<std::size_t>(hour / kHoursPerGroup);
}

static_assert(kDayGroups.size() == 7);
std::size_t dayOfWeek(LocalTime time) {
  using namespace std::chrono;
  return weekday(floor<days>(time)).iso_encoding() - 1;
}

// Skipped once a run of `K` losses has come in the session: every match
// after it, wins included.
static_assert(kStopGroups.size() == 2);
template <std::uint64_t K>
std::size_t skippedAfter(const SessionSoFar& before) {
  return before.streak.longestLosses >= K ? kSkipped : kPlayed;
}

// `text` with its one '#' replaced by `digit`, without the text's end.
template <std::size_t N>
constexpr std::array<char, N - 1> withDigit(const char (&text)[N], char digit) {
  std::array<char, N - 1> out{};
  for (std::size_t i = 0; i + 1 < N; ++i) {
    out[i] = text[i] == '#' ? digit : text[i];
  }
  return out;
}

// A stop rule's name and title, made from its number once, at compile time.
template <std::uint64_t K>
struct StopRuleWords {
  static_assert(K > 0 && K < 10);
  static constexpr char kDigit = static_cast<char>('0' + K);
  static constexpr auto kName = withDigit("stop_at_#_losses", kDigit);
  static constexpr auto kTitle =
      withDigit("If you had stopped at # losses in a row", kDigit);
};

template <std::uint64_t K>
constexpr InsightDefinition stopRule() {
  using Words = StopRuleWords<K>;
  return {.name = {Words::kName.data(), Words::kName.size()},
          .title = {Words::kTitle.data(), Words::kTitle.size()},
          .groups = kStopGroups,
          .groupOf = BySession{skippedAfter<K>},
          .timedOnly = false,
          .listsEmptyGroups = true,
          .finding = FindingKind::kStopRule,
          .stopLosses = K};
}

constexpr std::array kDefinitions = {
    InsightDefinition{.name = "after_run"sv,
                      .title = "By the results just before, in the session"sv,
                      .groups = kAfterRunGroups,
                      .groupOf = BySession{afterRun},
                      .speaksOf = SessionState::kRun},
    InsightDefinition{.name = "match_in_session"sv,
                      .title = "By the match's number in its session"sv,
                      .groups = kInSessionGroups,
                      .groupOf = BySession{matchInSession},
                      .speaksOf = SessionState::kMatchCount},
    InsightDefinition{.name = "hour_of_day"sv,
                      .title = "By the hour of day"sv,
                      .groups = kHourGroups,
                      .groupOf = ByTime{hourOfDay}},
    InsightDefinition{.name = "day_of_week"sv,
                      .title = "By the day of the week"sv,
                      .groups = kDayGroups,
                      .groupOf = ByTime{dayOfWeek}},
    stopRule<2>(),
    stopRule<3>(),
};

// What the builder and the Now line rely on: a table placed by time counts
// only timed matches, the Now line places by the session, and a stop rule
// has its two groups, always listed, and its number.
constexpr bool consistent(const InsightDefinition& d) {
  const bool bySession = std::holds_alternative<BySession>(d.groupOf);
  const bool stopRule = d.finding == FindingKind::kStopRule;
  return (bySession || d.timedOnly) &&
         (d.speaksOf == SessionState::kNone || bySession) &&
         stopRule == (d.stopLosses > 0) &&
         (!stopRule || (d.groups.size() == 2 && d.listsEmptyGroups));
}
static_assert(std::ranges::all_of(kDefinitions, consistent));

// The lowest and highest rate among the groups large enough to name, the
// earlier group on a tie; none when fewer than two such groups differ.
std::optional<Finding> lowestAndHighest(
    const std::vector<InsightGroup>& groups) {
  std::optional<std::size_t> lowest;
  std::optional<std::size_t> highest;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].matches < kMinNamedMatches) continue;
    if (!lowest || groups[i].rate < groups[*lowest].rate) lowest = i;
    if (!highest || groups[i].rate > groups[*highest].rate) highest = i;
  }
  // Equal rates among the named groups: the difference lies in groups too
  // small to name.
  if (!lowest || groups[*lowest].rate >= groups[*highest].rate) {
    return std::nullopt;
  }
  return Finding{*lowest, *highest};
}

// Whichever group won more; both must be large enough to name.
std::optional<Finding> stopRuleFinding(
    const std::vector<InsightGroup>& groups) {
  if (groups[kSkipped].matches < kMinNamedMatches ||
      groups[kPlayed].matches < kMinNamedMatches) {
    return std::nullopt;
  }
  return Finding{kSkipped, kPlayed};
}

}  // namespace

const std::span<const InsightDefinition> kInsightTables = kDefinitions;

Verdict InsightTable::verdict() const {
  if (df == 0) return Verdict::kTooFewToTell;
  if (!pattern) return Verdict::kNoClearDifference;
  return finding ? Verdict::kFinding : Verdict::kTooFewPerGroup;
}

const InsightGroup* InsightTable::group(std::string_view label) const {
  for (const InsightGroup& g : groups) {
    if (g.label == label) return &g;
  }
  return nullptr;
}

const InsightTable& tableNamed(const Insights& insights,
                               std::string_view name) {
  for (const InsightTable& table : insights) {
    if (table.name() == name) return table;
  }
  throw std::out_of_range("no insight table " + std::string(name));
}

ChiSquare weighedTest(std::span<const InsightGroup> groups) {
  std::vector<WinCount> weighed;
  for (const InsightGroup& group : groups) {
    if (!group.tooSmallToWeigh())
      weighed.push_back({group.matches, group.wins});
  }
  return chiSquare(weighed);
}

double tableCritical(int df, std::size_t tables) {
  return criticalChiSquare(df, familyShare(kFamilyLevel, tables));
}

bool showsPattern(const ChiSquare& test, std::size_t tables) {
  return test.df > 0 && test.chi2 >= tableCritical(test.df, tables);
}

InsightsBuilder::InsightsBuilder() : stops_(kInsightTables.size()) {
  for (const InsightDefinition& definition : kInsightTables) {
    counts_.emplace_back(definition.groups.size());
  }
}

void InsightsBuilder::add(const InsightMatch& match) {
  for (std::size_t t = 0; t < kInsightTables.size(); ++t) {
    const InsightDefinition& definition = kInsightTables[t];
    if (definition.timedOnly && !match.time) continue;
    const auto* bySession = std::get_if<BySession>(&definition.groupOf);
    const std::size_t group =
        bySession != nullptr
            ? (*bySession)(match.before)
            : std::get<ByTime>(definition.groupOf)(*match.time);
    WinCount& count = counts_[t].at(group);
    ++count.matches;
    count.wins += match.win ? 1u : 0u;
    if (definition.finding == FindingKind::kStopRule) {
      addStopRule(t, group == kSkipped, match);
    }
  }
}

void InsightsBuilder::addStopRule(std::size_t table, bool skipped,
                                  const InsightMatch& match) {
  StopCount& stop = stops_[table];
  if (match.before.matches == 0) stop.skippingThisSession = false;
  if (!skipped) return;
  if (!stop.skippingThisSession) ++stop.sessions;
  stop.skippingThisSession = true;
  if (match.ratingChange) {
    stop.ratingChange[match.playlistId] += *match.ratingChange;
  }
}

std::vector<InsightGroup> InsightsBuilder::groupsOf(std::size_t table) const {
  const InsightDefinition& definition = kInsightTables[table];
  std::vector<InsightGroup> groups;
  for (std::size_t g = 0; g < definition.groups.size(); ++g) {
    const WinCount& c = counts_[table][g];
    if (c.matches == 0 && !definition.listsEmptyGroups) continue;
    groups.push_back({.label = definition.groups[g].label,
                      .phrase = definition.groups[g].phrase,
                      .matches = c.matches,
                      .wins = c.wins,
                      .rate = c.matches == 0
                                  ? 0
                                  : static_cast<double>(c.wins) /
                                        static_cast<double>(c.matches),
                      .interval = wilson(c.wins, c.matches)});
  }
  return groups;
}

StopRuleFigures InsightsBuilder::stopRuleOf(
    std::size_t table, const std::function<bool(std::int32_t)>& ranked) const {
  StopRuleFigures stop{.sessions = stops_[table].sessions};
  for (const auto& [playlist, change] : stops_[table].ratingChange) {
    if (ranked(playlist)) stop.ratingChange += change;
  }
  // Every match is placed in a stop rule's table, untimed ones too.
  const std::uint64_t skipped = counts_[table][kSkipped].matches;
  const std::uint64_t all = skipped + counts_[table][kPlayed].matches;
  stop.share =
      all == 0 ? 0 : static_cast<double>(skipped) / static_cast<double>(all);
  return stop;
}

Insights InsightsBuilder::finish(
    const std::function<bool(std::int32_t)>& ranked) const {
  Insights insights;
  for (std::size_t t = 0; t < kInsightTables.size(); ++t) {
    const InsightDefinition& definition = kInsightTables[t];
    InsightTable table;
    table.definition = &definition;
    table.groups = groupsOf(t);
    const bool stopRule = definition.finding == FindingKind::kStopRule;
    if (stopRule) table.stopRule = stopRuleOf(t, ranked);
    const ChiSquare test = weighedTest(table.groups);
    table.chi2 = test.chi2;
    table.df = test.df;
    table.pattern = showsPattern(test);
    if (table.pattern) {
      table.finding = stopRule ? stopRuleFinding(table.groups)
                               : lowestAndHighest(table.groups);
    }
    insights.push_back(std::move(table));
  }
  return insights;
}

}  // namespace vantrelo::report
