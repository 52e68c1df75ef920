// The table of log fixtures: each log as the plugin (or an older one, a
// damaged disk, or a spreadsheet program that saved it again) left it, and
// the exact summary and messages it gives, kept as golden files in
// fixtures/: <name>.out (standard output) and <name>.err (standard error).
// VANTRELO_UPDATE_GOLDEN=1 makes this test write them instead of comparing
// (scripts/update-golden.sh); the change is then read as a diff.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report_test_util.h"
#include "support.h"

namespace {

using namespace std::string_view_literals;

struct Fixture {
  std::string_view name;
  std::string_view log;  // as a view, so the NUL in "broken" is kept
};

// A log saved again by a spreadsheet program: every field quoted, LF line
// ends, after `start` (a byte order mark, say); the same three matches at
// the times given, in the form the program wrote them.
std::string resaved(std::string_view start,
                    const std::array<std::string_view, 3>& times) {
  std::string log(start);
  log +=
      "\"Assists\",\"Demos\",\"Goals\",\"MMR\",\"MVP\",\"Playlist\","
      "\"Playlist ID\",\"Ranked\",\"Saves\",\"Score\",\"Shots\","
      "\"Timestamp\",\"Win\"\n";
  const std::array<std::string_view, 3> rows = {
      R"("1","0","2","1012","1","Ranked Doubles","11","1","1","450","4",")",
      R"("0","1","0","1003","0","Ranked Doubles","11","1","2","210","1",")",
      R"("2","0","1","1011","0","Ranked Doubles","11","1","0","300","2",")"};
  const std::array<std::string_view, 3> wins = {"1", "0", "1"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    log += std::string(rows[i]) + std::string(times[i]) + "\",\"" +
           std::string(wins[i]) + "\"\n";
  }
  return log;
}

const std::string kResavedMinutes =
    resaved("\xEF\xBB\xBF",
            {"2020-01-01 18:08", "2020-01-01 18:17", "2020-01-02 20:05"});
const std::string kResavedMonthFirst =
    resaved("", {"1/12/2024 9:08", "1/12/2024 9:17", "1/13/2024 20:05"});
const std::string kResavedDayFirst =
    resaved("", {"12/1/2024 9:08", "12/1/2024 9:17", "13/1/2024 20:05"});
const std::string kResavedDots =
    resaved("", {"12.1.2024 9:08", "12.1.2024 9:17", "13.1.2024 20:05"});
const std::string kResavedUndecided =
    resaved("", {"5/5/2024 9:08", "3/4/2024 9:17", "4/3/2024 20:05"});

