// Records and spreads as the command line gives them, from a log read for
// real: the text's Records section after the playlists' table, the spread
// tables with --playlist alone, and --json's records and distributions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "report_test_util.h"
#include "support.h"

namespace {

using Json = nlohmann::ordered_json;

// Two evenings: ranked doubles with a casual match between, then doubles
// again, where the saves record falls; nobody ever demolished anyone.
constexpr const char* kRows =
    "0,0,1,1000,0,Ranked Doubles,11,1,2,250,3,2026-03-01 20:00:00,1\r\n"
    "0,0,0,1012,0,Ranked Doubles,11,1,4,180,1,2026-03-01 20:10:00,1\r\n"
    "1,0,2,,0,\"Casual, \"\"fun\"\"\",6,0,4,420,4,2026-03-01 20:20:00,0\r\n"
    "0,0,0,1003,0,Ranked Doubles,11,1,1,90,2,2026-03-03 20:00:00,0\r\n"
    "0,0,1,1010,0,Ranked Doubles,11,1,5,300,2,2026-03-03 20:10:00,1\r\n";

// Writes the shared header and rows to a relative path, so each test makes its TempWorkdir before
// calling this. The options go before the file name, and a second call in one test writes the same
// log again.
std::string reportOf(std::vector<std::string> options = {}) {
  testsupport::writeFileBytes("Vantrelo-Matches-76561198000000001.csv",
                              std::string(reporttest::kHeader) + kRows);
  options.push_back("Vantrelo-Matches-76561198000000001.csv");
  const reporttest::Outcome outcome = reporttest::report(options);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that returns a string. After a failed run the caller still gets whatever was printed.
  EXPECT_EQ(outcome.code, 0) << outcome.err;
  return outcome.out;
}

// The text with each run of spaces and line breaks as one space.
std::string flat(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  // Extraction skips runs of whitespace, so the padding of the columns does not matter to the
  // tests.
  for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The text between two headings.
std::string section(const std::string& text, const std::string& from,
                    const std::string& to) {
  // The first heading must fill its line, while the second need only begin one. The result still
  // holds the first heading.
  const std::size_t start = text.find("\n" + from + "\n");
  const std::size_t end = text.find("\n" + to, start + 1);
  // Without the first heading, start + 1 wraps round to 0 and the second search runs from the top,
  // so both positions are checked before substr uses them.
  if (start == std::string::npos || end == std::string::npos) return "";
  return text.substr(start, end - start);
}

TEST(RecordsText, ALinePerRecordAfterThePlaylistsTable) {
  testsupport::TempWorkdir dir;
  const std::string text = reportOf();
  // npos is the largest size_t, so a text without "All playlists" fails here. One without Records
  // gets past this line, but section then returns an empty string and the next check fails.
  EXPECT_LT(text.find("All playlists"), text.find("\nRecords\n"));
  // The run of losses joins match 3, casual, to match 4, ranked, so it crosses playlists and
  // evenings. The best session is the first, 1000 to 1012; the second drops from 1012 to 1010.
  EXPECT_EQ(
      flat(section(text, "Records", "Recent form")),
      "Records "
      "Goals: 2, reached in 1 of your 5 matches, first on 2026-03-01 20:20:00 "
      "(match 3, Casual, \"fun\", a loss) "
      "Assists: 1, reached in 1 of your 5 matches, first on 2026-03-01 "
      "20:20:00 (match 3, Casual, \"fun\", a loss) "
      "Saves: 5, reached in 1 of your 5 matches, first on 2026-03-03 20:10:00 "
      "(match 5, Ranked Doubles, a win), new "
      "Shots: 4, reached in 1 of your 5 matches, first on 2026-03-01 20:20:00 "
      "(match 3, Casual, \"fun\", a loss) "
      "Demos: no demos yet "
      "Score: 420, reached in 1 of your 5 matches, first on 2026-03-01 "
      "20:20:00 (match 3, Casual, \"fun\", a loss) "
      "Longest run of wins: 2, from 2026-03-01 20:00:00 to 2026-03-01 20:10:00 "
      "Longest run of losses: 2, from 2026-03-01 20:20:00 to 2026-03-03 "
      "20:00:00 "
      "Peak rating in Ranked Doubles: 1012, first on 2026-03-01 20:10:00 "
      "Best session in Ranked Doubles: rating +12, 2–0, from 2026-03-01 "
      "20:00:00");
  // The spread tables are --playlist's alone.
  EXPECT_EQ(text.find("Spread:"), std::string::npos);
}

TEST(RecordsText, APlaylistsSpreadIsATablePerStat) {
  testsupport::TempWorkdir dir;
  const std::string text = flat(reportOf({"--playlist", "11"}));
  // Saves 2, 4, 1 and 5 in doubles: a bar per value, the empty 0 and 3
  // kept, the last open.
  EXPECT_NE(text.find("Saves Matches W–L Win % 95% range "
                      "0 0 0–0 - - 1 1 0–1 0.0% "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" 3 0 0–0 - - 4 1 1–0 100.0% "), std::string::npos);
  EXPECT_NE(text.find(" 5 or more 1 1–0 100.0% "), std::string::npos);
  // Score bars are 100 wide, so the lost match with a score of 90 falls in 0–99.
  EXPECT_NE(text.find("Score Matches W–L Win % 95% range 0–99 1 0–1 0.0% "),
            std::string::npos);
  EXPECT_NE(text.find("Saves: 5, reached in 1 of your 4 matches"),
            std::string::npos);
}

TEST(RecordsJson, CarryTheViewsRecordsAndBins) {
  testsupport::TempWorkdir dir;
  const Json all = Json::parse(reportOf({"--json"}))["players"][0];
  const Json& records = all["records"];
  ASSERT_EQ(records["stats"].size(), 6u);
  // Equal values keep the order played, so match 2 stands before match 3. "new" marks entries of
  // the latest evening, not just the leader: match 4 has it with a value of 1.
  EXPECT_EQ(records["stats"][2], Json::parse(R"({"stat": "saves", "best": [
      {"value": 5, "time": "2026-03-03 20:10:00", "playlist_id": 11,
       "win": true, "match": 5, "new": true},
      {"value": 4, "time": "2026-03-01 20:10:00", "playlist_id": 11,
       "win": true, "match": 2, "new": false},
      {"value": 4, "time": "2026-03-01 20:20:00", "playlist_id": 6,
       "win": false, "match": 3, "new": false},
      {"value": 2, "time": "2026-03-01 20:00:00", "playlist_id": 11,
       "win": true, "match": 1, "new": false},
      {"value": 1, "time": "2026-03-03 20:00:00", "playlist_id": 11,
       "win": false, "match": 4, "new": true}], "reached": 1})"));
  EXPECT_EQ(records["stats"][4],
            Json::parse(R"({"stat": "demos", "best": [], "reached": 0})"));
  EXPECT_EQ(records["longest_losses"],
            Json::parse(R"({"length": 2, "first": "2026-03-01 20:20:00",
                            "last": "2026-03-03 20:00:00"})"));
  EXPECT_EQ(records["peaks"], Json::parse(R"([{"playlist_id": 11,
      "rating": 1012, "time": "2026-03-01 20:10:00"}])"));
  EXPECT_EQ(records["best_sessions"], Json::parse(R"([{"playlist_id": 11,
      "start": "2026-03-01 20:00:00", "wins": 2, "losses": 0,
      "change": 12}])"));

  const Json doubles =
      Json::parse(reportOf({"--json", "--playlist", "11"}))["players"][0];
  // Match numbers count within the view: this match is number 5 of the whole log, and 4 once the
  // casual match is filtered out.
  EXPECT_EQ(doubles["records"]["stats"][2]["best"][0]["match"], 4);
  const Json& saves = doubles["distributions"][2];
  EXPECT_EQ(saves["stat"], "saves");
  // Saves run from 0 to 5 with a bin for each value, so index and value agree below. ASSERT stops
  // the test before a shorter array could be indexed past its end.
  ASSERT_EQ(saves["bins"].size(), 6u);
  EXPECT_EQ(saves["bins"][3], Json::parse(R"({"from": 3, "to": 3,
      "matches": 0, "wins": 0, "win_rate": null, "low": 0.0, "high": 1.0})"));
  EXPECT_EQ(saves["bins"][5]["to"], nullptr);
  EXPECT_EQ(saves["bins"][5]["win_rate"], 1.0);
  EXPECT_EQ(doubles["distributions"][5]["bins"][0]["to"], 99);
}

}  // namespace
