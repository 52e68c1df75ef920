// Recent form as the command line gives it, from a log read for real: the
// text's section after the playlists' table with its sentences, each
// period's table with --playlist, and --json's recent with --playlist
// holding that playlist alone.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "read/log_time.h"
#include "report_test_util.h"
#include "support.h"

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

// 150 ranked doubles matches, saves 0 or 1 until match 110 and 3 or 4 in
// the last 40, the other stats without a step, the rating one up a match;
// and 25 casual matches, one an evening the minute after its first doubles
// one.
std::string history() {
  std::string log = reporttest::kHeader;
  const auto n = [](std::size_t value) { return std::to_string(value); };
  for (std::size_t i = 0; i < 150; ++i) {
    log += n(i % 3) + ",0," + n(i / 2 % 3) + "," + n(1000 + i) +
           ",0,Ranked Doubles,11,1," + n((i < 110 ? 0 : 3) + i % 2) + "," +
           n(100 + 10 * (i % 7)) + "," + n(2 + i % 4) + "," +
           formatDateTime(timeOf(i)) + "," + (i % 4 != 0 ? "1" : "0") + "\r\n";
    if (i % 6 == 0) {
      log += "1,0,1,900,0,Casual,6,0,1,200,2," +
             formatDateTime(timeOf(i) + std::chrono::minutes{1}) + ",1\r\n";
    }
  }
  return log;
}

std::string reportOf(std::vector<std::string> options = {}) {
  testsupport::writeFileBytes("Vantrelo-Matches-76561198000000001.csv",
                              history());
  options.push_back("Vantrelo-Matches-76561198000000001.csv");
  const reporttest::Outcome outcome = reporttest::report(options);
  EXPECT_EQ(outcome.code, 0) << outcome.err;
  return outcome.out;
}

// The text with each run of spaces and line breaks as one space.
std::string flat(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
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

TEST(RecentText, SaysEachPeriodOfEachPlaylistAfterThePlaylistsTable) {
  testsupport::TempWorkdir dir;
  const std::string text = reportOf();
  const std::size_t section = text.find("\nRecent form: ");
  ASSERT_NE(section, std::string::npos) << text;
  EXPECT_LT(text.find("All playlists"), section);
  EXPECT_GT(text.find("\nInsights: "), section);
  const std::string recent =
      flat(text.substr(section, text.find("\nInsights: ") - section));
  // Matches 107 to 149 (from 20:50 on 2026-03-18), 142 saves in 43.
  EXPECT_NE(recent.find("Ranked Doubles Saves per match: 3.30 (3.03–3.58) in "
                        "your last 7 days, up from 0.50 (0.40–0.59) before. "
                        "150 matches in your last 30 days, 0 before them; "
                        "too few to tell."),
            std::string::npos)
      << recent;
  EXPECT_NE(recent.find("Casual 8 matches in your last 7 days; too few to "
                        "tell."),
            std::string::npos)
      << recent;
  EXPECT_TRUE(rowsStarting(text, "Stat").empty());
}

// With the page, each playlist's figures come from its own view: its
// recent form is the same.
TEST(RecentText, IsTheSameWhenEachPlaylistsViewIsBuilt) {
  testsupport::TempWorkdir dir;
  const auto sectionOf = [](const std::string& text) {
    const std::size_t start = text.find("\nRecent form: ");
    return text.substr(start, text.find("\nInsights: ") - start);
  };
  const std::string alone = sectionOf(reportOf());
  EXPECT_NE(alone.find("Saves per match: "), std::string::npos) << alone;
  EXPECT_EQ(sectionOf(reportOf({"--html", "page.html"})), alone);
}

TEST(RecentText, ShowsEachWeighedPeriodsTableWithPlaylist) {
  testsupport::TempWorkdir dir;
  const std::string text = reportOf({"--playlist", "11"});
  const auto headings = rowsStarting(text, "Stat");
  // The last 30 days hold every match: no table.
  ASSERT_EQ(headings.size(), 2u) << text;
  EXPECT_EQ(headings[0],
            (std::vector<std::string>{"Stat", "Before", "Last", "7", "days",
                                      "Difference", "Verdict"}));
  // The tables' rows, not the sentences that start with the stat too.
  std::vector<std::vector<std::string>> saves;
  for (const auto& row : rowsStarting(text, "Saves")) {
    if (row.back() == "up" || row.back() == "tell") saves.push_back(row);
  }
  ASSERT_EQ(saves.size(), 2u) << text;
  EXPECT_EQ(saves[0],
            (std::vector<std::string>{
                "Saves", "per", "match", "0.50", "(0.40–0.59)", "3.30",
                "(3.03–3.58)", "+2.81", "(+2.34", "to", "+3.28)", "up"}));
  EXPECT_NE(text.find("Last 7 days: 43 matches from 2026-03-18 to "
                      "2026-03-25, against 107 before; rating +43\n"),
            std::string::npos)
      << text;
}

TEST(RecentJson, HoldsOnlyTheChosenPlaylistWithPlaylist) {
  testsupport::TempWorkdir dir;
  const Json all = Json::parse(reportOf({"--json"}))["players"][0]["recent"];
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["playlist_id"], 11);
  EXPECT_EQ(all[1]["playlist_id"], 6);
  // Casual is unranked: no rating change, whatever its ratings.
  for (const Json& period : all[1]["periods"]) {
    EXPECT_TRUE(period["rating_change"].is_null()) << period["period"];
  }
  EXPECT_EQ(all[0]["periods"][0]["rating_change"], 43);
  const Json chosen = Json::parse(
      reportOf({"--json", "--playlist", "11"}))["players"][0]["recent"];
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], all[0]);
}

}  // namespace
