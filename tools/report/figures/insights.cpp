// The win-rate tables: their definitions, counted match by match, then their
// intervals, tests and sentences worked out once at the end.
#include "figures/insights.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "text/numbers.h"

namespace vantrelo::report {

namespace {

using std::string_view_literals::operator""sv;

// The normal quantile for a two-sided 95% interval.
constexpr double kZ = 1.959964;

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

// Each placement is written against its table's groups, so that a group
// added or dropped without the placement (or the other way) cannot compile.

// 0 first, then after 1, 2 or kRunCap+ losses, then as many wins.
constexpr std::size_t kRunCap = 3;
static_assert(kAfterRunGroups.size() == 1 + 2 * kRunCap);
std::size_t afterRun(const PlacedMatch& m) {
  const Streak& run = m.session.streak;
  if (m.session.matches == 0) return 0;
  const std::size_t capped = run.length >= kRunCap ? kRunCap : run.length;
  return run.win ? kRunCap + capped : capped;
}

// The last match number of each group but the open-ended last.
constexpr std::array<std::uint64_t, 4> kSessionPlaceEnds = {1, 3, 6, 10};
static_assert(kInSessionGroups.size() == kSessionPlaceEnds.size() + 1);
std::size_t matchInSession(const PlacedMatch& m) {
  const std::uint64_t number = m.session.matches + 1;
  std::size_t group = 0;
  while (group < kSessionPlaceEnds.size() &&
         number > kSessionPlaceEnds[group]) {
    ++group;
  }
  return group;
}

constexpr int kHoursPerGroup = 4;
static_assert(kHourGroups.size() * kHoursPerGroup == 24);
std::size_t hourOfDay(const PlacedMatch& m) {
  using namespace std::chrono;
  const auto hour = floor<hours>(*m.time - floor<days>(*m.time)).count();
  return static_cast<std::size_t>(hour / kHoursPerGroup);
}

static_assert(kDayGroups.size() == 7);
std::size_t dayOfWeek(const PlacedMatch& m) {
  using namespace std::chrono;
  return weekday(floor<days>(*m.time)).iso_encoding() - 1;
}

// Skipped (0) once a run of `K` losses has come in the session: every match
// after it, wins included.
static_assert(kStopGroups.size() == 2);
template <std::uint64_t K>
std::size_t stopAt(const PlacedMatch& m) {
  return m.session.streak.longestLosses >= K ? 0 : 1;
}

constexpr InsightDefinition stopRule(std::string_view name,
                                     std::string_view title,
                                     std::size_t (*place)(const PlacedMatch&),
                                     int losses) {
  return {.name = name,
          .title = title,
          .groups = kStopGroups,
          .needsTime = false,
          .listsEmptyGroups = true,
          .finding = FindingKind::kStopRule,
          .stopAt = losses,
          .place = place};
}

constexpr std::array kDefinitions = {
    InsightDefinition{.name = "after_run"sv,
                      .title = "By the results just before, in the session"sv,
                      .groups = kAfterRunGroups,
                      .place = afterRun},
    InsightDefinition{.name = "match_in_session"sv,
                      .title = "By the match's number in its session"sv,
                      .groups = kInSessionGroups,
                      .place = matchInSession},
    InsightDefinition{.name = "hour_of_day"sv,
                      .title = "By the hour of day"sv,
                      .groups = kHourGroups,
                      .place = hourOfDay},
    InsightDefinition{.name = "day_of_week"sv,
                      .title = "By the day of the week"sv,
                      .groups = kDayGroups,
                      .place = dayOfWeek},
    stopRule("stop_at_2_losses"sv, "If you had stopped at 2 losses in a row"sv,
             stopAt<2>, 2),
    stopRule("stop_at_3_losses"sv, "If you had stopped at 3 losses in a row"sv,
             stopAt<3>, 3),
};

// "31% (25–37%)"
std::string rateAndRange(const InsightGroup& group) {
  return percent(group.wins, group.matches) + "% (" +
         percent(group.interval.low) + "\xE2\x80\x93" +
         percent(group.interval.high) + "%)";
}

// "31% (25–37%) of 240 matches after 2 losses in a row"
std::string describe(const InsightGroup& group) {
  return rateAndRange(group) + " of " + std::to_string(group.matches) +
         " matches " + std::string(group.phrase);
}

// The lowest and highest rate among the groups large enough to name, the
// earlier group on a tie; none when fewer than two such groups differ.
std::optional<std::string> lowestAndHighest(
    const std::vector<InsightGroup>& groups) {
  const InsightGroup* lowest = nullptr;
  const InsightGroup* highest = nullptr;
  for (const InsightGroup& group : groups) {
    if (group.matches < kMinNamedMatches) continue;
    if (lowest == nullptr || group.rate < lowest->rate) lowest = &group;
    if (highest == nullptr || group.rate > highest->rate) highest = &group;
  }
  // Equal rates among the named groups: the difference lies in groups too
  // small to name.
  if (lowest == nullptr || lowest->rate >= highest->rate) return std::nullopt;
  return "You won " + describe(*lowest) + ", and " + describe(*highest) + ".";
}

// What stopping would have changed, whichever group won more; both groups
// must be large enough to name.
std::optional<std::string> stopRuleFinding(const InsightTable& table) {
  const InsightGroup& skipped = table.groups[0];
  const InsightGroup& played = table.groups[1];
  if (skipped.matches < kMinNamedMatches || played.matches < kMinNamedMatches) {
    return std::nullopt;
  }
  const StopRuleFigures& stop = *table.stopRule;
  return "Had you stopped each session at " +
         std::to_string(table.definition->stopAt) +
         " losses in a row, you would have skipped " +
         std::to_string(skipped.matches) + " matches in " +
         std::to_string(stop.sessions) + " sessions. You won " +
         rateAndRange(skipped) + " of them and " + rateAndRange(played) +
         " of the rest; in ranked play they moved your ratings by " +
         signedChange(stop.ratingChange) + ".";
}

std::string verdictOf(const InsightTable& table) {
  if (table.df == 0) return std::string(kTooFewToTell);
  if (!table.pattern) return std::string(kNoClearDifference);
  if (table.finding) return *table.finding;
  return std::string(kTooFewPerGroup);
}

}  // namespace

const std::span<const InsightDefinition> kInsightTables = kDefinitions;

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

Interval wilson(std::uint64_t wins, std::uint64_t n) {
  if (n == 0) return {0, 1};
  const double size = static_cast<double>(n);
  const double p = static_cast<double>(wins) / size;
  const double z2 = kZ * kZ;
  const double scale = 1 + z2 / size;
  const double centre = (p + z2 / (2 * size)) / scale;
  const double half =
      kZ / scale * std::sqrt(p * (1 - p) / size + z2 / (4 * size * size));
  // Rounding can carry the ends a hair past 0 or 1 at 0 or n wins.
  return {std::fmax(0.0, centre - half), std::fmin(1.0, centre + half)};
}

ChiSquare chiSquare(std::span<const InsightGroup> groups) {
  std::uint64_t matches = 0;
  std::uint64_t wins = 0;
  int tested = 0;
  for (const InsightGroup& group : groups) {
    if (group.matches < kMinTestedMatches) continue;
    matches += group.matches;
    wins += group.wins;
    ++tested;
  }
  if (tested < 2 || wins == 0 || wins == matches) return {};
  const double rate = static_cast<double>(wins) / static_cast<double>(matches);
  double chi2 = 0;
  for (const InsightGroup& group : groups) {
    if (group.matches < kMinTestedMatches) continue;
    const double expectedWins = static_cast<double>(group.matches) * rate;
    const double expectedLosses =
        static_cast<double>(group.matches) - expectedWins;
    const double off = static_cast<double>(group.wins) - expectedWins;
    // Losses are off by as much as wins, the other way.
    chi2 += off * off / expectedWins + off * off / expectedLosses;
  }
  return {chi2, tested - 1};
}

double criticalChiSquare(int df, std::size_t tables) {
  const boost::math::chi_squared distribution(df);
  return boost::math::quantile(boost::math::complement(
      distribution, kFamilyLevel / static_cast<double>(tables)));
}

bool showsPattern(const ChiSquare& test, std::size_t tables) {
  return test.df > 0 && test.chi2 >= criticalChiSquare(test.df, tables);
}

InsightsBuilder::InsightsBuilder() : stops_(kInsightTables.size()) {
  for (const InsightDefinition& definition : kInsightTables) {
    counts_.emplace_back(definition.groups.size());
  }
}

void InsightsBuilder::add(const PlacedMatch& match, bool win,
                          std::int32_t playlistId,
                          std::optional<std::int64_t> ratingChange) {
  for (std::size_t t = 0; t < kInsightTables.size(); ++t) {
    const InsightDefinition& definition = kInsightTables[t];
    if (definition.needsTime && !match.time) continue;
    const std::size_t group = definition.place(match);
    WinCount& count = counts_[t].at(group);
    ++count.matches;
    count.wins += win ? 1u : 0u;
    if (definition.finding == FindingKind::kStopRule) {
      addStopRule(t, group, match, playlistId, ratingChange);
    }
  }
}

void InsightsBuilder::addStopRule(std::size_t table, std::size_t group,
                                  const PlacedMatch& match,
                                  std::int32_t playlistId,
                                  std::optional<std::int64_t> ratingChange) {
  StopCount& stop = stops_[table];
  if (match.session.matches == 0) stop.skippingThisSession = false;
  if (group != 0) return;
  if (!stop.skippingThisSession) ++stop.sessions;
  stop.skippingThisSession = true;
  if (ratingChange) stop.ratingChange[playlistId] += *ratingChange;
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
  const std::uint64_t skipped = counts_[table][0].matches;
  const std::uint64_t all = skipped + counts_[table][1].matches;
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
    const ChiSquare test = chiSquare(table.groups);
    table.chi2 = test.chi2;
    table.df = test.df;
    table.pattern = showsPattern(test);
    if (table.pattern) {
      table.finding =
          stopRule ? stopRuleFinding(table) : lowestAndHighest(table.groups);
    }
    table.verdict = verdictOf(table);
    insights.push_back(std::move(table));
  }
  return insights;
}

}  // namespace vantrelo::report
