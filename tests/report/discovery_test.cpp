// Finding the logs: the data folder under the game's folder or named with
// --data-dir, one section per Steam ID, rows still in pending files counted
// once each, other files left alone, and a clear exit when there is nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report_test_util.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using reporttest::Outcome;
using reporttest::report;

const std::string kData = "game/bakkesmod/data/";
const std::string kFirst = "Vantrelo-Matches-76561198000000001.csv";
const std::string kSecond = "Vantrelo-Matches-76561198000000002.csv";

// A ranked doubles row with this rating, on the evening of 2024-03-01.
std::string row(int rating, int minute) {
  return "0,0,1," + std::to_string(rating) +
         ",0,Ranked Doubles,11,1,0,100,1,2024-03-01 19:" +
         (minute < 10 ? "0" : "") + std::to_string(minute) + ":00,1\r\n";
}

class Discovery : public testing::Test {
 protected:
  Discovery() { fs::create_directories(kData); }

  // Each player's Steam ID ("-" for none) and number of matches, from the
  // report's JSON run with `args`.
  static std::vector<std::pair<std::string, int>> players(
      const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--json"};
    all.insert(all.end(), args.begin(), args.end());
    const Outcome run = report(all);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::pair<std::string, int>> out;
    if (run.code != 0) return out;
    const auto json = nlohmann::json::parse(run.out);
    for (const auto& player : json["players"]) {
      out.emplace_back(player["steam_id"].is_null()
                           ? std::string("-")
                           : player["steam_id"].get<std::string>(),
                       player["matches"].get<int>());
    }
    return out;
  }

  static int matches(const std::vector<std::string>& args,
                     std::size_t player = 0) {
    std::vector<std::string> all = {"--json"};
    all.insert(all.end(), args.begin(), args.end());
    const Outcome run = report(all);
    EXPECT_EQ(run.code, 0) << run.err;
    if (run.code != 0) return -1;
    return nlohmann::json::parse(run.out)["players"][player]["matches"];
  }

  testsupport::TempWorkdir dir_;
};

TEST_F(Discovery, EachSteamIdIsOnePlayerOtherFilesAreLeftAlone) {
  testsupport::writeFileBytes(kData + kSecond,
                              reporttest::kHeader + row(1200, 1));
  testsupport::writeFileBytes(
      kData + kFirst, reporttest::kHeader + row(1000, 1) + row(1010, 5));
  // A draft the writer had not linked into place yet, and unrelated files.
  testsupport::writeFileBytes(kData + kFirst + ".new-4711",
                              reporttest::kHeader + row(5, 1));
  testsupport::writeFileBytes(kData + "Vantrelo-Matches-abc.csv",
                              reporttest::kHeader + row(6, 1));
  testsupport::writeFileBytes(kData + "other.csv", "not,a,log\r\n");
  fs::current_path("game");
  const Outcome text = report({});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_EQ(text.out.find("=== Steam ID 76561198000000001 ===\n\n2 matches"),
            0u)
      << text.out;
  EXPECT_NE(text.out.find("\n=== Steam ID 76561198000000002 ===\n\n1 match "),
            std::string::npos)
      << text.out;
  using Found = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(players({}),
            (Found{{"76561198000000001", 2}, {"76561198000000002", 1}}));
}

