// The four win-rate tables counted match by match in fixed arrays, then their
// intervals, tests and sentences worked out once at the end.
#include "figures/insights.h"

#include <cmath>
#include <cstddef>

namespace vantrelo::report {

namespace {

using std::string_view_literals::operator""sv;

// The normal quantile for a two-sided 95% interval.
constexpr double kZ = 1.959964;

constexpr std::array kAfterRunLabels = {
    "first of session"sv, "after 1 loss"sv, "after 2 losses"sv,
    "after 3+ losses"sv,  "after 1 win"sv,  "after 2 wins"sv,
    "after 3+ wins"sv};
constexpr std::array kAfterRunPhrases = {"as the first match of a session"sv,
                                         "after 1 loss"sv,
                                         "after 2 losses in a row"sv,
                                         "after 3+ losses in a row"sv,
                                         "after 1 win"sv,
                                         "after 2 wins in a row"sv,
                                         "after 3+ wins in a row"sv};
constexpr std::array kInSessionLabels = {"1"sv, "2-3"sv, "4-6"sv, "7-10"sv,
                                         "11+"sv};
constexpr std::array kInSessionPhrases = {
    "as the first match of a session"sv, "as match 2-3 of a session"sv,
    "as match 4-6 of a session"sv, "as match 7-10 of a session"sv,
    "as match 11 or later of a session"sv};
constexpr std::array kHourLabels = {"00-04"sv, "04-08"sv, "08-12"sv,
                                    "12-16"sv, "16-20"sv, "20-24"sv};
constexpr std::array kHourPhrases = {
    "between 00:00 and 04:00"sv, "between 04:00 and 08:00"sv,
    "between 08:00 and 12:00"sv, "between 12:00 and 16:00"sv,
    "between 16:00 and 20:00"sv, "between 20:00 and 24:00"sv};
constexpr std::array kDayLabels = {"Mon"sv, "Tue"sv, "Wed"sv, "Thu"sv,
                                   "Fri"sv, "Sat"sv, "Sun"sv};
constexpr std::array kDayPhrases = {
    "on Mondays"sv, "on Tuesdays"sv,  "on Wednesdays"sv, "on Thursdays"sv,
    "on Fridays"sv, "on Saturdays"sv, "on Sundays"sv};

void count(WinCount& into, bool win) {
  ++into.matches;
  into.wins += win ? 1u : 0u;
}

// Index into the after_run table: 0 first, 1-3 losses, 4-6 wins.
std::size_t afterRunIndex(std::uint64_t inSession, std::uint64_t run,
                          bool runOfWins) {
  if (inSession == 0) return 0;
  const std::size_t capped = run >= 3 ? 3 : static_cast<std::size_t>(run);
  return runOfWins ? 3 + capped : capped;
}

std::size_t inSessionIndex(std::uint64_t number) {
  if (number <= 1) return 0;
  if (number <= 3) return 1;
  if (number <= 6) return 2;
  if (number <= 10) return 3;
  return 4;
}

std::string percent(double fraction) {
  return std::to_string(std::lround(fraction * 100));
}

// "31% (25–37%) of 240 matches after 2 losses in a row"
std::string describe(const InsightGroup& group) {
  return percent(group.rate) + "% (" + percent(group.interval.low) +
         "\xE2\x80\x93" + percent(group.interval.high) + "%) of " +
         std::to_string(group.matches) + " matches " +
         std::string(group.phrase);
}

// The lowest and highest rate among the groups large enough to name, the
// earlier group on a tie; none when fewer than two such groups differ.
std::optional<std::string> findingOf(const std::vector<InsightGroup>& groups) {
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

std::string verdictOf(const InsightTable& table) {
  if (table.df == 0) return std::string(kTooFewToTell);
  if (!table.pattern) return std::string(kNoClearDifference);
  if (table.finding) return *table.finding;
  return std::string(kTooFewPerGroup);
}

InsightTable makeTable(std::string_view name, std::span<const WinCount> counts,
                       std::span<const std::string_view> labels,
                       std::span<const std::string_view> phrases) {
  InsightTable table;
  table.name = name;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const WinCount& c = counts[i];
    if (c.matches == 0) continue;
    table.groups.push_back(
        {.label = labels[i],
         .phrase = phrases[i],
         .matches = c.matches,
         .wins = c.wins,
         .rate = static_cast<double>(c.wins) / static_cast<double>(c.matches),
         .interval = wilson(c.wins, c.matches)});
  }
  const ChiSquare test = chiSquare(table.groups);
  table.chi2 = test.chi2;
  table.df = test.df;
  table.pattern = showsPattern(test);
  if (table.pattern) table.finding = findingOf(table.groups);
  table.verdict = verdictOf(table);
  return table;
}

}  // namespace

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

bool showsPattern(const ChiSquare& test) {
  if (test.df <= 0) return false;
  const std::size_t df = static_cast<std::size_t>(test.df);
  return df < kCriticalChiSquare.size() && test.chi2 >= kCriticalChiSquare[df];
}

void InsightsBuilder::add(std::optional<std::chrono::local_seconds> time,
                          bool win, bool startsSession) {
  if (startsSession) inSession_ = 0;
  if (time) {
    using namespace std::chrono;
    const local_days day = floor<days>(*time);
    const auto hour = floor<hours>(*time - day).count();
    count(afterRun_[afterRunIndex(inSession_, run_, runOfWins_)], win);
    count(matchInSession_[inSessionIndex(inSession_ + 1)], win);
    count(hourOfDay_[static_cast<std::size_t>(hour / 4)], win);
    count(dayOfWeek_[weekday(day).iso_encoding() - 1], win);
  }
  if (inSession_ == 0 || win != runOfWins_) {
    run_ = 1;
    runOfWins_ = win;
  } else {
    ++run_;
  }
  ++inSession_;
}

Insights InsightsBuilder::finish() const {
  return {.afterRun = makeTable("after_run", afterRun_, kAfterRunLabels,
                                kAfterRunPhrases),
          .matchInSession = makeTable("match_in_session", matchInSession_,
                                      kInSessionLabels, kInSessionPhrases),
          .hourOfDay =
              makeTable("hour_of_day", hourOfDay_, kHourLabels, kHourPhrases),
          .dayOfWeek =
              makeTable("day_of_week", dayOfWeek_, kDayLabels, kDayPhrases)};
}

}  // namespace vantrelo::report
