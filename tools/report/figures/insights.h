// The win-rate tables: each defined once (its name, title, groups, what
// places a match in a group and what kind of table it is) in the list every
// output walks; the counts, intervals and tests of a player's matches; and,
// when a table's differences go beyond chance, which groups and numbers a
// finding names. The outputs put findings into words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "figures/statistics.h"
#include "figures/streak.h"
#include "read/log_time.h"

namespace vantrelo::report {

// Groups with fewer matches are shown but left out of the test: a handful of
// matches says little and would inflate chi-square.
inline constexpr std::uint64_t kMinTestedMatches = 10;
// Only groups this large are named in a finding or the Now line, so that
// their rates mean something on their own.
inline constexpr std::uint64_t kMinNamedMatches = 30;

// What the summary knows of a match's session when the match comes: the
// matches before it there and the runs they make (length 0 at the first).
struct SessionSoFar {
  std::uint64_t matches = 0;
  Streak streak;
};

// A match as the tables count it.
struct InsightMatch {
  std::optional<LocalTime> time;  // none: its row has no readable time
  SessionSoFar before;            // its session up to it
  bool win = false;
  std::int32_t playlistId = 0;
  // Its rating minus the last known one before it in its playlist, when
  // both are known.
  std::optional<std::int64_t> ratingChange;
};

struct GroupWords {
  std::string_view label;   // as the table lists it: "after 2 losses"
  std::string_view phrase;  // as a finding says it: "after 2 losses in a row"
};

// What places a match in a group, given exactly what it needs: the session
// before the match, or the match's own time. Either gives an index into its
// table's `groups`.
using BySession = std::size_t (*)(const SessionSoFar&);
using ByTime = std::size_t (*)(LocalTime);

// How a table with a pattern puts it in words.
enum class FindingKind {
  kLowestAndHighest,  // the named groups with the lowest and highest rates
  kStopRule,          // what stopping at `stopLosses` losses would have changed
};

// What a table says of the session as it stands, so that the Now line can
// cite it for the next match of a current session: nothing (the next
// match's hour and day are not known yet), its run of results, or the
// matches played in it.
enum class SessionState { kNone, kRun, kMatchCount };

struct InsightDefinition {
  std::string_view name;   // its key in the JSON: "after_run"
  std::string_view title;  // its heading
  std::span<const GroupWords> groups;
  std::variant<BySession, ByTime> groupOf;
  // Only matches with a time of their own are counted: always when placed
  // by time, and for most tables placed by session too, so that they weigh
  // the same matches as the tables by time.
  bool timedOnly = true;
  // Empty groups are listed too (as 0 matches), for tables whose two
  // groups are read side by side.
  bool listsEmptyGroups = false;
  FindingKind finding = FindingKind::kLowestAndHighest;
  std::uint64_t stopLosses = 0;  // kStopRule: losses in a row
  SessionState speaksOf = SessionState::kNone;
};

// Every table, in the order the outputs show them. Adding an entry adds a
// table to the text, the JSON, the page, the Now line when it speaks of the
// session, and the test's family.
extern const std::span<const InsightDefinition> kInsightTables;

struct InsightGroup {
  std::string_view label;
  std::string_view phrase;
  std::uint64_t matches = 0;
  std::uint64_t wins = 0;
  double rate = 0;  // 0 for a group with no matches
  Interval interval;
  bool tooSmallToWeigh() const { return matches < kMinTestedMatches; }
};

// Chi-square over the groups with at least kMinTestedMatches, the ones a
// table weighs.
ChiSquare weighedTest(std::span<const InsightGroup> groups);

// The chi-square a table must reach to show a pattern when `tables` tables
// are tested at once at kFamilyLevel together: the upper point of
// chi-square with `df` degrees of freedom at the table's family share.
double tableCritical(int df, std::size_t tables);
bool showsPattern(const ChiSquare& test,
                  std::size_t tables = kInsightTables.size());

// What a stop rule's table adds to its groups.
struct StopRuleFigures {
  std::uint64_t sessions = 0;     // with at least one match skipped
  std::int64_t ratingChange = 0;  // of the skipped matches, ranked play
  double share = 0;               // skipped of all matches
};

// The two groups a finding names, by their position in the table's
// `groups`: the lowest rate and the highest, or a stop rule's skipped
// matches and the ones played.
struct Finding {
  std::size_t first = 0;
  std::size_t second = 0;
};

// What a table says under it.
enum class Verdict {
  kTooFewToTell,       // no test was possible
  kNoClearDifference,  // tested, no pattern
  kTooFewPerGroup,     // a pattern, but no groups large enough to name
  kFinding,
};

struct InsightTable {
  const InsightDefinition* definition = nullptr;
  std::vector<InsightGroup> groups;  // in the table's order
  double chi2 = 0;
  int df = 0;
  bool pattern = false;
  std::optional<Finding> finding;  // only with a pattern
  std::optional<StopRuleFigures> stopRule;

  std::string_view name() const { return definition->name; }
  std::string_view title() const { return definition->title; }
  Verdict verdict() const;
  // The group of that label; none when the table lists no such group.
  const InsightGroup* group(std::string_view label) const;
};

// One table per definition, in the same order.
using Insights = std::vector<InsightTable>;
// The table of that name; throws std::out_of_range for a name no definition
// has, as that is a mistake in the caller.
const InsightTable& tableNamed(const Insights& insights, std::string_view name);

// Fed the kept matches in order, once each.
class InsightsBuilder {
 public:
  InsightsBuilder();
  void add(const InsightMatch& match);
  // `ranked`: whether a playlist counts as ranked play.
  Insights finish(const std::function<bool(std::int32_t)>& ranked) const;

 private:
  struct StopCount {
    std::uint64_t sessions = 0;
    bool skippingThisSession = false;
    std::map<std::int32_t, std::int64_t> ratingChange;  // by playlist
  };
  std::vector<InsightGroup> groupsOf(std::size_t table) const;
  StopRuleFigures stopRuleOf(
      std::size_t table, const std::function<bool(std::int32_t)>& ranked) const;
  void addStopRule(std::size_t table, bool skipped, const InsightMatch& match);
  // Sized from each definition's groups, so a group and its count are one.
  std::vector<std::vector<WinCount>> counts_;
  std::vector<StopCount> stops_;
};

}  // namespace vantrelo::report
