// The figures --serve keeps between reads, from logs written on the spot:
// the charts' points /chart.json alone carries, and the tag it answers
// with, a log
// that cannot be read, named once each time it stops reading, and the
// overlay of one playlist during a session of several.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "read/log_time.h"
#include "report_test_util.h"
#include "serve/served_figures.h"
#include "serve_test_util.h"
#include "support.h"

namespace {

using vantrelo::report::LocalTime;
using vantrelo::report::Pages;
using vantrelo::report::Query;
using vantrelo::report::ReadNotices;
using vantrelo::report::Route;
using vantrelo::report::ServedFigures;
using vantrelo::report::ViewKey;

using servetest::kLogFile;
using servetest::writeLog;

const std::string kFirstRow = servetest::kRankedWin;
const std::string kSecondRow =
    "0,1,0,1003,0,Ranked Doubles,11,1,2,210,1,2024-03-01 19:10:40,0\r\n";
// The second match's rating rewritten: the same length, other points.
const std::string kRewrittenRow =
    "0,1,0,1004,0,Ranked Doubles,11,1,2,210,1,2024-03-01 19:10:40,0\r\n";

class Figures : public testing::Test {
 protected:
  Figures() { writeLog(kFirstRow + kSecondRow); }

  // The tag /chart.json answers with.
  std::string servedTag(LocalTime at) {
    const auto reply = figures.render(at)->answer(Route::kChartJson, {});
    EXPECT_TRUE(reply.has_value());
    return reply ? reply->etag : "";
  }

