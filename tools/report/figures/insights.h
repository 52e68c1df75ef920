// Win rates by what came right before a match, its place in its session, its
// hour and its weekday, with a test of whether a table's differences go
// beyond chance and, when they do, a sentence naming the weakest and strongest.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrelo::report {

// Groups with fewer matches are shown but left out of the test: a handful of
// matches says little and would inflate chi-square.
inline constexpr std::uint64_t kMinTestedMatches = 10;
// Only groups this large are named in a finding, so that its rates mean
// something on their own.
inline constexpr std::uint64_t kMinNamedMatches = 30;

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

struct Interval {
  double low = 0;
  double high = 0;
};

// The 95% Wilson score interval of the win rate wins/n, without continuity
// correction; with n = 0 nothing is known, so 0 to 1.
Interval wilson(std::uint64_t wins, std::uint64_t n);

struct InsightGroup {
  std::string_view label;   // as the table lists it: "after 2 losses"
  std::string_view phrase;  // as a finding says it: "after 2 losses in a row"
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

// The chi-square a table must reach to show a pattern, by df (index 0 is no
// test): the 0.25% points, as four tables are tested at once.
inline constexpr std::array<double, 7> kCriticalChiSquare = {
    0, 9.141, 11.983, 14.320, 16.424, 18.386, 20.249};
bool showsPattern(const ChiSquare& test);

struct InsightTable {
  // "after_run", "match_in_session", "hour_of_day" or "day_of_week".
  std::string_view name;
  std::vector<InsightGroup> groups;  // in the table's order, none empty
  double chi2 = 0;
  int df = 0;
  bool pattern = false;
  std::optional<std::string> finding;
  // The finding, kNoClearDifference, kTooFewToTell or kTooFewPerGroup.
  std::string verdict;
};

struct Insights {
  InsightTable afterRun;
  InsightTable matchInSession;
  InsightTable hourOfDay;
  InsightTable dayOfWeek;
  // In the order the outputs show them.
  std::array<const InsightTable*, 4> tables() const {
    return {&afterRun, &matchInSession, &hourOfDay, &dayOfWeek};
  }
};

struct WinCount {
  std::uint64_t matches = 0;
  std::uint64_t wins = 0;
};

// Fed the kept matches in order, once each, beside the summary. A match
// without a readable time still extends its session's run and numbering, but
// is counted in no table.
class InsightsBuilder {
 public:
  // `startsSession`: the match opens a new session; the first match always
  // does.
  void add(std::optional<std::chrono::local_seconds> time, bool win,
           bool startsSession);
  Insights finish() const;

 private:
  std::array<WinCount, 7> afterRun_{};
  std::array<WinCount, 5> matchInSession_{};
  std::array<WinCount, 6> hourOfDay_{};
  std::array<WinCount, 7> dayOfWeek_{};
  std::uint64_t inSession_ = 0;  // matches so far in the current session
  std::uint64_t run_ = 0;        // equal results ending with the last one
  bool runOfWins_ = false;
};

}  // namespace vantrelo::report
