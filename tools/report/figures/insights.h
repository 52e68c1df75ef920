// The win-rate tables: each defined once (its name, title, groups, words and
// how a match is placed in a group) in the list every output walks; the
// counts, intervals and tests of a player's matches; and, when a table's
// differences go beyond chance, a sentence naming what they are.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "figures/streak.h"

namespace vantrelo::report {

// Groups with fewer matches are shown but left out of the test: a handful of
// matches says little and would inflate chi-square.
inline constexpr std::uint64_t kMinTestedMatches = 10;
// Only groups this large are named in a finding, so that its rates mean
// something on their own.
inline constexpr std::uint64_t kMinNamedMatches = 30;
// The chance, over all the tables together, that one of them shows a
// pattern that is not there.
inline constexpr double kFamilyLevel = 0.01;

// Texts every output shows the same way.
inline constexpr std::string_view kNoClearDifference = "No clear difference.";
inline constexpr std::string_view kTooFewToTell = "Too few matches to tell.";
inline constexpr std::string_view kTooFewPerGroup =
    "This shows a pattern, but too few matches per group to name one.";
// Beside a group with fewer than kMinTestedMatches.
inline constexpr std::string_view kTooSmallToWeigh = "too small to weigh";
// Said once per report, above or below the tables.
inline constexpr std::string_view kWhatAPatternMeans =
    "A pattern means the win rates differ by more than chance alone would "
    "make them. It does not say why, and one table can echo another: late "
    "matches are often late in a session too.";

// What the summary knows of a match's session when the match comes: the
// matches before it there and the runs they make (length 0 at the first).
struct SessionSoFar {
  std::uint64_t matches = 0;
  Streak streak;
};

// A match as a table places it.
struct PlacedMatch {
  std::optional<std::chrono::local_seconds> time;
  SessionSoFar session;
};

struct GroupWords {
  std::string_view label;   // as the table lists it: "after 2 losses"
  std::string_view phrase;  // as a finding says it: "after 2 losses in a row"
};

// How a table with a pattern puts it in words.
enum class FindingKind {
  kLowestAndHighest,  // the named groups with the lowest and highest rates
  kStopRule,          // what stopping at `stopAt` losses would have changed
};

struct InsightDefinition {
  std::string_view name;   // its key in the JSON: "after_run"
  std::string_view title;  // its heading
  std::span<const GroupWords> groups;
  // Only matches with a time of their own are counted, as most tables
  // place a match by when it was played.
  bool needsTime = true;
  // Empty groups are listed too (as 0 matches), for tables whose two
  // groups are read side by side.
  bool listsEmptyGroups = false;
  FindingKind finding = FindingKind::kLowestAndHighest;
  int stopAt = 0;  // kStopRule: losses in a row
  // The group the match falls in, an index into `groups`; called with a
  // time when `needsTime`.
  std::size_t (*place)(const PlacedMatch&) = nullptr;
};

// Every table, in the order the outputs show them. Adding an entry adds a
// table to the text, the JSON, the page and the test's family.
extern const std::span<const InsightDefinition> kInsightTables;

struct Interval {
  double low = 0;
  double high = 0;
};

// The 95% Wilson score interval of the win rate wins/n, without continuity
// correction; with n = 0 nothing is known, so 0 to 1.
Interval wilson(std::uint64_t wins, std::uint64_t n);

struct InsightGroup {
  std::string_view label;
  std::string_view phrase;
  std::uint64_t matches = 0;
  std::uint64_t wins = 0;
  double rate = 0;
  Interval interval;
  bool tooSmallToWeigh() const { return matches < kMinTestedMatches; }
};

struct ChiSquare {
  double chi2 = 0;
  int df = 0;  // 0: no test was possible
};

// Pearson's chi-square test of homogeneity, without Yates' correction, of
// wins and losses across the groups with at least kMinTestedMatches, the
// expected counts from their pooled win rate. No test (0, df 0) with fewer
// than two such groups or when they hold only wins or only losses.
ChiSquare chiSquare(std::span<const InsightGroup> groups);

// The chi-square a table must reach to show a pattern when `tables` tables
// are tested at once at kFamilyLevel together: the upper kFamilyLevel /
// tables point of chi-square with `df` degrees of freedom.
double criticalChiSquare(int df, std::size_t tables);
bool showsPattern(const ChiSquare& test,
                  std::size_t tables = kInsightTables.size());

// What a stop rule's table adds to its groups.
struct StopRuleFigures {
  std::uint64_t sessions = 0;     // with at least one match skipped
  std::int64_t ratingChange = 0;  // of the skipped matches, ranked play
  double share = 0;               // skipped of all matches
};

struct InsightTable {
  const InsightDefinition* definition = nullptr;
  std::vector<InsightGroup> groups;  // in the table's order
  double chi2 = 0;
  int df = 0;
  bool pattern = false;
  std::optional<std::string> finding;
  // The finding, kNoClearDifference, kTooFewToTell or kTooFewPerGroup.
  std::string verdict;
  std::optional<StopRuleFigures> stopRule;

  std::string_view name() const { return definition->name; }
  std::string_view title() const { return definition->title; }
  // The group of that label; none when the table lists no such group.
  const InsightGroup* group(std::string_view label) const;
};

// One table per definition, in the same order.
using Insights = std::vector<InsightTable>;
// The table of that name; throws std::out_of_range for a name no definition
// has, as that is a mistake in the caller.
const InsightTable& tableNamed(const Insights& insights, std::string_view name);

// Fed the kept matches in order, once each, with their place in their
// session as the summary counted it.
class InsightsBuilder {
 public:
  InsightsBuilder();
  // `ratingChange`: the match's rating minus the last known one before it in
  // its playlist, when both are known.
  void add(const PlacedMatch& match, bool win, std::int32_t playlistId,
           std::optional<std::int64_t> ratingChange);
  // `ranked`: whether a playlist counts as ranked play.
  Insights finish(const std::function<bool(std::int32_t)>& ranked) const;

 private:
  struct WinCount {
    std::uint64_t matches = 0;
    std::uint64_t wins = 0;
  };
  struct StopCount {
    std::uint64_t sessions = 0;
    bool skippingThisSession = false;
    std::map<std::int32_t, std::int64_t> ratingChange;  // by playlist
  };
  std::vector<InsightGroup> groupsOf(std::size_t table) const;
  StopRuleFigures stopRuleOf(
      std::size_t table, const std::function<bool(std::int32_t)>& ranked) const;
  void addStopRule(std::size_t table, std::size_t group,
                   const PlacedMatch& match, std::int32_t playlistId,
                   std::optional<std::int64_t> ratingChange);
  // Sized from each definition's groups, so a group and its count are one.
  std::vector<std::vector<WinCount>> counts_;
  std::vector<StopCount> stops_;
};

}  // namespace vantrelo::report
