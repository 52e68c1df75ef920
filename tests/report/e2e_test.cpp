// End to end: simhost plays a scenario through the Vantrelo module, which
// writes its match log; vantrelo-report then finds and reads that log from
// the game folder simhost ran in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support.h"

namespace {

namespace fs = std::filesystem;

// Five qualifying matches and a private one the module must not log; one
// title with a comma, which the module quotes.
const char* const kScenario =
    R"({"match": {"playlist_id": 11, "playlist": "Ranked Doubles", "goals": 2, "assists": 1, "saves": 1, "shots": 4, "mvp": 1, "mmr": 1012.7, "team": 0, "winner": 0}}
{"match": {"playlist_id": 11, "playlist": "Ranked Doubles", "goals": 0, "saves": 3, "shots": 1, "mmr": 1003.2, "team": 0, "winner": 1}}
{"match": {"playlist_id": 13, "playlist": "Ranked Standard", "goals": 1, "shots": 2, "mmr": 640, "team": 1, "winner": 1}}
{"match": {"private": true, "playlist_id": 6, "playlist": "Private Match", "ranked": 0, "goals": 5, "mmr": 1}}
{"wait": 600}
{"match": {"playlist_id": 30, "playlist": "Snow Day, Extra", "ranked": 0, "goals": 1, "mmr": 1180, "team": 0, "winner": 1}}
{"match": {"playlist_id": 11, "playlist": "Ranked Doubles", "goals": 3, "demos": 2, "shots": 5, "mmr": 1021.46, "team": 1, "winner": 1}}
)";

std::string quote(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(ReportEndToEnd, SummarisesTheLogSimhostLeaves) {
  testsupport::TempWorkdir dir;
  testsupport::writeFileBytes("evening.jsonl", kScenario);
  const fs::path run = dir.path() / "run";
  const std::string simhost =
      quote(SIMHOST_PATH) + " --plugin " + quote(VANTRELO_MODULE_PATH) +
      " --workdir " + quote(run) + " " + quote(dir.path() / "evening.jsonl") +
      " > simhost.out 2>&1";
  ASSERT_EQ(std::system(simhost.c_str()), 0)
      << testsupport::readFileBytes("simhost.out");

  const std::string report = quote(REPORT_PATH) + " --json --sessions " +
                             "--data-dir " + quote(run) +
                             " > report.json 2> report.err";
  ASSERT_EQ(std::system(report.c_str()), 0)
      << testsupport::readFileBytes("report.err");
  EXPECT_EQ(testsupport::readFileBytes("report.err"), "");
  const auto all =
      nlohmann::json::parse(testsupport::readFileBytes("report.json"));
  ASSERT_EQ(all["players"].size(), 1u);
  const auto& json = all["players"][0];
  EXPECT_EQ(json["steam_id"], "76561198000000000");

  EXPECT_EQ(json["matches"], 5);
  EXPECT_EQ(json["skipped_rows"], 0);
  EXPECT_EQ(json["overall"]["wins"], 3);
  EXPECT_EQ(json["overall"]["goals"], 7);
  EXPECT_EQ(json["overall"]["streak"]["result"], "win");
  EXPECT_EQ(json["overall"]["streak"]["length"], 1);
  ASSERT_EQ(json["playlists"].size(), 3u);
  const auto& doubles = json["playlists"][0];
  EXPECT_EQ(doubles["name"], "Ranked Doubles");
  EXPECT_EQ(doubles["matches"], 3);
  EXPECT_EQ(doubles["wins"], 2);
  EXPECT_EQ(doubles["mvps"], 1);
  EXPECT_EQ(doubles["demos"], 2);
  // Ratings are truncated toward zero by the module.
  EXPECT_EQ(
      doubles["rating"],
      nlohmann::json(
          {{"first", 1012}, {"last", 1021}, {"change", 9}, {"peak", 1021}}));
  EXPECT_EQ(json["playlists"][1]["name"], "Ranked Standard");
  EXPECT_EQ(json["playlists"][1]["wins"], 1);
  EXPECT_EQ(json["playlists"][2]["name"], "Snow Day, Extra");
  EXPECT_EQ(json["playlists"][2]["ranked"], false);
  EXPECT_EQ(json["playlists"][2]["losses"], 1);
  // The module stamps rows with the real clock, so the evening is one
  // session however long it was on simhost's virtual clock.
  EXPECT_EQ(json["sessions"].size(), 1u);
  EXPECT_EQ(json["latest_session"]["matches"], 5);

  // In the game folder, as a player runs it: the text and the page.
  const std::string text = "cd " + quote(run) + " && " + quote(REPORT_PATH) +
                           " --html report.html > " +
                           quote(dir.path() / "report.txt") + " 2>&1";
  ASSERT_EQ(std::system(text.c_str()), 0)
      << testsupport::readFileBytes("report.txt");
  const std::string out = testsupport::readFileBytes("report.txt");
  EXPECT_EQ(out.find("=== Steam ID 76561198000000000 ===\n\n5 matches"), 0u)
      << out;
  EXPECT_NE(out.find("The report as a page: " + (run / "report.html").string()),
            std::string::npos)
      << out;
  EXPECT_NE(
      testsupport::readFileBytes(run / "report.html").find("Ranked Standard"),
      std::string::npos);
}

}  // namespace
