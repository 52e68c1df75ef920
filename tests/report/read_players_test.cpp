// The read step both modes share: what it says about skipped rows when logs
// are read again and again, players whose logs cannot be read left out
// without hiding the others, a log that lost its header, and a read that is
// asked to stop.
#include "figures/read_players.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "read/find_logs.h"
#include "report_test_util.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using reporttest::Outcome;
using reporttest::report;
using vantrelo::report::Problem;
using vantrelo::report::ReadNotices;

const std::string kRow =
    "1,0,2,1012,1,Ranked Doubles,11,1,1,450,4,2024-03-01 19:02:11,1\r\n";
const std::string kLaterRow =
    "0,1,0,1003,0,Ranked Doubles,11,1,2,210,1,2024-03-01 19:10:40,0\r\n";

fs::path logOf(int player) {
  return fs::path("bakkesmod") / "data" /
         ("Vantrelo-Matches-7656119800000000" + std::to_string(player) +
          ".csv");
}

// Read again and again (--serve), each skipped row is said once, by its
// file, line and message; a row edited and still wrong is new.
TEST(ReadNotices, ReadAgainEachSkippedRowIsSaidOnce) {
  struct Step {
    const char* file;
    std::uint64_t line;
    const char* message;
    bool said;
  };
  const Step steps[] = {
      {"a.csv", 3, "bad MMR", true},
      {"a.csv", 3, "bad MMR", false},  // the same row at the next read
      {"a.csv", 4, "bad MMR", true},
      {"b.csv", 3, "bad MMR", true},
      {"a.csv", 3, "bad Win", true},  // the row edited, still wrong
      {"a.csv", 3, "bad MMR", false},
      {"b.csv", 3, "bad MMR", false},
  };
  std::ostringstream err;
  ReadNotices notices(err, ReadNotices::Repeat::kOnce);
  const auto sink = notices.sink();
  for (const Step& step : steps) {
    const std::size_t before = err.str().size();
    sink(Problem{step.file, step.line, step.message});
    const std::string said = err.str().substr(before);
    EXPECT_EQ(said, step.said ? "vantrelo-report: " + std::string(step.file) +
                                    ":" + std::to_string(step.line) +
                                    ": skipped: " + step.message + "\n"
                              : "")
        << step.file << ":" << step.line << ": " << step.message;
  }
}

class ReadPlayers : public testing::Test {
 protected:
  ReadPlayers() {
    fs::create_directories(logOf(1).parent_path());
    testsupport::writeFileBytes(logOf(1), reporttest::kHeader + kRow);
  }
  testsupport::TempWorkdir dir_;
};

// Found logs: one that cannot be read is named once with its reason, and
// the others are reported as usual; only when none can be read does the
// run fail.
TEST_F(ReadPlayers, AFoundLogThatCannotBeReadHidesNoOtherPlayer) {
  testsupport::writeFileBytes(logOf(2), "Name,Score\r\nsomeone,3\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--data-dir", "."}, {"--json"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Outcome run = report(args);
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("76561198000000001"), std::string::npos);
    EXPECT_EQ(run.out.find("76561198000000002"), std::string::npos);
    // One line, naming the log as found (under "./" with --data-dir .).
    const std::string bad = reporttest::pathUtf8(logOf(2));
    EXPECT_TRUE(run.err.starts_with("vantrelo-report: ")) << run.err;
    EXPECT_TRUE(run.err.ends_with(
        bad +
        ": no header row: line 1 should name the columns "
        "(Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,"
        "Saves,Score,Shots,Timestamp,Win)\n"))
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  }
  fs::remove(logOf(1));
  const Outcome none = report({});
  EXPECT_EQ(none.code, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find(reporttest::pathUtf8(logOf(2)) + ": no header row"),
            std::string::npos)
      << none.err;
  EXPECT_NE(none.err.find("vantrelo-report: no match log could be read\n"),
            std::string::npos)
      << none.err;
}

// A log the player named stands for what was asked: it fails the run.
TEST_F(ReadPlayers, ANamedLogThatCannotBeReadFailsTheRun) {
  testsupport::writeFileBytes("other.csv", "Name,Score\r\nsomeone,3\r\n");
  const Outcome run = report({"--data-dir", ".", "other.csv"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("other.csv: no header row"), std::string::npos);
}

// Named beside the data folder, a log of a Steam ID found there too is one
// history with the found log: when the named one cannot be read, the run
// fails rather than report that player with only the found log's matches.
TEST_F(ReadPlayers, ANamedLogThatCannotBeReadFailsBesideAFoundOneOfItsPlayer) {
  const fs::path named = fs::path("elsewhere") / logOf(1).filename();
  fs::create_directories(named.parent_path());
  testsupport::writeFileBytes(named, "Name,Score\r\nsomeone,3\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--data-dir", ".", named.string()},
        {"--json", "--data-dir", ".", named.string()}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Outcome run = report(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vantrelo-report: " + reporttest::pathUtf8(named) +
                           ": no header row: line 1 should name the columns "
                           "(Assists,Demos,Goals,MMR,MVP,Playlist,Playlist "
                           "ID,Ranked,Saves,Score,Shots,Timestamp,Win)\n");
  }
}

// What a writer that remade a deleted log without its header leaves: rows
// in the plugin's own column order from the first line. They are read, the
// first one too, with one note; a first line of thirteen fields that is no
// row keeps the error.
TEST_F(ReadPlayers, ALogThatLostItsHeaderIsReadInThePluginsOrder) {
  testsupport::writeFileBytes(logOf(2), kRow + kLaterRow);
  const Outcome run = report({"--json"});
  EXPECT_EQ(run.code, 0) << run.err;
  const auto json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json["players"].size(), 2u);
  EXPECT_EQ(json["players"][1]["matches"], 2);
  EXPECT_EQ(json["players"][1]["overall"]["wins"], 1);
  EXPECT_EQ(run.err, "vantrelo-report: " + reporttest::pathUtf8(logOf(2)) +
                         ": its header row is missing; read in the plugin's "
                         "column order (Assists,Demos,Goals,MMR,MVP,Playlist,"
                         "Playlist ID,Ranked,Saves,Score,Shots,Timestamp,Win)"
                         "\n");

  testsupport::writeFileBytes(logOf(2),
                              "a,b,c,d,e,f,g,h,i,j,k,l,m\r\n" + kLaterRow);
  const Outcome words = report({"--json"});
  EXPECT_EQ(words.code, 0);
  EXPECT_NE(words.err.find("no header row: line 1"), std::string::npos)
      << words.err;
}

// A rebuild nobody will serve stops within a few thousand rows of being
// asked, however long the log: here at the first skipped row.
TEST_F(ReadPlayers, AReadAskedToStopStopsEarly) {
  std::string log = std::string(reporttest::kHeader) + "broken row\r\n";
  for (int i = 0; i < 10000; ++i) log += kRow;
  log += "broken again\r\n";
  testsupport::writeFileBytes(logOf(1), log);
  std::stop_source stop;
  std::vector<std::uint64_t> skipped;
  const vantrelo::report::ProblemSink sink = [&](const Problem& problem) {
    skipped.push_back(problem.line);
    stop.request_stop();
  };
  const auto players = vantrelo::report::findPlayers(logOf(1).parent_path());
  ASSERT_EQ(players.size(), 1u);
  EXPECT_THROW(
      vantrelo::report::collect(players[0], {}, sink, stop.get_token()),
      vantrelo::report::ReadStopped);
  EXPECT_EQ(skipped, std::vector<std::uint64_t>{2});
}

}  // namespace
