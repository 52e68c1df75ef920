// The trends as the command line gives them, from a log read for real: the
// JSON's shape (keys and their order, nulls, rates as fractions of 1), and
// the text's Trends section at the edges (99 and 100 matches, a split at a
// match with no time, the blocks' table with --playlist).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "read/log_time.h"
#include "report_test_util.h"
#include "support.h"
#include "text/numbers.h"

namespace {

using namespace vantrelo::report;
using Json = nlohmann::ordered_json;

// Six matches an evening, ten minutes apart, an evening a day from
// 2026-03-01 at 20:00.
LocalTime timeOf(std::size_t match) {
  return LocalTime{std::chrono::local_days{std::chrono::year{2026} /
                                           std::chrono::March / 1}} +
         std::chrono::days{match / 6} + std::chrono::hours{20} +
         std::chrono::minutes{10 * (match % 6)};
}

// One playlist's matches: three wins in four, saves 0 or 1 until match
// `stepAt` and 2 or 3 after it, the other counts repeating without a step,
// no demo and no MVP ever. The `untimed` matches (from 0) have no time.
std::string history(std::size_t matches, const std::set<std::size_t>& untimed,
                    std::size_t stepAt = 60) {
  std::string log = reporttest::kHeader;
  for (std::size_t i = 0; i < matches; ++i) {
    const auto n = [](std::size_t value) { return std::to_string(value); };
    log += n(i % 3) + ",0," + n(i / 2 % 3) + "," + n(1000 + i) +
           ",0,Ranked Doubles,11,1," + n((i < stepAt ? 0 : 2) + i % 2) + "," +
           n(100 + 10 * (i % 7)) + "," + n(2 + i % 4) + "," +
           (untimed.contains(i) ? "" : formatDateTime(timeOf(i))) + "," +
           (i % 4 != 0 ? "1" : "0") + "\r\n";
  }
  return log;
}

// The report's output for the log, with these options before it.
std::string reportOf(const std::string& log,
                     std::vector<std::string> options = {}) {
  testsupport::writeFileBytes("Vantrelo-Matches-76561198000000001.csv", log);
  options.push_back("Vantrelo-Matches-76561198000000001.csv");
  const reporttest::Outcome outcome = reporttest::report(options);
  EXPECT_EQ(outcome.code, 0) << outcome.err;
  return outcome.out;
}

Json trendsOf(const std::string& log) {
  return Json::parse(reportOf(log, {"--json"}))["players"][0]["trends"];
}

std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

using Keys = std::vector<std::string>;

// The text with each run of spaces and line breaks as one space: a
// sentence as it reads, wherever the lines break.
std::string flat(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

TEST(TrendsJson, ListsEachStatsBlocksAndTestInOrder) {
  testsupport::TempWorkdir dir;
  const Json trends = trendsOf(history(150, {}));
  ASSERT_EQ(trends.size(), 1u);
  const Json& view = trends[0];
  EXPECT_EQ(keysOf(view), (Keys{"playlist_id", "name", "matches", "stats"}));
  EXPECT_EQ(view["playlist_id"], 11);
  EXPECT_EQ(view["name"], "Ranked Doubles");
  EXPECT_EQ(view["matches"], 150);
  Keys order;
  for (const Json& stat : view["stats"]) {
    order.push_back(stat["stat"]);
    EXPECT_EQ(keysOf(stat), (Keys{"stat", "blocks", "test"}));
    ASSERT_EQ(stat["blocks"].size(), 5u);
    for (const Json& block : stat["blocks"]) {
      EXPECT_EQ(keysOf(block),
                (Keys{"matches", "first", "last", "mean", "low", "high"}));
      EXPECT_EQ(block["matches"], 30);
    }
  }
  EXPECT_EQ(order, (Keys{"win", "goals", "assists", "saves", "shots", "demos",
                         "score", "mvp"}));
  // Matches 0 to 29: the first evening to the fifth, 22 of them won.
  const Json& firstWins = view["stats"][0]["blocks"][0];
  EXPECT_EQ(firstWins["first"], "2026-03-01");
  EXPECT_EQ(firstWins["last"], "2026-03-05");
  EXPECT_DOUBLE_EQ(firstWins["mean"].get<double>(), 22.0 / 30.0);
  EXPECT_LT(firstWins["low"].get<double>(), 22.0 / 30.0);
  EXPECT_GT(firstWins["high"].get<double>(), 22.0 / 30.0);
  EXPECT_LT(firstWins["high"].get<double>(), 1.0);
}

TEST(TrendsJson, GivesTheTestsSplitAndBothSidesOrNullForAFlatStat) {
  testsupport::TempWorkdir dir;
  const Json stats = trendsOf(history(150, {}))[0]["stats"];
  const Json& saves = stats[3]["test"];
  EXPECT_EQ(keysOf(saves), (Keys{"statistic", "p", "changed", "detectable",
                                 "split", "before", "after"}));
  EXPECT_EQ(saves["changed"], true);
  EXPECT_EQ(saves["split"],
            (Json{{"match", 61}, {"time", "2026-03-11 20:00:00"}}));
  EXPECT_EQ(keysOf(saves["before"]), (Keys{"matches", "mean", "low", "high"}));
  EXPECT_EQ(saves["before"]["matches"], 60);
  EXPECT_DOUBLE_EQ(saves["before"]["mean"].get<double>(), 0.5);
  EXPECT_EQ(saves["after"]["matches"], 90);
  EXPECT_DOUBLE_EQ(saves["after"]["mean"].get<double>(), 2.5);
  // A stat that did not change still has both sides.
  const Json& shots = stats[4]["test"];
  EXPECT_EQ(shots["changed"], false);
  EXPECT_EQ(shots["before"]["matches"].get<int>() +
                shots["after"]["matches"].get<int>(),
            150);
  // No demo and no MVP in any match: nothing to test, the key still there;
  // an MVP rate of 0 is still a fraction with a range above it.
  for (const Json& never : {stats[5], stats[7]}) {
    ASSERT_TRUE(never.contains("test")) << never["stat"];
    EXPECT_TRUE(never["test"].is_null()) << never["stat"];
  }
  const Json& noMvp = stats[7]["blocks"][0];
  EXPECT_EQ(noMvp["mean"], 0.0);
  EXPECT_EQ(noMvp["low"], 0.0);
  EXPECT_GT(noMvp["high"].get<double>(), 0.0);
}

// Saves of 0 or 1 in 60 matches, then 2 or 3 in 90, in evenings of six: m
// = 1.7, and each evening's sum is 3 or 15 against m's 10.2, so the
// evenings' spread √((10·7.2² + 15·4.8²)/150) = 2.4 is the larger. Six
// stats vary, each tested at 1%/6, where Kolmogorov's K must reach 1.8828.
TEST(TrendsJson, GivesTheStepEachTestCanSee) {
  testsupport::TempWorkdir dir;
  const Json stats = trendsOf(history(150, {}))[0]["stats"];
  const double saves = stats[3]["test"]["detectable"].get<double>();
  EXPECT_NEAR(saves, 4 * 1.8828 * 2.4 / std::sqrt(150.0), 1e-4);
  // The win's step is a fraction, as its levels are.
  const double win = stats[0]["test"]["detectable"].get<double>();
  EXPECT_GT(win, 0.0);
  EXPECT_LT(win, 1.0);
}

// With no change the text says so in words that do not claim none, then
// what the test can see, every tested stat in its order; the section ends
// with where to look for the latest matches.
TEST(TrendsText, SayWhatTheTestCanSee) {
  testsupport::TempWorkdir dir;
  const std::string log = history(150, {}, 0);
  const Json stats = trendsOf(log)[0]["stats"];
  const std::string text = flat(reportOf(log));
  const std::string verdict =
      "Ranked Doubles, 150 matches No stat changed clearly enough to tell "
      "from chance. A step halfway through your 150 matches shows half the "
      "time when it is ";
  const std::size_t at = text.find(verdict);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string saves =
      fixed(stats[3]["test"]["detectable"].get<double>(), 2) +
      " in saves per match, ";
  EXPECT_EQ(text.find(percent(stats[0]["test"]["detectable"].get<double>()) +
                      " points in your win rate, "),
            at + verdict.size())
      << text;
  EXPECT_NE(text.find(saves, at), std::string::npos) << saves;
  const std::string latest =
      "For your latest matches, see Recent form: a test over the whole "
      "history sees least at its ends.";
  EXPECT_EQ(reporttest::count(text, latest), 1u) << text;
  EXPECT_GT(text.find(latest), text.find("A change is dated"));
}

TEST(TrendsText, StartFromAHundredMatches) {
  testsupport::TempWorkdir dir;
  const std::string tooFew = "Too few matches to tell yet: Ranked Doubles.\n";
  const std::string ninetyNine = reportOf(history(99, {}));
  EXPECT_NE(ninetyNine.find(tooFew), std::string::npos) << ninetyNine;
  EXPECT_EQ(ninetyNine.find("Ranked Doubles, 99 matches"), std::string::npos);
  EXPECT_EQ(ninetyNine.find("A change is dated"), std::string::npos);
  EXPECT_TRUE(trendsOf(history(99, {})).empty());
  const std::string hundred = reportOf(history(100, {}));
  EXPECT_EQ(hundred.find(tooFew), std::string::npos) << hundred;
  EXPECT_NE(flat(hundred).find(
                "Ranked Doubles, 100 matches Saves per match rose from 0.50 "),
            std::string::npos)
      << hundred;
  EXPECT_NE(hundred.find("A change is dated"), std::string::npos);
  EXPECT_EQ(trendsOf(history(100, {})).size(), 1u);
}

// The words of each line of `text` that starts with `first`.
std::vector<std::vector<std::string>> rowsStarting(const std::string& text,
                                                   const std::string& first) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    if (!row.empty() && row.front() == first) rows.push_back(row);
  }
  return rows;
}

