// The table of log fixtures: each log as the plugin (or an older one, a
// damaged disk, or a spreadsheet program that saved it again) left it, and
// the exact summary and messages it gives.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "report_test_util.h"
#include "support.h"

namespace {

using namespace std::string_view_literals;

struct Fixture {
  std::string_view name;
  std::string_view log;       // as a view, so the NUL in "broken" is kept
  std::string_view summary;   // standard output
  std::string_view problems;  // standard error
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

// What the three forms of the same 2024 dates give.
// clang-format off
constexpr std::string_view kResaved2024 = R"(3 matches from 2024-01-12 09:08 to 2024-01-13 20:05

Latest session: 2024-01-13 20:05, 1 match, 1–0
  Ranked Doubles  1003 → 1011  +8

Playlist        Matches  W  L  Win %  Goals  Assists  Saves  Shots  Demos  MVPs  Rating           Peak  Streak
Ranked Doubles        3  2  1  66.7%   1.00     1.00   1.00   2.33   0.33     1  1012 → 1011  -1  1012  W1
All playlists         3  2  1  66.7%   1.00     1.00   1.00   2.33   0.33     1  -                   -  W1

Goals, assists, saves, shots, demos: per match. Rating: first → last read, change.
Streak: the current run of wins (W) or losses (L).

Insights: win rate by what came before and when (W–L, win %, 95% range)

By the results just before, in the session
  first of session  2–0  100.0%  34–100%  too small to weigh
  after 1 win       0–1    0.0%    0–79%  too small to weigh
  Too few matches to tell.

By the match's number in its session
  1    2–0  100.0%  34–100%  too small to weigh
  2-3  0–1    0.0%    0–79%  too small to weigh
  Too few matches to tell.

By the hour of day
  08-12  1–1   50.0%    9–91%  too small to weigh
  20-24  1–0  100.0%  21–100%  too small to weigh
  Too few matches to tell.

By the day of the week
  Fri  1–1   50.0%    9–91%  too small to weigh
  Sat  1–0  100.0%  21–100%  too small to weigh
  Too few matches to tell.

A pattern means the win rates differ by more than chance alone would make
them. It does not say why, and one table can echo another: late matches are
often late in a session too.
)"sv;
// clang-format on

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
        "0,0,3,1031,1,Ranked Doubles,11,1,0,620,5,2024-03-02 20:40:05,1\r\n"sv,
        R"(7 matches from 2024-03-01 19:02 to 2024-03-02 20:40

Latest session: 2024-03-02 20:10–20:40, 4 matches, 3–1
  Ranked Standard   640 →  640    0
  Snow Day, Extra  1180 → 1180    0
  Ranked Doubles   1003 → 1031  +28

Playlist         Matches  W  L   Win %  Goals  Assists  Saves  Shots  Demos  MVPs  Rating            Peak  Streak
Ranked Doubles         4  3  1   75.0%   1.50     0.50   1.00   3.00   0.50     2  1012 → 1031  +19  1031  W2
Casual                 1  1  0  100.0%   1.00     2.00   0.00   2.00   0.00     0  -                    -  W1
Ranked Standard        1  1  0  100.0%   1.00     0.00   3.00   3.00   0.00     0   640 →  640    0   640  W1
Snow Day, Extra        1  0  1    0.0%   0.00     1.00   1.00   2.00   0.00     0  1180 → 1180    0  1180  L1
All playlists          7  5  2   71.4%   1.14     0.71   1.14   2.71   0.29     2  -                    -  W2

Goals, assists, saves, shots, demos: per match. Rating: first → last read, change.
Streak: the current run of wins (W) or losses (L).

Insights: win rate by what came before and when (W–L, win %, 95% range)

By the results just before, in the session
  first of session  2–0  100.0%  34–100%  too small to weigh
  after 1 loss      2–0  100.0%  34–100%  too small to weigh
  after 1 win       1–2   33.3%    6–79%  too small to weigh
  Too few matches to tell.

By the match's number in its session
  1    2–0  100.0%  34–100%  too small to weigh
  2-3  2–2   50.0%   15–85%  too small to weigh
  4-6  1–0  100.0%  21–100%  too small to weigh
  Too few matches to tell.

By the hour of day
  16-20  2–1  66.7%  21–94%  too small to weigh
  20-24  3–1  75.0%  30–95%  too small to weigh
  Too few matches to tell.

By the day of the week
  Fri  2–1  66.7%  21–94%  too small to weigh
  Sat  3–1  75.0%  30–95%  too small to weigh
  Too few matches to tell.

A pattern means the win rates differ by more than chance alone would make
them. It does not say why, and one table can echo another: late matches are
often late in a session too.
)"sv,
        R"()"sv},
    {"legacy",
        "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,Shots,Timestamp,Win\r\n"
        "1,0,2,1012,1,Ranked Doubles,11,1,1,450,4,2024-03-01 19:02:11,1\r\n"
        "0,0,1,1180,0,Snow Day, Extra,30,0,1,150,2,2024-03-01 19:14:00,0\r\n"
        "2,0,0,1175,0,Snow Day, Extra, Weekend,30,0,1,150,2,2024-03-01 19:25:00,0\r\n"
        "0,0,1,1190,1,\"Snow Day, Extra\",30,0,1,150,2,2024-03-01 19:36:00,1\r\n"sv,
        R"(4 matches from 2024-03-01 19:02 to 2024-03-01 19:36

Latest session: 2024-03-01 19:02–19:36, 4 matches, 2–2
  Ranked Doubles   1012 → 1012    0
  Snow Day, Extra  1180 → 1190  +10

Playlist         Matches  W  L   Win %  Goals  Assists  Saves  Shots  Demos  MVPs  Rating            Peak  Streak
Snow Day, Extra        3  1  2   33.3%   0.67     0.67   1.00   2.00   0.00     1  1180 → 1190  +10  1190  W1
Ranked Doubles         1  1  0  100.0%   2.00     1.00   1.00   4.00   0.00     1  1012 → 1012    0  1012  W1
All playlists          4  2  2   50.0%   1.00     0.75   1.00   2.50   0.00     2  -                    -  W1

Goals, assists, saves, shots, demos: per match. Rating: first → last read, change.
Streak: the current run of wins (W) or losses (L).

Insights: win rate by what came before and when (W–L, win %, 95% range)

By the results just before, in the session
  first of session  1–0  100.0%  21–100%  too small to weigh
  after 1 loss      0–1    0.0%    0–79%  too small to weigh
  after 2 losses    1–0  100.0%  21–100%  too small to weigh
  after 1 win       0–1    0.0%    0–79%  too small to weigh
  Too few matches to tell.

By the match's number in its session
  1    1–0  100.0%  21–100%  too small to weigh
  2-3  0–2    0.0%    0–66%  too small to weigh
  4-6  1–0  100.0%  21–100%  too small to weigh
  Too few matches to tell.

By the hour of day
  16-20  2–2  50.0%  15–85%  too small to weigh
  Too few matches to tell.

By the day of the week
  Fri  2–2  50.0%  15–85%  too small to weigh
  Too few matches to tell.

A pattern means the win rates differ by more than chance alone would make
them. It does not say why, and one table can echo another: late matches are
often late in a session too.
)"sv,
        R"()"sv},
    {"repeated",
        "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,Shots,Timestamp,Win\n"
        "1,0,2,1012,1,Ranked Doubles,11,1,1,450,4,2024-03-01 19:02:11,1\n"
        "0,1,0,1003,0,Ranked Doubles,11,1,2,210,1,2024-03-01 19:10:40,0\n"
        "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,Shots,Timestamp,Win\n"
        "2,0,1,1009,0,Ranked Doubles,11,1,0,300,2,,0\n"
        "0,0,1,1017,0,Ranked Doubles,11,1,3,380,3,2024-03-01 21:30:00,1\n"sv,
        R"(4 matches from 2024-03-01 19:02 to 2024-03-01 21:30

Latest session: 2024-03-01 21:30, 1 match, 1–0
  Ranked Doubles  1009 → 1017  +8

Playlist        Matches  W  L  Win %  Goals  Assists  Saves  Shots  Demos  MVPs  Rating           Peak  Streak
Ranked Doubles        4  2  2  50.0%   1.00     0.75   1.50   2.50   0.25     1  1012 → 1017  +5  1017  W1
All playlists         4  2  2  50.0%   1.00     0.75   1.50   2.50   0.25     1  -                   -  W1

Goals, assists, saves, shots, demos: per match. Rating: first → last read, change.
Streak: the current run of wins (W) or losses (L).

Insights: win rate by what came before and when (W–L, win %, 95% range)

By the results just before, in the session
  first of session  2–0  100.0%  34–100%  too small to weigh
  after 1 win       0–1    0.0%    0–79%  too small to weigh
  Too few matches to tell.

By the match's number in its session
  1    2–0  100.0%  34–100%  too small to weigh
  2-3  0–1    0.0%    0–79%  too small to weigh
  Too few matches to tell.

By the hour of day
  16-20  1–1   50.0%    9–91%  too small to weigh
  20-24  1–0  100.0%  21–100%  too small to weigh
  Too few matches to tell.

By the day of the week
  Fri  2–1  66.7%  21–94%  too small to weigh
  Too few matches to tell.

A pattern means the win rates differ by more than chance alone would make
them. It does not say why, and one table can echo another: late matches are
often late in a session too.
)"sv,
        R"()"sv},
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
        "0,0,1,-2147483648,0,Ranked Doubles,11,1,1,200,1,2024-03-01 20:15:00,1"sv,
        R"(3 matches from 2024-03-01 19:02 to 2024-03-01 20:15; 6 unreadable rows skipped

