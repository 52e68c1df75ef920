// The command line: options, outputs, and exit status 2 with a clear message
// for every log it cannot use and every option value it cannot take.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report_test_util.h"
#include "support.h"

namespace {

using reporttest::Outcome;
using reporttest::report;

// A log with two sessions: doubles and a casual match on the first evening,
// doubles and standard on the second.
const std::string kLog =
    std::string(reporttest::kHeader) +
    "1,0,2,1012,1,Ranked Doubles,11,1,1,450,4,2024-03-01 19:02:11,1\r\n"
    "0,1,0,1003,0,Ranked Doubles,11,1,2,210,1,2024-03-01 19:10:40,0\r\n"
    "2,0,1,-2147483648,0,Casual,6,0,0,300,2,2024-03-01 19:20:00,1\r\n"
    "0,0,1,640,0,Ranked Standard,13,1,3,380,3,2024-03-02 20:10:00,1\r\n"
    "1,1,1,1020,0,Ranked Doubles,11,1,1,300,2,2024-03-02 20:31:00,1\r\n"
    "0,0,3,1031,1,Ranked Doubles,11,1,0,620,5,2024-03-02 20:40:05,1\r\n";

// Each test gets its own fixture, so a file one test writes is not there for the next. The
// constructor body runs after the members are built, so dir_ is already in place when log.csv is
// written by its relative name; the tests rely on that for every other relative path too.
class Cli : public testing::Test {
 protected:
  Cli() { testsupport::writeFileBytes("log.csv", kLog); }
  testsupport::TempWorkdir dir_;
};

// The message may be any part of stderr, so a caller can pass just an option's name or a whole
// line with its newline. Standard output has to stay empty: a run that fails must not leave half a
// report there for a script to read.
void expectUsageError(const Outcome& run, const std::string& message) {
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_NE(run.err.find(message), std::string::npos)
      << "stderr: " << run.err << "\nexpected: " << message;
}

TEST_F(Cli, MissingFile) {
  // The readable log comes first on purpose: one log that cannot be opened stops the whole run,
  // and nothing of log.csv is printed.
  expectUsageError(report({"log.csv", "absent.csv"}),
                   "vantrelo-report: absent.csv: cannot open: No such file or "
                   "directory\n");
}

TEST_F(Cli, DirectoryInsteadOfAFile) {
  // A directory gets a message of its own, "cannot read" with the reason, and not the "cannot
  // open" of a missing file.
  std::filesystem::create_directory("logs");
  expectUsageError(report({"logs"}), "logs: cannot read: it is a directory");
}

// A first line that is neither the header nor a row of the plugin's own
// (here one column short) leaves no way to tell the columns apart.
TEST_F(Cli, FileWithoutHeader) {
  // This row has 12 fields where the rows of kLog have 13; the last one, the result, is left off.
  testsupport::writeFileBytes(
      "bare.csv",
      "1,0,2,1012,1,Ranked Doubles,11,1,1,450,4,2024-03-01 19:02:11\r\n");
  expectUsageError(report({"bare.csv"}), "bare.csv: no header row: line 1");
}

TEST_F(Cli, UnknownOption) {
  expectUsageError(report({"--colour", "log.csv"}), "--colour");
}

TEST_F(Cli, BadOptionValues) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The gaps go past both ends of the range (0 and 99999) and include a sign, a word and a
  // fraction. 2024-02-30 has the right form but is no day of the calendar, and 25:00 is no hour.
  // Most cases look only for the option's name, so the wording can change freely; the two
  // unwritable paths pin the path in the message as well.
  const Case cases[] = {
      {{"--gap", "0"}, "--gap"},
      {{"--gap", "-5"}, "--gap"},
      {{"--gap", "abc"}, "--gap"},
      {{"--gap", "1.5"}, "--gap"},
      {{"--gap", "99999"}, "--gap"},
      {{"--since", "2024-02-30"}, "--since"},
      {{"--since", "03/01/2024"}, "--since"},
      {{"--since", "2024-03-01 25:00"}, "--since"},
      {{"--since", ""}, "--since"},
      {{"--playlist", ""}, "empty name"},
      {{"--chart", "rating.png"}, "ending in .svg"},
      {{"--html", "report.txt"}, "ending in .html"},
      {{"--chart", "no/such/dir/rating.svg"},
       "--chart: cannot write \"no/such/dir/rating.svg\""},
      {{"--html", "no/such/dir/report.html"},
       "--html: cannot write \"no/such/dir/report.html\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("log.csv");
    // The trace reads the first two arguments, so every case in the table needs at least an option
    // and a value.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    expectUsageError(report(args), c.message);
  }
}

// --serve with an output of its own, --port without --serve, or a port
// that is none: one line and exit status 2, before any port is taken.
TEST_F(Cli, ServeRefusesWhatItCannotTake) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  // The refusals differ only in the option they name, so the expected line is put together from
  // these two pieces around it.
  const std::string with = "vantrelo-report: --serve cannot be combined with ";
  const std::string because =
      ": the served page holds the whole report, and /report.json the JSON\n";
  const Case cases[] = {
      {{"--serve", "--json"}, with + "--json" + because},
      {{"--serve", "--html", "r.html"}, with + "--html" + because},
      {{"--chart", "r.svg", "--serve"}, with + "--chart" + because},
      {{"--serve", "--sessions"}, with + "--sessions" + because},
      {{"--port", "8470"}, "vantrelo-report: --port goes with --serve only\n"},
  };
  // Here stderr must equal the line exactly, where expectUsageError would accept more text around
  // it. The third case puts --serve last, so the refusal cannot depend on the order of the
  // options.
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("log.csv");
    SCOPED_TRACE(c.line);
    const Outcome run = report(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.line);
  }
  // 65536 is one more than the highest TCP port, 65535.
  for (const char* port : {"65536", "-1", "http"}) {
    SCOPED_TRACE(port);
    expectUsageError(report({"--serve", "--port", port, "log.csv"}), "--port");
  }
  // Two of the refused runs named these files, so this shows that the refusal came before any
  // output was written.
  EXPECT_FALSE(std::filesystem::exists("r.html"));
  EXPECT_FALSE(std::filesystem::exists("r.svg"));
}

