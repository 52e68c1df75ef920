// The stream overlay: which session the card shows at a given moment, what
// it takes from a player's log, how it is drawn and which player's card
// /overlay shows; and the served page beside the written one.
#include "outputs/overlay.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "outputs/html.h"
#include "read/log_time.h"
#include "report_test_util.h"
#include "support.h"

namespace {

using namespace vantrelo::report;
using std::chrono::minutes;
using std::chrono::seconds;

std::string row(int playlistId, const std::string& title, bool ranked, bool win,
                int rating, const std::string& time) {
  return "0,0,1," + std::to_string(rating) + ",0," + title + "," +
         std::to_string(playlistId) + "," + (ranked ? "1" : "0") + ",0,100,1," +
         time + "," + (win ? "1" : "0") + "\r\n";
}

LocalTime at(const std::string& text) { return *parseSince(text); }

constexpr bool kSessionWins[] = {false, true, true,  false, true,  false,
                                 true,  true, false, false, false, true};

// Two wins one evening, then a session of 12 matches from 20:00 to 21:50
// the next: ranked doubles, one ranked standard and one casual match whose
// rating must not show.
std::string sessionLog(const std::string& title = "Ranked Doubles") {
  std::string log = reporttest::kHeader;
  log += row(11, title, true, true, 1000, "2024-03-01 20:00:00");
  log += row(11, title, true, true, 1010, "2024-03-01 20:10:00");
  for (int i = 0; i < 12; ++i) {
    const std::string time = "2024-03-02 2" + std::to_string(i / 6) + ":" +
                             std::to_string(i % 6) + "0:00";
    const bool win = kSessionWins[i];
    if (i == 4) {
      log += row(13, "Ranked Standard", true, win, 700, time);
    } else if (i == 5) {
      log += row(6, "Casual", false, win, 1500, time);
    } else {
      log += row(11, title, true, win, 1010 + 10 * i, time);
    }
  }
  return log;
}

PlayerReport playerOf(const std::string& log, std::uint64_t steamId) {
  PlayerReport report = reporttest::readLogs({log}).report;
  report.steamId = steamId;
  return report;
}

class Overlay : public testing::Test {
 protected:
  testsupport::TempWorkdir dir_;
};

TEST_F(Overlay, TheCardHoldsTheLatestSession) {
  const CardSource source = cardSource(playerOf(sessionLog(), 1));
  ASSERT_TRUE(source.sessionEnd);
  EXPECT_EQ(formatDateTime(*source.sessionEnd), "2024-03-02 21:50:00");
  const Card& card = source.session;
  EXPECT_EQ(card.wins, 6u);
  EXPECT_EQ(card.losses, 6u);
  // Ranked playlists only, doubles from the rating after the evening before.
  ASSERT_EQ(card.ratings.size(), 2u);
  EXPECT_EQ(card.ratings[0].playlist, "Ranked Doubles");
  EXPECT_EQ(card.ratings[0].change, 10 * 11);
  EXPECT_EQ(card.ratings[1].playlist, "Ranked Standard");
  EXPECT_EQ(card.ratings[1].change, 0);
  EXPECT_TRUE(card.streak.win);
  EXPECT_EQ(card.streak.length, 1u);
  // The latest ten, oldest first.
  const std::vector<bool> lastTen(std::begin(kSessionWins) + 2,
                                  std::end(kSessionWins));
  EXPECT_EQ(card.recent, lastTen);
}

TEST_F(Overlay, TheStreakIsTheSessions) {
  std::string log = reporttest::kHeader;
  for (const char* time : {"2024-03-01 20:00:00", "2024-03-01 20:10:00",
                           "2024-03-02 20:00:00", "2024-03-02 20:10:00"}) {
    log += row(11, "Ranked Doubles", true, true, 1000, time);
  }
  const PlayerReport player = playerOf(log, 1);
  ASSERT_EQ(player.summary.overall.streak.length, 4u);
  const Card card = cardSource(player).session;
  EXPECT_EQ(card.streak.length, 2u);
  EXPECT_EQ(card.recent, (std::vector<bool>{true, true}));
}

// The session is current while its last match is less than the gap
// before now; then the card is empty until the next match.
TEST_F(Overlay, TheCurrentSessionOrAnEmptyCard) {
  const CardSource played = cardSource(playerOf(sessionLog(), 1));
  const CardSource none = cardSource(playerOf(reporttest::kHeader, 2));
  const LocalTime last = at("2024-03-02 21:50");
  struct Case {
    const char* name;
    const CardSource& source;
    LocalTime now;
    minutes gap;
    bool shown;
  };
  const Case cases[] = {
      {"10 minutes after", played, last + minutes{10}, minutes{60}, true},
      {"just inside the gap", played, last + minutes{60} - seconds{1},
       minutes{60}, true},
      {"the gap passed", played, last + minutes{60}, minutes{60}, false},
      {"next day", played, last + minutes{24 * 60}, minutes{60}, false},
      {"a longer --gap", played, last + minutes{75}, minutes{90}, true},
      {"no matches", none, last, minutes{60}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Card card = currentCard(c.source, c.now, c.gap);
    EXPECT_EQ(sessionCurrent(c.source, c.now, c.gap), c.shown);
    EXPECT_EQ(card.wins + card.losses, c.shown ? 12u : 0u);
    EXPECT_EQ(card.ratings.size(), c.shown ? 2u : 0u);
    EXPECT_EQ(card.recent.size(), c.shown ? 10u : 0u);
    EXPECT_EQ(card.streak.length, c.shown ? 1u : 0u);
  }
}

TEST_F(Overlay, DrawsTheCardWithoutSteamIdOrPath) {
  const PlayerReport player =
      playerOf(sessionLog("Doubles <b>&</b>"), 76561198000000001u);
  const std::string html =
      overlayHtml(cardSource(player).session, "<script>live()</script>\n");
  EXPECT_NE(html.find("<span data-field=\"record\">6–6</span>"),
            std::string::npos);
  EXPECT_NE(html.find("data-field=\"streak\">W1<"), std::string::npos);
  EXPECT_NE(html.find("Doubles &lt;b&gt;&amp;&lt;/b&gt; <strong "
                      "class=\"up\">+110</strong>"),
            std::string::npos);
  EXPECT_NE(html.find("Ranked Standard <strong class=\"same\">first "
                      "rating</strong>"),
            std::string::npos);
  std::string marks;
  for (std::size_t at = html.find("class=\"mark "); at != std::string::npos;
       at = html.find("class=\"mark ", at + 1)) {
    marks += html[html.find('>', at) + 1];
  }
  EXPECT_EQ(marks, "WLWLWWLLLW");
  EXPECT_EQ(html.find("76561198000000001"), std::string::npos);
  EXPECT_EQ(html.find("log0.csv"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find("background: transparent"), std::string::npos);
  EXPECT_NE(html.find("<link rel=\"icon\" href=\"data:,\">"),
            std::string::npos);
  EXPECT_NE(html.find("<script>live()</script>\n</body>"), std::string::npos);

  const std::string empty = overlayHtml(Card{}, "");
  EXPECT_NE(empty.find("<span data-field=\"record\">0–0</span>"),
            std::string::npos);
  EXPECT_EQ(empty.find("data-field=\"streak\""), std::string::npos);
  EXPECT_EQ(empty.find("class=\"mark "), std::string::npos);
  EXPECT_EQ(empty.find("data-field=\"rating\""), std::string::npos);
}

// A playlist whose first rating is its one rating in the session has no
// change to show: the card says so as the chart does, not "0".
TEST_F(Overlay, TheCardSaysFirstRatingAsTheChartDoes) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, const char*>> ratings;  // rating, time
    std::string shown;
  };
  const Case cases[] = {
      {"its first rating alone",
       {{1000, "2024-03-02 20:00:00"}},
       "first rating"},
      {"its first rating and another",
       {{1000, "2024-03-02 20:00:00"}, {1012, "2024-03-02 20:10:00"}},
       "+12"},
      {"rated the evening before",
       {{1000, "2024-03-01 20:00:00"}, {1000, "2024-03-02 20:00:00"}},
       "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log = reporttest::kHeader;
    for (const auto& [rating, time] : c.ratings) {
      log += row(11, "Ranked Doubles", true, true, rating, time);
    }
    const std::string html =
        overlayHtml(cardSource(playerOf(log, 1)).session, "");
    EXPECT_NE(html.find("Ranked Doubles <strong class=\"" +
                        std::string(c.shown == "+12" ? "up" : "same") + "\">" +
                        c.shown + "</strong>"),
              std::string::npos)
        << html;
  }
}

// The card has room for the latest ten results; a longer session's earlier
// ones are counted before them.
TEST_F(Overlay, CountsTheResultsBeforeTheMarksShown) {
  std::string twoMatches = reporttest::kHeader;
  for (const char* time : {"2024-03-02 20:00:00", "2024-03-02 20:10:00"}) {
    twoMatches += row(11, "Ranked Doubles", true, true, 1000, time);
  }
  struct Case {
    const char* name;
    Card card;
    std::string count;  // empty: none
  };
  const Case cases[] = {
      {"twelve matches", cardSource(playerOf(sessionLog(), 1)).session, "+2"},
      {"two matches", cardSource(playerOf(twoMatches, 1)).session, ""},
      {"no match", Card{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string html = overlayHtml(c.card, "");
    const std::size_t at = html.find("data-field=\"more\"");
    ASSERT_EQ(at == std::string::npos, c.count.empty());
    if (c.count.empty()) continue;
    EXPECT_EQ(html.substr(html.find('>', at) + 1, c.count.size() + 1),
              c.count + "<");
    // Before the marks: the latest results stay at the card's end.
    EXPECT_LT(at, html.find("class=\"mark "));
  }
}

// /overlay shows the player who played last, by the same current-session
// rule as each player's card; ?steam_id= each of them.
TEST_F(Overlay, TheLatestPlayersCardAndOneForEachSteamId) {
  std::string earlier = reporttest::kHeader;
  earlier += row(11, "Ranked Doubles", true, false, 900, "2024-03-02 21:00:00");
  std::string unnamed = reporttest::kHeader;
  unnamed += row(11, "Ranked Doubles", true, true, 900, "2024-03-01 10:00:00");
  std::vector<CardSource> sources = {cardSource(playerOf(earlier, 2)),
                                     cardSource(playerOf(sessionLog(), 1))};
  sources.push_back(cardSource(reporttest::readLogs({unnamed}).report));
  const Overlays cards =
      overlays(sources, at("2024-03-02 21:55"), minutes{60}, "");
  ASSERT_EQ(cards.bySteamId.size(), 2u);
  EXPECT_EQ(cards.latest, cards.bySteamId.at(1));
  EXPECT_NE(cards.bySteamId.at(1).find("6–6"), std::string::npos);
  EXPECT_NE(cards.bySteamId.at(2).find(">0–1<"), std::string::npos);

  // Once every session is over, plain /overlay is the empty card too, not
  // the last session of whoever played last.
  const Overlays later =
      overlays(sources, at("2024-03-02 23:00"), minutes{60}, "");
  EXPECT_EQ(later.latest, overlayHtml(Card{}, ""));
  EXPECT_EQ(later.latest, later.bySteamId.at(1));

  const Overlays nobody = overlays({}, at("2024-03-02 21:55"), minutes{60}, "");
  EXPECT_TRUE(nobody.bySteamId.empty());
  EXPECT_EQ(nobody.latest, overlayHtml(Card{}, ""));
}

// The served page is the written one with the additions in place; the
// written one has no live script, and a page of no players says so.
TEST_F(Overlay, TheServedPageAddsToTheWrittenOne) {
  const std::vector<PlayerReport> players = {playerOf(sessionLog(), 1)};
  const LocalTime now = at("2024-03-02 21:55");
  const std::string written = reportHtml(players, now, minutes{60});
  // The written page draws its chart but never asks a server for anything.
  EXPECT_EQ(written.find("data-probe"), std::string::npos);
  EXPECT_EQ(written.find("/report.json"), std::string::npos);
  std::string served =
      reportHtml(players, now, minutes{60}, {"<!--head-->", "<!--body-->", ""});
  const std::size_t head = served.find("<!--head-->");
  const std::size_t body = served.find("<!--body-->");
  ASSERT_LT(head, served.find("</head>"));
  ASSERT_LT(body, served.find("</body>"));
  ASSERT_GT(body, served.find("</main>"));
  served.erase(body, 11).erase(head, 11);
  EXPECT_EQ(served, written);

  EXPECT_NE(reportHtml({}, now, minutes{60}).find(">No matches yet.</p>"),
            std::string::npos);
}

// The overlay address each view of the served page offers: the player's
// whole card on the all-playlists view, a playlist's on its own view and on
// the page of a player with one playlist; a log with no Steam ID names no
// player.
TEST_F(Overlay, EveryViewOffersItsOverlayAddress) {
  std::string onePlaylist = reporttest::kHeader;
  onePlaylist +=
      row(11, "Ranked Doubles", true, true, 1000, "2024-03-02 21:00:00");
  const auto served = [](const std::string& log,
                         std::optional<std::uint64_t> steamId) {
    testsupport::writeFileBytes("served.csv", log);
    Player player;
    player.sources.push_back(
        {"served.csv", "served.csv", std::nullopt, {}, "served.csv"});
    ReadSettings settings;
    settings.keepRatings = true;
    settings.views = true;
    PlayerReport report = collect(player, settings, [](const Problem&) {});
    report.steamId = steamId;
    return reportHtml({report}, at("2024-03-02 21:55"), minutes{60},
                      {"", "", "/overlay"});
  };
  const auto addresses = [](const std::string& html) {
    std::vector<std::string> paths;
    const std::string field = "data-path=\"";
    for (std::size_t at = html.find(field); at != std::string::npos;
         at = html.find(field, at + 1)) {
      const std::size_t from = at + field.size();
      paths.push_back(html.substr(from, html.find('"', from) - from));
    }
    return paths;
  };
  struct Case {
    const char* name;
    std::string log;
    std::optional<std::uint64_t> steamId;
    std::vector<std::string> paths;  // all playlists first, then by play
  };
  const Case cases[] = {
      {"views",
       sessionLog(),
       7,
       {"/overlay?steam_id=7", "/overlay?playlist=11&amp;steam_id=7",
        "/overlay?playlist=6&amp;steam_id=7",
        "/overlay?playlist=13&amp;steam_id=7"}},
      {"views, no Steam ID",
       sessionLog(),
       std::nullopt,
       {"/overlay", "/overlay?playlist=11", "/overlay?playlist=6",
        "/overlay?playlist=13"}},
      {"one playlist", onePlaylist, 7, {"/overlay?playlist=11&amp;steam_id=7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string html = served(c.log, c.steamId);
    EXPECT_EQ(addresses(html), c.paths);
    // Each with its copy button and the line a screen reader hears.
    EXPECT_EQ(reporttest::count(html, "class=\"copy\""), c.paths.size());
    EXPECT_EQ(reporttest::count(html, "class=\"copied\" role=\"status\""),
              c.paths.size());
  }
}

}  // namespace