Latest session: 2024-03-01 20:05–20:15, 2 matches, 1–1
  Ranked Doubles  1012 → 1002  -10

Playlist        Matches  W  L  Win %  Goals  Assists  Saves  Shots  Demos  MVPs  Rating            Peak  Streak
Ranked Doubles        3  2  1  66.7%   1.00     0.33   1.00   2.00   0.00     1  1012 → 1002  -10  1012  W1
All playlists         3  2  1  66.7%   1.00     0.33   1.00   2.00   0.00     1  -                    -  W1

Goals, assists, saves, shots, demos: per match. Rating: first → last read, change.
Streak: the current run of wins (W) or losses (L).

Insights: win rate by what came before and when (W–L, win %, 95% range)

By the results just before, in the session
  first of session  1–1   50.0%    9–91%  too small to weigh
  after 1 loss      1–0  100.0%  21–100%  too small to weigh
  Too few matches to tell.

By the match's number in its session
  1    1–1   50.0%    9–91%  too small to weigh
  2-3  1–0  100.0%  21–100%  too small to weigh
  Too few matches to tell.

By the hour of day
  16-20  1–0  100.0%  21–100%  too small to weigh
  20-24  1–1   50.0%    9–91%  too small to weigh
  Too few matches to tell.

By the day of the week
  Fri  2–1  66.7%  21–94%  too small to weigh
  Too few matches to tell.