TEST_F(Cli, HelpExitsZero) {
  // No log is given, so help must be answered before a missing log could count as an error.
  const Outcome run = report({"--help"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("--sessions"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("--chart"), std::string::npos) << run.out;
}

TEST_F(Cli, SessionsList) {
  // A session's rating starts from the playlist's last rating before it, not from its own first
  // match: doubles on the second evening runs from 1003, the end of the first, to 1031, which is
  // +28, though its first match there shows 1020. Standard has no earlier rating, so it starts at
  // its own 640 and changes by 0. The casual match counts in the 3 matches and the 2–1 but gets no
  // rating line.
  const Outcome run = report({"--sessions", "log.csv"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            R"(=== log.csv ===

6 matches from 2024-03-01 19:02 to 2024-03-02 20:40

2 sessions (a gap of 60 minutes or more starts a new one)

When                    Matches  W–L  Rating
2024-03-01 19:02–19:20        3  2–1  Ranked Doubles   1012 → 1003   -9
2024-03-02 20:10–20:40        3  3–0  Ranked Standard   640 →  640    0
                                      Ranked Doubles   1003 → 1031  +28
)");
}

// A session across midnight, and one of rows without a time, read the same
// in the list of sessions as in "Latest session".
TEST_F(Cli, ASessionIsDatedTheSameWayEverywhere) {
  // The two timed rows are 40 minutes apart, under the default gap of 60, so midnight does not
  // split them. The row without a time forms a session of its own and is not counted in the latest
  // one's 2 matches.
  testsupport::writeFileBytes(
      "late.csv",
      std::string(reporttest::kHeader) +
          "0,0,1,1000,0,Ranked Doubles,11,1,0,100,1,,1\r\n"
          "0,0,1,1010,0,Ranked Doubles,11,1,0,100,1,2024-03-01 23:40:00,1\r\n"
          "0,0,1,1020,0,Ranked Doubles,11,1,0,100,1,2024-03-02 00:20:00,1\r\n");
  const Outcome list = report({"--sessions", "late.csv"});
  EXPECT_NE(list.out.find("\ntime unknown   "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\n2024-03-01 23:40 – 2024-03-02 00:20   "),
            std::string::npos)
      << list.out;
  const Outcome summary = report({"late.csv"});
  EXPECT_NE(summary.out.find("Latest session: 2024-03-01 23:40 – 2024-03-02 "
                             "00:20, 2 matches, 2–0\n"),
            std::string::npos)
      << summary.out;
}

TEST_F(Cli, SinceKeepsTheRatingBeforeForTheFirstSession) {
  // The 1003 belongs to a match of 2024-03-01, which --since leaves out of the list. It must still
  // be read as the rating before, or doubles would start from 1020 and show +11.
  const Outcome run =
      report({"--sessions", "--since", "2024-03-02", "log.csv"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("Ranked Doubles   1003 → 1031  +28"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("2024-03-01  "), std::string::npos) << run.out;
}

TEST_F(Cli, GapJoinsSessions) {
  // From the last match of the first evening, 19:20, to the first of the second, 20:10 the next
  // day, is 24 hours 50 minutes or 1490 minutes. That is less than 1500, so both evenings become
  // one session.
  const Outcome run = report({"--sessions", "--gap", "1500", "log.csv"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("1 session (a gap of 1500 minutes"), std::string::npos)
      << run.out;
}

TEST_F(Cli, JsonHasTheSameFigures) {
  const Outcome run = report({"--json", "--sessions", "log.csv"});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto all = nlohmann::json::parse(run.out);
  EXPECT_EQ(all["gap_minutes"], 60);
  ASSERT_EQ(all["players"].size(), 1u);
  const auto& json = all["players"][0];
  EXPECT_TRUE(json["steam_id"].is_null());
  EXPECT_EQ(json["files"], nlohmann::json({"log.csv"}));
  EXPECT_EQ(json["matches"], 6);
  EXPECT_EQ(json["first_match"], "2024-03-01 19:02:11");
  ASSERT_EQ(json["playlists"].size(), 3u);
  const auto& doubles = json["playlists"][0];
  EXPECT_EQ(doubles["id"], 11);
  EXPECT_EQ(doubles["name"], "Ranked Doubles");
  EXPECT_EQ(doubles["ranked"], true);
  EXPECT_EQ(doubles["matches"], 4);
  EXPECT_EQ(doubles["wins"], 3);
  EXPECT_EQ(doubles["losses"], 1);
  EXPECT_DOUBLE_EQ(doubles["win_rate"].get<double>(), 0.75);
  EXPECT_EQ(doubles["mvps"], 2);
  // Over the whole log the change is last minus first, 1031 - 1012 = 19. The latest session's
  // change further down is 28, as it counts from 1003.
  EXPECT_EQ(
      doubles["rating"],
      nlohmann::json(
          {{"first", 1012}, {"last", 1031}, {"change", 19}, {"peak", 1031}}));
  // Doubles went win, loss, win, win: the current streak is the two wins at the end, and the
  // longest run of losses is the single one.
  EXPECT_EQ(doubles["streak"], nlohmann::json({{"result", "win"},
                                               {"length", 2},
                                               {"longest_wins", 2},
                                               {"longest_losses", 1}}));
  // The casual row carries -2147483648 in the rating column, which must come out as null and not
  // as a number.
  EXPECT_TRUE(json["playlists"][1]["rating"].is_null());  // Casual
  EXPECT_EQ(json["overall"]["matches"], 6);
  EXPECT_EQ(json["overall"]["wins"], 5);
  EXPECT_EQ(json["overall"]["mvps"], 2);
  EXPECT_TRUE(json["overall"]["rating"].is_null());
  // Every count, summed and per match, each under its own name: doubles'
  // four matches and all six.
  struct Count {
    const char* name;
    int doubles;
    int overall;
  };
  // The sums tell the columns apart where one row alone would not: doubles has 2 assists and 2
  // demos, but over all six matches they are 4 and 2. Goals, for example, are 2 + 0 + 1 + 3 = 6 in
  // doubles, and 8 with the casual and standard matches.
  for (const Count& c : {Count{"goals", 6, 8}, Count{"assists", 2, 4},
                         Count{"saves", 4, 7}, Count{"shots", 12, 17},
                         Count{"demos", 2, 2}, Count{"score", 1580, 2260}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(doubles[c.name], c.doubles);
    EXPECT_DOUBLE_EQ(doubles["per_match"][c.name].get<double>(),
                     c.doubles / 4.0);
    EXPECT_EQ(json["overall"][c.name], c.overall);
    EXPECT_DOUBLE_EQ(json["overall"]["per_match"][c.name].get<double>(),
                     c.overall / 6.0);
  }
  // Fails when a count is added to per_match without a row in the table above.
  EXPECT_EQ(doubles["per_match"].size(), 6u);
  EXPECT_EQ(json["latest_session"]["start"], "2024-03-02 20:10:00");
  EXPECT_EQ(json["latest_session"]["wins"], 3);
  // Standard was played first that evening, so doubles is the second entry, at index 1.
  EXPECT_EQ(json["latest_session"]["ratings"][1]["change"], 28);
  ASSERT_EQ(json["sessions"].size(), 2u);
  EXPECT_EQ(json["sessions"][0]["losses"], 1);

  // The list of sessions is in the JSON only when --sessions asks for it.
  const Outcome plain = report({"--json", "log.csv"});
  EXPECT_FALSE(
      nlohmann::json::parse(plain.out)["players"][0].contains("sessions"));
}

TEST_F(Cli, EmptyJson) {
  // A file of no bytes is a log without matches, not one without a header, so the exit status is
  // 0. With no matches there is nothing to divide by, and the win rate is null instead of 0.
  testsupport::writeFileBytes("empty.csv", "");
  const Outcome run = report({"--json", "empty.csv"});
  ASSERT_EQ(run.code, 0);
  const auto json = nlohmann::json::parse(run.out)["players"][0];
  EXPECT_EQ(json["matches"], 0);
  EXPECT_TRUE(json["latest_session"].is_null());
  EXPECT_TRUE(json["overall"]["win_rate"].is_null());
  EXPECT_TRUE(json["playlists"].empty());
}

TEST_F(Cli, FiltersAndTheirNotes) {
  // --playlist takes one value, so the log after it stays a log.
  const auto matches = [](const Outcome& run) {
    return nlohmann::json::parse(run.out)["players"][0]["matches"];
  };
  // The name is matched whatever its case: the log has "Ranked Standard".
  Outcome run = report({"--json", "--playlist", "ranked standard", "log.csv"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(matches(run), 1);

  // A playlist can be given by its id or its name, and several add up. Of the four doubles matches
  // two are on or after 2024-03-02. Hoops matches nothing, which earns a note on stderr but does
  // not fail the run.
  run = report({"--json", "--playlist", "11", "--playlist", "Hoops", "--since",
                "2024-03-02", "log.csv"});
  ASSERT_EQ(run.code, 0);
  EXPECT_EQ(matches(run), 2);
  EXPECT_EQ(run.err, "vantrelo-report: no match in playlist \"Hoops\"\n");

  // Filters that leave nothing are no error either; the log still gets its heading.
  run = report({"--since", "2030-01-01", "log.csv"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "=== log.csv ===\n\nNo matches.\n");
}

TEST_F(Cli, LogsOfOneSteamIdAreOneHistoryOthersEachTheirOwn) {
  // The same player's log in two folders (an old copy kept aside).
  const std::string name = "Vantrelo-Matches-76561198000000001.csv";
  std::filesystem::create_directories("old");
  std::filesystem::create_directories("new");
  testsupport::writeFileBytes(
      "old/" + name,
      std::string(reporttest::kHeader) +
          "0,0,1,990,0,Ranked Doubles,11,1,0,100,1,2024-02-20 19:00:00,0\r\n");
  testsupport::writeFileBytes("new/" + name, kLog);
  testsupport::writeFileBytes("other.csv", kLog);
  // The two logs of one Steam ID are given with another between them, the newer first. They must
  // still join, in the first one's place, with the files in the order given but the matches by
  // time: 1 + 6 = 7 matches, starting from the old log's 990. other.csv and log.csv hold the same
  // bytes, yet stay two players, as their names carry no Steam ID.
  const Outcome run =
      report({"--json", "new/" + name, "other.csv", "old/" + name, "log.csv"});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto players = nlohmann::json::parse(run.out)["players"];
  ASSERT_EQ(players.size(), 3u);
  EXPECT_EQ(players[0]["steam_id"], "76561198000000001");
  // Shown with the platform's own separator, whichever the player typed.
  const auto shown = [&](const char* folder) {
    return reporttest::pathUtf8(
        (std::filesystem::path(folder) / name).make_preferred());
  };
  EXPECT_EQ(players[0]["files"], nlohmann::json({shown("new"), shown("old")}));
  EXPECT_EQ(players[0]["matches"], 7);
  EXPECT_EQ(players[0]["playlists"][0]["rating"]["first"], 990);
  EXPECT_EQ(players[0]["first_match"], "2024-02-20 19:00:00");
  EXPECT_EQ(players[1]["files"], nlohmann::json({"other.csv"}));
  EXPECT_EQ(players[1]["matches"], 6);
  EXPECT_EQ(players[2]["files"], nlohmann::json({"log.csv"}));

  const Outcome text = report({"new/" + name, "other.csv"});
  EXPECT_EQ(text.out.find("=== Steam ID 76561198000000001 ===\n\n6 matches"),
            0u)
      << text.out;
  EXPECT_NE(text.out.find("\n=== other.csv ===\n\n6 matches"),
            std::string::npos)
      << text.out;
}

TEST_F(Cli, TitlesThatAreNotUtf8PrintWithReplacementCharacters) {
  // Three bytes are not valid UTF-8 here: E9 with no continuation after it, FF, which never
  // occurs, and C3 cut off by the comma. Each becomes one U+FFFD, written EF BF BD in UTF-8, in
  // the text and in the JSON alike. The JSON parser would reject the raw bytes.
  testsupport::writeFileBytes(
      "bytes.csv", std::string(reporttest::kHeader) +
                       "0,0,1,990,0,Caf\xE9 \xFF\xC3,40,1,0,100,1,2024-02-20 "
                       "19:00:00,0\r\n");
  const Outcome text = report({"bytes.csv"});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_NE(text.out.find("Caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD"),
            std::string::npos)
      << text.out;
  const Outcome json = report({"--json", "bytes.csv"});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_EQ(
      nlohmann::json::parse(json.out)["players"][0]["playlists"][0]["name"],
      "Caf\uFFFD \uFFFD\uFFFD");
}

TEST_F(Cli, WritesTheChartAndThePageAndSaysWhere) {
  const Outcome run =
      report({"--chart", "rating.svg", "--html", "report.html", "log.csv"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string svg = testsupport::readFileBytes("rating.svg");
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_NE(svg.find("Ranked Doubles"), std::string::npos);
  const std::string page = testsupport::readFileBytes("report.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  // The page was asked for by a relative name, but the line gives its full path, and it is the
  // last thing printed.
  const std::string where =
      "The report as a page: " +
      (std::filesystem::current_path() / "report.html").string() + "\n";
  EXPECT_TRUE(run.out.ends_with(where)) << run.out;
}

TEST_F(Cli, ManyUnreadableRowsAreCountedAfterTheFirstTwenty) {
  std::string bytes = reporttest::kHeader;
  for (int i = 0; i < 25; ++i) bytes += "not,a,row\r\n";
  testsupport::writeFileBytes("bad.csv", bytes);
  const Outcome run = report({"bad.csv"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.err.find("bad.csv:21: skipped: 3 fields"), std::string::npos);
  EXPECT_EQ(run.err.find("bad.csv:22: skipped"), std::string::npos);
  EXPECT_NE(run.err.find("bad.csv: 5 more unreadable rows skipped"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out,
            "=== bad.csv ===\n\nNo matches; 25 unreadable rows skipped.\n");
}

}  // namespace