  testsupport::TempWorkdir dir;
  std::ostringstream err;
  ReadNotices notices{err, ReadNotices::Repeat::kOnce};
  ServedFigures figures{{}, {servetest::kLogFolder}, {}, notices};
  LocalTime now = vantrelo::report::localNow();
};

// The page's script asks /chart.json for the points as soon as it loads:
// the page carries none (a long career's would be held twice), and keeps
// the chart's figure with its line for a browser without scripting.
TEST_F(Figures, TheChartsPointsAreServedApartFromThePage) {
  ASSERT_TRUE(figures.read({}));
  const auto pages = figures.render(now);
  const auto chart = pages->answer(Route::kChartJson, {});
  ASSERT_TRUE(chart.has_value());
  EXPECT_NE(chart->body.find("\"rating\":[1012,1003]"), std::string::npos)
      << chart->body;
  const std::string& page = pages->page;
  EXPECT_EQ(page.find("class=\"chart-data\""), std::string::npos) << page;
  EXPECT_EQ(page.find("1012,1003"), std::string::npos) << page;
  EXPECT_NE(page.find("data-chart=\"/chart.json\""), std::string::npos);
  EXPECT_NE(page.find("<noscript><p class=\"files\">The rating chart needs "
                      "scripting"),
            std::string::npos)
      << page;
}

TEST_F(Figures, TheChartIsServedUnderOneTagUntilItsPointsChange) {
  ASSERT_TRUE(figures.read({}));
  const std::string first = servedTag(now);
  EXPECT_FALSE(first.empty());
  // Read again with nothing changed, and shown later.
  ASSERT_TRUE(figures.read({}));
  EXPECT_EQ(servedTag(now + std::chrono::minutes{5}), first);
  // One rating rewritten: the log and the charts' points keep their length.
  writeLog(kFirstRow + kRewrittenRow);
  ASSERT_TRUE(figures.read({}));
  EXPECT_NE(servedTag(now), first);
  EXPECT_EQ(err.str(), "");
}

// The served page's trends follow the log: the playlist's 100th match
// brings its Trends, and /report.json, which the page's script watches to
// know when to swap the page's figures, changes with it.
TEST_F(Figures, TheServedTrendsFollowNewMatches) {
  std::vector<std::string> rows;
  for (int i = 0; i < 100; ++i) {
    const LocalTime time = *vantrelo::report::parseSince("2024-03-01") +
                           std::chrono::hours{i} + std::chrono::minutes{30};
    rows.push_back("0,1,0,1003,0,Ranked Doubles,11,1," + std::to_string(i % 3) +
                   ",210,1," + vantrelo::report::formatDateTime(time) + "," +
                   std::to_string(i % 2) + "\r\n");
  }
  const auto served = [&](std::size_t matches) {
    std::string log;
    for (std::size_t i = 0; i < matches; ++i) log += rows[i];
    writeLog(log);
    EXPECT_TRUE(figures.read({}));
    const auto pages = figures.render(now);
    const auto json = pages->answer(Route::kReportJson, {});
    return std::pair{pages->page, json ? json->body : ""};
  };
  // Under 100 matches: the line saying so, as the text has it, no chart.
  const auto [before, beforeJson] = served(99);
  EXPECT_NE(before.find("Too few matches to tell yet: Ranked Doubles."),
            std::string::npos);
  EXPECT_EQ(before.find("<figure class=\"trend\""), std::string::npos);
  const auto [after, afterJson] = served(100);
  EXPECT_NE(after.find("data-field=\"trends\""), std::string::npos);
  EXPECT_NE(after.find("over your 100 matches"), std::string::npos);
  EXPECT_NE(afterJson, beforeJson);
}

// Unreadable for a moment is waited on; unreadable at the next read too
// is named once, however long it lasts, and again after it read once more.
TEST_F(Figures, ALogThatStopsReadingIsNamedOnceEachTime) {
  const std::string good = reporttest::kHeader + kFirstRow + kSecondRow;
  const std::string bad = "Name,Score\r\n" + kFirstRow + kSecondRow;
  const std::string named =
      "vantrelo-report: " + reporttest::pathUtf8(kLogFile) +
      ": no header row: line 1";
  struct Step {
    const std::string* bytes;
    bool settled;
    std::size_t namedSoFar;
  };
  const Step steps[] = {{&good, true, 0}, {&bad, false, 0}, {&bad, true, 1},
                        {&bad, true, 1},  {&good, true, 1}, {&bad, false, 1},
                        {&bad, true, 2},  {&bad, true, 2}};
  int step = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(step++);
    testsupport::writeFileBytes(kLogFile, *s.bytes);
    EXPECT_EQ(figures.read({}), s.settled);
    std::size_t count = 0;
    const std::string said = err.str();
    for (std::size_t at = said.find(named); at != std::string::npos;
         at = said.find(named, at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, s.namedSoFar) << said;
    // The last figures read stay served meanwhile.
    EXPECT_NE(figures.render(now)
                  ->views.at(ViewKey::all())
                  .json.text.find("\"matches\": 2"),
              std::string::npos);
  }
  EXPECT_TRUE(err.str().ends_with("(its last figures stay)\n")) << err.str();
}

// A player whose log cannot be read keeps their chart's points, in their
// place after another's that follows its log, read after read.
TEST_F(Figures, AnUnreadableLogKeepsItsPlayersChart) {
  const std::filesystem::path second =
      servetest::kLogFolder / "Vantrelo-Matches-76561198000000002.csv";
  testsupport::writeFileBytes(second,
                              reporttest::kHeader + kFirstRow + kSecondRow);
  ASSERT_TRUE(figures.read({}));
  const auto before =
      nlohmann::json::parse(figures.render(now)->chart->text)["players"];
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(before[1]["chart"]["playlists"].size(), 1u);
  testsupport::writeFileBytes(second, "Name,Score\r\n" + kFirstRow);
  std::string first = kFirstRow + kSecondRow;
  for (int read = 0; read < 2; ++read) {
    SCOPED_TRACE(read);
    first += kRewrittenRow;
    writeLog(first);
    figures.read({});
    const auto pages = figures.render(now);
    const auto after = nlohmann::json::parse(pages->chart->text)["players"];
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[0]["chart"]["matches"], 3 + read);
    // Both still have a chart on the page, drawn from those points.
    EXPECT_EQ(reporttest::count(pages->page,
                                "The rating chart needs "
                                "scripting"),
              2u);
  }
}

// An evening where the first player takes turns between doubles (11) and
// standard (13), and the second plays a doubles match early and a standard
// one last.
std::string mixedRow(int playlist, bool win, int rating,
                     const std::string& time) {
  const std::string title =
      playlist == 11 ? "Ranked Doubles" : "Ranked Standard";
  return "0,0,1," + std::to_string(rating) + ",0," + title + "," +
         std::to_string(playlist) + ",1,0,100,1,2024-03-02 " + time + "," +
         (win ? "1" : "0") + "\r\n";
}