TEST(TrendsText, ShowTheBlocksWithPlaylist) {
  testsupport::TempWorkdir dir;
  const std::string log = history(150, {});
  const std::string chosen = reportOf(log, {"--playlist", "11"});
  const Keys heading = {"Matches", "From",    "To",    "Win",   "%",
                        "Goals",   "Assists", "Saves", "Shots", "Demos",
                        "Score",   "MVP",     "%"};
  EXPECT_EQ(rowsStarting(chosen, "Matches"), (std::vector<Keys>{heading}));
  const auto rows = rowsStarting(chosen, "30");
  ASSERT_EQ(rows.size(), 5u) << chosen;
  EXPECT_EQ(rows[0], (Keys{"30", "2026-03-01", "2026-03-05", "73%", "1.00",
                           "1.00", "0.50", "3.43", "0.00", "128.33", "0%"}));
  EXPECT_EQ(rows[4][6], "2.50");  // saves, after the step
  EXPECT_TRUE(rowsStarting(reportOf(log), "Matches").empty());
}

TEST(TrendsText, NumberASplitAtAMatchWithNoTime) {
  testsupport::TempWorkdir dir;
  const std::string log = history(150, {60});
  const Json saves = trendsOf(log)[0]["stats"][3];
  EXPECT_EQ(saves["test"]["split"], (Json{{"match", 61}, {"time", nullptr}}));
  // The third block's first match has no time; the next one dates it.
  EXPECT_EQ(saves["blocks"][2]["first"], "2026-03-11");
  EXPECT_NE(flat(reportOf(log))
                .find("from match 61 on (your last 90 of 150 matches)."),
            std::string::npos);
}

TEST(TrendsText, LeaveABlockWithNoTimedMatchUndated) {
  testsupport::TempWorkdir dir;
  std::set<std::size_t> untimed;
  for (std::size_t i = 0; i < 30; ++i) untimed.insert(i);
  const std::string log = history(150, untimed);
  const Json block = trendsOf(log)[0]["stats"][0]["blocks"][0];
  EXPECT_TRUE(block["first"].is_null());
  EXPECT_TRUE(block["last"].is_null());
  const auto rows = rowsStarting(reportOf(log, {"--playlist", "11"}), "30");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(Keys(rows[0].begin(), rows[0].begin() + 3), (Keys{"30", "-", "-"}));
}

}  // namespace