TEST_F(Discovery, PendingRowsCountOnceEach) {
  // A merge stopped half-way: it began when the log held the header and one
  // row, and had appended the first of its two rows. Another row waits in
  // the pending file.
  const std::string logStart = reporttest::kHeader + row(1000, 1);
  testsupport::writeFileBytes(kData + kFirst, logStart + row(1010, 10));
  testsupport::writeFileBytes(
      kData + kFirst + ".pending-" + std::to_string(logStart.size()),
      reporttest::kHeader + row(1010, 10) + row(1020, 20));
  testsupport::writeFileBytes(kData + kFirst + ".pending",
                              reporttest::kHeader + row(1030, 30));
  const Outcome run = report({"--data-dir", "game", "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto players = nlohmann::json::parse(run.out)["players"];
  ASSERT_EQ(players.size(), 1u);
  const auto& player = players[0];
  ASSERT_EQ(player["playlists"].size(), 1u);
  EXPECT_EQ(player["matches"], 4);
  EXPECT_EQ(
      player["playlists"][0]["rating"],
      nlohmann::json(
          {{"first", 1000}, {"last", 1030}, {"change", 30}, {"peak", 1030}}));
  // Named by its log's path, the log brings its pending files along.
  EXPECT_EQ(matches({kData + kFirst}), 4);
  EXPECT_EQ(matches({kData + kFirst + ".pending"}), 4);
}

TEST_F(Discovery, APendingFileWithoutALogIsFound) {
  testsupport::writeFileBytes(kData + kFirst + ".pending",
                              reporttest::kHeader + row(1030, 30));
  const Outcome run = report({"--data-dir", "game", "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto players = nlohmann::json::parse(run.out)["players"];
  ASSERT_EQ(players.size(), 1u);
  const auto& player = players[0];
  ASSERT_EQ(player["playlists"].size(), 1u);
  EXPECT_EQ(player["steam_id"], "76561198000000001");
  EXPECT_EQ(player["matches"], 1);
  EXPECT_EQ(player["playlists"][0]["rating"]["last"], 1030);
}

TEST_F(Discovery, DataDirIsAGameFolderOrTheLogsFolder) {
  testsupport::writeFileBytes(kData + kFirst, reporttest::kHeader + row(1, 1));
  EXPECT_EQ(matches({"--data-dir", "game"}), 1);
  EXPECT_EQ(matches({"--data-dir", kData}), 1);
  // The current folder is the game's folder when no logs are named.
  fs::current_path("game");
  EXPECT_EQ(matches({}), 1);
}

TEST_F(Discovery, NothingFoundSaysWhereItLooked) {
  testsupport::writeFileBytes(kData + "notes.csv", "a,b\r\n");
  struct Case {
    std::vector<std::string> args;
    fs::path looked;
  };
  const Case cases[] = {
      {{}, dir_.path() / "bakkesmod" / "data"},
      {{"--data-dir", "game"}, dir_.path() / "game" / "bakkesmod" / "data"},
      {{"--data-dir", "nowhere"}, dir_.path() / "nowhere"},
  };
  for (const Case& c : cases) {
    const Outcome run = report(c.args);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find("vantrelo-report: no match logs in " +
                           c.looked.string() + " "),
              0u)
        << run.err;
  }
}

#if !defined(_WIN32)
// A Linux folder name may hold any bytes. The path reaches the JSON, the
// headings and the messages as UTF-8 with U+FFFD in place of such a byte.
TEST_F(Discovery, APathThatIsNotUtf8IsShownWithReplacementCharacters) {
  const std::string folder = "game\xFF";
  fs::create_directories(folder);
  testsupport::writeFileBytes(folder + "/" + kFirst,
                              reporttest::kHeader + row(1000, 1) +
                                  "0,0,1,1010,0,Ranked Doubles,11,1,0\r\n");
  const std::string shown = "game\xEF\xBF\xBD/" + kFirst;
  const Outcome json = report({"--json", "--data-dir", folder});
  ASSERT_EQ(json.code, 0) << json.err;
  const auto players = nlohmann::json::parse(json.out)["players"];
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0]["files"], nlohmann::json({shown}));
  EXPECT_EQ(players[0]["matches"], 1);
  EXPECT_EQ(json.err.find("vantrelo-report: " + shown + ":3: skipped: "), 0u)
      << json.err;

  const Outcome text = report({"--data-dir", folder});
  EXPECT_EQ(text.code, 0) << text.err;
  EXPECT_EQ(json.err, text.err);
}
#endif

}  // namespace