constexpr std::uint64_t kFirstId = 76561198000000001u;
constexpr std::uint64_t kSecondId = 76561198000000002u;

class PlaylistOverlay : public testing::Test {
 protected:
  PlaylistOverlay() {
    writeLog(
        "0,0,1,1000,0,Ranked Doubles,11,1,0,100,1,2024-03-01 20:00:00,1\r\n" +
        mixedRow(11, true, 1010, "20:00:00") +
        mixedRow(13, false, 700, "20:10:00") +
        mixedRow(11, true, 1020, "20:20:00") +
        mixedRow(13, false, 690, "20:30:00") +
        mixedRow(11, false, 1012, "20:40:00") +
        mixedRow(13, false, 681, "20:50:00"));
    testsupport::writeFileBytes(
        servetest::kLogFolder / "Vantrelo-Matches-76561198000000002.csv",
        reporttest::kHeader + mixedRow(11, true, 800, "20:05:00") +
            mixedRow(13, true, 600, "20:55:00"));
    EXPECT_TRUE(figures.read({}));
  }

  // The card /overlay answers `query` with at `now`: its record, streak,
  // marks and ratings as shown, or "404".
  std::string card(Query query, const std::string& now) {
    const auto pages = figures.render(*vantrelo::report::parseSince(now));
    const auto reply = pages->answer(Route::kOverlay, query);
    if (!reply) return "404";
    const std::string& html = reply->body;
    std::string shown;
    for (const char* field : {"record", "streak", "rating", "marks"}) {
      const std::string mark = std::string("data-field=\"") + field + "\">";
      for (std::size_t at = html.find(mark); at != std::string::npos;
           at = html.find(mark, at + 1)) {
        const std::size_t end = html.find("</div>", at);
        std::string text =
            html.substr(at + mark.size(), end - at - mark.size());
        // Tags dropped: what a viewer reads.
        for (std::size_t open; (open = text.find('<')) != std::string::npos;) {
          text.erase(open, text.find('>', open) + 1 - open);
        }
        shown += (shown.empty() ? "" : " | ") + text;
      }
    }
    return shown;
  }

  testsupport::TempWorkdir dir;
  std::ostringstream err;
  ReadNotices notices{err, ReadNotices::Repeat::kOnce};
  ServedFigures figures{{}, {servetest::kLogFolder}, {}, notices};
};