// clang-format off
const Fixture kFixtures[] = {
    {"normal",
        "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,Shots,Timestamp,Win\r\n"
        "1,0,2,1012,1,Ranked Doubles,11,1,1,450,4,2024-03-01 19:02:11,1\r\n"
        "0,1,0,1003,0,Ranked Doubles,11,1,2,210,1,2024-03-01 19:10:40,0\r\n"
        "2,0,1,-2147483648,0,Casual,6,0,0,300,2,2024-03-01 19:20:00,1\r\n"
        "0,0,1,640,0,Ranked Standard,13,1,3,380,3,2024-03-02 20:10:00,1\r\n"
        "1,0,0,1180,0,\"Snow Day, Extra\",30,0,1,150,2,2024-03-02 20:21:30,0\r\n"
        "1,1,1,1020,0,Ranked Doubles,11,1,1,300,2,2024-03-02 20:31:00,1\r\n"
        "0,0,3,1031,1,Ranked Doubles,11,1,0,620,5,2024-03-02 20:40:05,1\r\n"sv},
    {"legacy",
        "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,Shots,Timestamp,Win\r\n"
        "1,0,2,1012,1,Ranked Doubles,11,1,1,450,4,2024-03-01 19:02:11,1\r\n"
        "0,0,1,1180,0,Snow Day, Extra,30,0,1,150,2,2024-03-01 19:14:00,0\r\n"
        "2,0,0,1175,0,Snow Day, Extra, Weekend,30,0,1,150,2,2024-03-01 19:25:00,0\r\n"
        "0,0,1,1190,1,\"Snow Day, Extra\",30,0,1,150,2,2024-03-01 19:36:00,1\r\n"sv},
    {"repeated",
        "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,Shots,Timestamp,Win\n"
        "1,0,2,1012,1,Ranked Doubles,11,1,1,450,4,2024-03-01 19:02:11,1\n"
        "0,1,0,1003,0,Ranked Doubles,11,1,2,210,1,2024-03-01 19:10:40,0\n"
        "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,Shots,Timestamp,Win\n"
        "2,0,1,1009,0,Ranked Doubles,11,1,0,300,2,,0\n"
        "0,0,1,1017,0,Ranked Doubles,11,1,3,380,3,2024-03-01 21:30:00,1\n"sv},
    {"broken",
        "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,Shots,Timestamp,Win\r\n"
        "1,0,2,1012,1,Ranked Doubles,11,1,1,450,4,2024-03-01 19:02:11,1\r\n"
        "0,1,0,1003,0,Ranked Doubles,11,1,2,210\r\n"
        "0,1,0,1003,0,Ranked Doubles,11,1,2,210,1,2024-03-01 19:10:40,yes\r\n"
        "0,0,1,1001,0,Ranked Doubles,11,1,1,300,2,01/03/2024 19:30,1\r\n"
        "1,0,1,1010,0,Ranked Doubles,11,1,1,300,0,0,1002,0,Ranked Doubles,11,1,1,200,1,2024-03-01 19:50:00,0\r\n"
        "1,0,\"1,1010,0,Ranked Doubles,11,1,1,300,2,2024-03-01 19:55:00,1\r\n"
        "\x00""\x01""garbage\r\n"
        "0,0,0,1002,0,Ranked Doubles,11,1,1,200,1,2024-03-01 20:05:00,0\r\n"
        "\r\n"
        "0,0,1,-2147483648,0,Ranked Doubles,11,1,1,200,1,2024-03-01 20:15:00,1"sv},
    {"extra-column",
        "Win,Timestamp,Playlist ID,Playlist,MMR,Goals,Region,Assists,Saves,Shots,Demos,MVP,Ranked,Score\r\n"
        "1,2024-03-01 19:02:11,11,Ranked Doubles,1012,2,EU,1,1,4,0,1,1,450\r\n"
        "0,2024-03-01 19:10:40,11,Ranked Doubles,1003,0,EU,0,2,1,1,0,1,210\r\n"sv},
    {"empty",
        ""sv},
    {"header-only",
        "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,Shots,Timestamp,Win\r\n"sv},
    // Saved again by spreadsheet programs: every field quoted, LF line ends,
    // a byte order mark, seconds dropped, dates in local forms. Slashed dates
    // wait until a number above 12 shows which is the day.
    {"resaved-minutes", kResavedMinutes},
    {"resaved-month-first", kResavedMonthFirst},
    {"resaved-day-first", kResavedDayFirst},
    {"resaved-dots", kResavedDots},
    {"resaved-undecided", kResavedUndecided},
};
// clang-format on

void PrintTo(const Fixture& fixture, std::ostream* os) { *os << fixture.name; }

class LogFixture : public testing::TestWithParam<Fixture> {};

std::string golden(std::string_view name, const char* extension) {
  return std::string(GOLDEN_DIR) + "/" + std::string(name) + extension;
}

TEST_P(LogFixture, GivesTheExactSummary) {
  const Fixture& fixture = GetParam();
  testsupport::TempWorkdir dir;
  const std::string file = std::string(fixture.name) + ".csv";
  testsupport::writeFileBytes(file, std::string(fixture.log));
  const reporttest::Outcome run = reporttest::report({file});
  EXPECT_EQ(run.code, 0);
  const std::string out = golden(fixture.name, ".out");
  const std::string err = golden(fixture.name, ".err");
  if (std::getenv("VANTRELO_UPDATE_GOLDEN") != nullptr) {
    testsupport::writeFileBytes(out, run.out);
    testsupport::writeFileBytes(err, run.err);
    return;
  }
  EXPECT_EQ(run.out, testsupport::readFileBytes(out)) << out;
  EXPECT_EQ(run.err, testsupport::readFileBytes(err)) << err;
}

INSTANTIATE_TEST_SUITE_P(Logs, LogFixture, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& param) {
                           std::string name;
                           for (const char c : std::string(param.param.name)) {
                             if (c != '-') name += c;
                           }
                           return name;
                         });

}  // namespace