A pattern means the win rates differ by more than chance alone would make
them. It does not say why, and one table can echo another: late matches are
often late in a session too.
)"sv,
        R"(vantrelo-report: broken.csv:3: skipped: 10 fields where the header has 13
vantrelo-report: broken.csv:4: skipped: Win is 'yes', not 0 or 1
vantrelo-report: broken.csv:5: skipped: Timestamp is '01/03/2024 19:30': which number is the month is unknown, since no date in this file has a day above 12
vantrelo-report: broken.csv:6: skipped: 22 fields where the header has 13, and the extra ones are not pieces of a playlist title
vantrelo-report: broken.csv:7: skipped: Goals is '"1', not a number
vantrelo-report: broken.csv:8: skipped: 1 field where the header has 13
)"sv},
    {"extra-column",
        "Win,Timestamp,Playlist ID,Playlist,MMR,Goals,Region,Assists,Saves,Shots,Demos,MVP,Ranked,Score\r\n"
        "1,2024-03-01 19:02:11,11,Ranked Doubles,1012,2,EU,1,1,4,0,1,1,450\r\n"
        "0,2024-03-01 19:10:40,11,Ranked Doubles,1003,0,EU,0,2,1,1,0,1,210\r\n"sv,
        R"(2 matches from 2024-03-01 19:02 to 2024-03-01 19:10

Latest session: 2024-03-01 19:02–19:10, 2 matches, 1–1
  Ranked Doubles  1012 → 1003  -9

Playlist        Matches  W  L  Win %  Goals  Assists  Saves  Shots  Demos  MVPs  Rating           Peak  Streak
Ranked Doubles        2  1  1  50.0%   1.00     0.50   1.50   2.50   0.50     1  1012 → 1003  -9  1012  L1
All playlists         2  1  1  50.0%   1.00     0.50   1.50   2.50   0.50     1  -                   -  L1

Goals, assists, saves, shots, demos: per match. Rating: first → last read, change.
Streak: the current run of wins (W) or losses (L).

Insights: win rate by what came before and when (W–L, win %, 95% range)

By the results just before, in the session
  first of session  1–0  100.0%  21–100%  too small to weigh
  after 1 win       0–1    0.0%    0–79%  too small to weigh
  Too few matches to tell.

By the match's number in its session
  1    1–0  100.0%  21–100%  too small to weigh
  2-3  0–1    0.0%    0–79%  too small to weigh
  Too few matches to tell.

By the hour of day
  16-20  1–1  50.0%  9–91%  too small to weigh
  Too few matches to tell.

By the day of the week
  Fri  1–1  50.0%  9–91%  too small to weigh
  Too few matches to tell.

A pattern means the win rates differ by more than chance alone would make
them. It does not say why, and one table can echo another: late matches are
often late in a session too.
)"sv,
        R"()"sv},
    {"empty",
        ""sv,
        R"(No matches.
)"sv,
        R"()"sv},
    {"header-only",
        "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,Shots,Timestamp,Win\r\n"sv,
        R"(No matches.
)"sv,
        R"()"sv},
    // Saved again by spreadsheet programs: every field quoted, LF line ends,
    // a byte order mark, seconds dropped, dates in local forms. Slashed dates
    // wait until a number above 12 shows which is the day.
    {"resaved-minutes", kResavedMinutes,
        R"(3 matches from 2020-01-01 18:08 to 2020-01-02 20:05

Latest session: 2020-01-02 20:05, 1 match, 1–0
  Ranked Doubles  1003 → 1011  +8

Playlist        Matches  W  L  Win %  Goals  Assists  Saves  Shots  Demos  MVPs  Rating           Peak  Streak
Ranked Doubles        3  2  1  66.7%   1.00     1.00   1.00   2.33   0.33     1  1012 → 1011  -1  1012  W1
All playlists         3  2  1  66.7%   1.00     1.00   1.00   2.33   0.33     1  -                   -  W1

Goals, assists, saves, shots, demos: per match. Rating: first → last read, change.
Streak: the current run of wins (W) or losses (L).

Insights: win rate by what came before and when (W–L, win %, 95% range)

By the results just before, in the session
  first of session  2–0  100.0%  34–100%  too small to weigh
  after 1 win       0–1    0.0%    0–79%  too small to weigh
  Too few matches to tell.

By the match's number in its session
  1    2–0  100.0%  34–100%  too small to weigh
  2-3  0–1    0.0%    0–79%  too small to weigh
  Too few matches to tell.

By the hour of day
  16-20  1–1   50.0%    9–91%  too small to weigh
  20-24  1–0  100.0%  21–100%  too small to weigh
  Too few matches to tell.

By the day of the week
  Wed  1–1   50.0%    9–91%  too small to weigh
  Thu  1–0  100.0%  21–100%  too small to weigh
  Too few matches to tell.

A pattern means the win rates differ by more than chance alone would make
them. It does not say why, and one table can echo another: late matches are
often late in a session too.
)"sv,
        R"()"sv},
    {"resaved-month-first", kResavedMonthFirst, kResaved2024, R"()"sv},
    {"resaved-day-first", kResavedDayFirst, kResaved2024, R"()"sv},
    {"resaved-dots", kResavedDots, kResaved2024, R"()"sv},
    {"resaved-undecided", kResavedUndecided,
        R"(1 match on 2024-05-05 09:08; 2 unreadable rows skipped

Latest session: 2024-05-05 09:08, 1 match, 1–0
  Ranked Doubles  1012 → 1012  0

Playlist        Matches  W  L   Win %  Goals  Assists  Saves  Shots  Demos  MVPs  Rating          Peak  Streak
Ranked Doubles        1  1  0  100.0%   2.00     1.00   1.00   4.00   0.00     1  1012 → 1012  0  1012  W1
All playlists         1  1  0  100.0%   2.00     1.00   1.00   4.00   0.00     1  -                  -  W1

Goals, assists, saves, shots, demos: per match. Rating: first → last read, change.
Streak: the current run of wins (W) or losses (L).

Insights: win rate by what came before and when (W–L, win %, 95% range)

By the results just before, in the session
  first of session  1–0  100.0%  21–100%  too small to weigh
  Too few matches to tell.

By the match's number in its session
  1  1–0  100.0%  21–100%  too small to weigh
  Too few matches to tell.

By the hour of day
  08-12  1–0  100.0%  21–100%  too small to weigh
  Too few matches to tell.

By the day of the week
  Sun  1–0  100.0%  21–100%  too small to weigh
  Too few matches to tell.

A pattern means the win rates differ by more than chance alone would make
them. It does not say why, and one table can echo another: late matches are
often late in a session too.
)"sv,
        R"(vantrelo-report: resaved-undecided.csv:3: skipped: Timestamp is '3/4/2024 9:17': which number is the month is unknown, since no date in this file has a day above 12
vantrelo-report: resaved-undecided.csv:4: skipped: Timestamp is '4/3/2024 20:05': which number is the month is unknown, since no date in this file has a day above 12
)"sv},
};
// clang-format on

void PrintTo(const Fixture& fixture, std::ostream* os) { *os << fixture.name; }

class LogFixture : public testing::TestWithParam<Fixture> {};

TEST_P(LogFixture, GivesTheExactSummary) {
  const Fixture& fixture = GetParam();
  testsupport::TempWorkdir dir;
  const std::string file = std::string(fixture.name) + ".csv";
  testsupport::writeFileBytes(file, std::string(fixture.log));
  const reporttest::Outcome run = reporttest::report({file});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "=== " + file + " ===\n\n" + std::string(fixture.summary));
  EXPECT_EQ(run.err, fixture.problems);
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