TEST_F(PlaylistOverlay, ShowsTheSessionOfThatPlaylistAlone) {
  const std::string now = "2024-03-02 21:00";
  struct Case {
    const char* name;
    Query query;
    std::string shown;
  };
  const Case cases[] = {
      {"the whole session",
       {kFirstId, false, ViewKey::all()},
       "2–4L3 | L3 | Ranked Doubles +12 | Ranked Standard -19 | WLWLLL"},
      {"doubles",
       {kFirstId, false, ViewKey::playlist(11)},
       "2–1L1 | L1 | Ranked Doubles +12 | WWL"},
      {"standard, with the note",
       {kFirstId, true, ViewKey::playlist(13)},
       "0–3L3 | L3 | Ranked Standard -19 | LLL"},
      // Who played last: the second player overall and in standard, the
      // first in doubles.
      {"latest player",
       {{}, false, ViewKey::all()},
       "2–0W2 | W2 | Ranked Doubles first rating | "
       "Ranked Standard first rating | WW"},
      {"latest in doubles",
       {{}, false, ViewKey::playlist(11)},
       "2–1L1 | L1 | Ranked Doubles +12 | WWL"},
      {"latest in standard",
       {{}, true, ViewKey::playlist(13)},
       "1–0W1 | W1 | Ranked Standard first rating | W"},
      // No match there: an empty card, not an error; an unknown player
      // stays one.
      {"a playlist never played",
       {kSecondId, false, ViewKey::playlist(99)},
       "0–0 | "},
      {"nobody plays it", {{}, true, ViewKey::playlist(99)}, "0–0 | "},
      {"unknown player", {5u, false, ViewKey::playlist(11)}, "404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(card(c.query, now), c.shown);
  }
}

// Doubles' last match was at 20:40, standard's at 20:50: an hour later the
// doubles card is empty while the whole session's still shows, and the
// figures know to render again then.
TEST_F(PlaylistOverlay, APlaylistsSessionEndsByItsOwnLastMatch) {
  EXPECT_EQ(card({kFirstId, false, ViewKey::playlist(11)}, "2024-03-02 21:45"),
            "0–0 | ");
  EXPECT_EQ(
      card({kFirstId, false, ViewKey::all()}, "2024-03-02 21:45").substr(0, 7),
      "2–4L3");
  figures.render(*vantrelo::report::parseSince("2024-03-02 21:30"));
  EXPECT_TRUE(figures.stale(*vantrelo::report::parseSince("2024-03-02 21:45")));
}

// Recent form follows the log: a doubles history of thirty evenings with
// 1 or 2 saves, then ten matches of 1 save in its last days, which is down;
// the next match's 3 saves leave chance unable to tell. The card's line
// with recent=1 comes from the latest match's playlist, in the view of all
// playlists as in that playlist's.
class RecentForm : public testing::Test {
 protected:
  static std::string doubles(int saves, LocalTime time) {
    return "0,0,1,1003,0,Ranked Doubles,11,1," + std::to_string(saves) +
           ",210,1," + vantrelo::report::formatDateTime(time) + ",1\r\n";
  }
  RecentForm() {
    for (int day = 0; day < 30; ++day) {
      log += doubles(1 + day % 2, start + std::chrono::days{day});
    }
    // A standard match between them: another playlist, nothing recent.
    log += "0,0,1,700,0,Ranked Standard,13,1,2,210,1,2024-02-10 21:00:00,1\r\n";
    for (int i = 0; i < 10; ++i) log += doubles(1, lastEvening(i));
    writeLog(log);
  }
  LocalTime lastEvening(int match) const {
    return start + std::chrono::days{60} + std::chrono::minutes{10 * match};
  }

  static Query doublesView() {
    Query query;
    query.view = ViewKey::playlist(11);
    return query;
  }
  // The doubles view's verdict on saves over its last 7 days.
  std::string savesVerdict(const Pages& pages) {
    const auto reply = pages.answer(Route::kReportJson, doublesView());
    EXPECT_TRUE(reply.has_value());
    const auto json = nlohmann::json::parse(reply ? reply->body : "null");
    for (const auto& stat :
         json.at("players").at(0).at("recent").at(0).at("periods").at(0).at(
             "stats")) {
      if (stat.at("stat") == "saves") return stat.at("verdict");
    }
    return "none";
  }
  std::string cardLine(const Pages& pages, Query query) {
    query.recent = true;
    const auto reply = pages.answer(Route::kOverlay, query);
    EXPECT_TRUE(reply.has_value());
    const std::string html = reply ? reply->body : "";
    const std::string mark = "data-field=\"recent\">";
    const std::size_t at = html.find(mark);
    if (at == std::string::npos) return "";
    return html.substr(at + mark.size(), html.find('<', at) - at - mark.size());
  }

  const LocalTime start =
      *vantrelo::report::parseSince("2024-01-01") + std::chrono::hours{20};
  std::string log;
  testsupport::TempWorkdir dir;
  std::ostringstream err;
  ReadNotices notices{err, ReadNotices::Repeat::kOnce};
  ServedFigures figures{{}, {servetest::kLogFolder}, {}, notices};
};

TEST_F(RecentForm, ANewRowChangesAVerdictAndTheCardsLine) {
  ASSERT_TRUE(figures.read({}));
  const LocalTime evening = lastEvening(10);
  const auto before = figures.render(evening);
  EXPECT_EQ(savesVerdict(*before), "down");
  for (const Query& query : {Query{}, doublesView()}) {
    EXPECT_EQ(cardLine(*before, query), "Last 30 days: saves down");
  }
  // Without recent=1 the card has no such line.
  EXPECT_EQ(
      before->answer(Route::kOverlay, {})->body.find("data-field=\"recent\""),
      std::string::npos);

  writeLog(log + doubles(3, lastEvening(10)));
  ASSERT_TRUE(figures.read({}));
  const auto after = figures.render(lastEvening(11));
  EXPECT_EQ(savesVerdict(*after), "cant_tell");
  EXPECT_EQ(cardLine(*after, {}), "");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
