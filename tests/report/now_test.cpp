// The note on the next match of a current session: when the player's own
// history marks the state the session is in, and how the page, the JSON and
// the overlay carry it.
#include "figures/now.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "figures/collect.h"
#include "outputs/format.h"
#include "outputs/html.h"
#include "outputs/json_output.h"
#include "outputs/overlay.h"
#include "read/log_time.h"
#include "report_test_util.h"
#include "support.h"

namespace {

using namespace vantrelo::report;
using namespace std::chrono;

constexpr minutes kGap{60};

// Two years of evenings, eight matches each, ten minutes apart; a match
// after `slump` losses in a row is won with chance `after`, any other with
// 55%. Then today's session, its results as given, the last at `last`. The
// rating goes up 10 with a win and down 10 with a loss, and is charted.
PlayerReport history(int slump, double after, const std::vector<bool>& today,
                     LocalTime last) {
  SummaryBuilder builder(kGap, {.keepRatings = true});
  std::mt19937 gen(2207);
  std::int32_t rating = 1000;
  const auto add = [&](LocalTime time, bool win) {
    Match match;
    match.time = match.sortTime = time;
    match.win = win;
    match.playlistId = 11;
    match.ranked = true;
    rating += win ? 10 : -10;
    match.rating = rating;
    builder.add(match);
  };
  const local_days first = floor<days>(last) - days{730};
  for (int d = 0; d < 700; ++d) {
    int losses = 0;
    for (int i = 0; i < 8; ++i) {
      const double chance = losses >= slump ? after : 0.55;
      const bool win = std::uniform_real_distribution<>(0, 1)(gen) < chance;
      add(first + days{d} + hours{19} + minutes{10 * i}, win);
      losses = win ? 0 : losses + 1;
    }
  }
  for (std::size_t i = 0; i < today.size(); ++i) {
    add(last - minutes{10 * static_cast<int>(today.size() - 1 - i)}, today[i]);
  }
  PlayerReport player;
  player.steamId = 76561198000000001u;
  player.files = {"Vantrelo-Matches-76561198000000001.csv"};
  player.summary = builder.finish(0);
  return player;
}

const LocalTime kLast = local_days{year{2026} / 3 / 2} + hours{21};

TEST(NowNote, TwoLossesInACurrentSessionAfterASlumpingHistory) {
  const PlayerReport p = history(2, 0.25, {true, false, false}, kLast);
  const auto note = nowNote(p.summary, kLast + minutes{5}, kGap);
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(note->table->name(), "after_run");
  EXPECT_EQ(note->group->label, "after 2 losses");
  const InsightGroup& g = *note->group;
  const Figures& all = p.summary.overall;
  EXPECT_LT(g.interval.high,
            static_cast<double>(all.wins) / static_cast<double>(all.matches));
  EXPECT_EQ(nowText(p.summary, *note),
            "Now: 2 losses in a row. After 2 losses in a row you have won " +
                percent(g.wins, g.matches) + "% (" + intervalText(g.interval) +
                ") of " + std::to_string(g.matches) + " matches; " +
                percent(all.wins, all.matches) + "% overall.");
}

// The table whose group the note names, none for no note. A slump that
// lasts the session also makes its later matches lose more: after a win
// late in a session, match_in_session speaks.
TEST(NowNote, OnlyWhileTheSessionIsCurrentAndItsStateIsMarked) {
  struct Case {
    const char* name;
    double after;  // the chance after 2 losses in a row
    std::vector<bool> today;
    minutes since;
    std::string table;
    std::string label;
  };
  const std::vector<Case> cases = {
      {"a minute before the gap",
       0.25,
       {false, false},
       minutes{59},
       "after_run",
       "after 2 losses"},
      {"at the gap", 0.25, {false, false}, minutes{60}, "", ""},
      {"after one loss", 0.25, {true, false}, minutes{5}, "", ""},
      {"after a win late in a session",
       0.25,
       {false, false, true},
       minutes{5},
       "match_in_session",
       "4-6"},
      {"after a win early in a session", 0.25, {true}, minutes{5}, "", ""},
      {"no effect in the history", 0.55, {false, false}, minutes{5}, "", ""},
  };
  for (const Case& c : cases) {
    const PlayerReport p = history(2, c.after, c.today, kLast);
    const auto note = nowNote(p.summary, kLast + c.since, kGap);
    ASSERT_EQ(note.has_value(), !c.table.empty())
        << c.name << ": " << (note ? nowText(p.summary, *note) : "");
    if (!note) continue;
    EXPECT_EQ(note->table->name(), c.table) << c.name;
    EXPECT_EQ(note->group->label, c.label) << c.name;
  }
  EXPECT_FALSE(nowNote(Summary{}, kLast, kGap).has_value());
}

TEST(NowNote, MatchesIntoTheSessionAsItsState) {
  const PlayerReport p = history(2, 0.25, {false, false, true}, kLast);
  const auto note = latestSessionNote(p.summary);
  ASSERT_TRUE(note.has_value());
  EXPECT_TRUE(nowText(p.summary, *note)
                  .starts_with("Now: 3 matches into this session. As match "
                               "4-6 of a session you have won "))
      << nowText(p.summary, *note);
}

// A player who won 200 of 400, whose latest session stands at one loss
// after a win, and whose after_run table lists one group, "after 1 loss",
// with the given figures and pattern; every other table is empty.
Summary afterOneLoss(std::uint64_t matches, std::uint64_t wins, bool pattern) {
  Summary summary;
  summary.overall.matches = 400;
  summary.overall.wins = 200;
  Session latest;
  for (const bool win : {true, false}) {
    ++latest.matches;
    latest.streak.add(win);
  }
  summary.sessions.push_back(latest);
  for (const InsightDefinition& definition : kInsightTables) {
    InsightTable table;
    table.definition = &definition;
    if (definition.name == "after_run") {
      const GroupWords& words = definition.groups[1];
      EXPECT_EQ(words.label, "after 1 loss");
      table.groups.push_back(
          {.label = words.label,
           .phrase = words.phrase,
           .matches = matches,
           .wins = wins,
           .rate = static_cast<double>(wins) / static_cast<double>(matches),
           .interval = wilson(wins, matches)});
      table.df = 1;
      table.pattern = pattern;
    }
    summary.insights.push_back(std::move(table));
  }
  return summary;
}

// The line cites only a group a finding could name, whose whole range lies
// below the player's 50%, in a table that shows a pattern.
TEST(NowNote, CitesOnlyANameableGroupWhollyBelowInATableWithAPattern) {
  struct Case {
    const char* name;
    std::uint64_t matches;
    std::uint64_t wins;
    bool pattern;
    std::string text;  // empty: no line
  };
  const std::vector<Case> cases = {
      {"wholly below, with a pattern", 40, 8, true,
       "Now: 1 loss. After 1 loss you have won 20% (10\xE2\x80\x93"
       "35%) of 40 matches; 50% overall."},
      {"the same group in a table with no pattern", 40, 8, false, ""},
      {"exactly as many as a finding names", 30, 6, true,
       "Now: 1 loss. After 1 loss you have won 20% (10\xE2\x80\x93"
       "37%) of 30 matches; 50% overall."},
      {"too few to name, though its range is below (0-35%)", 7, 0, true, ""},
      {"its rate below, its range not (40%, 25-58%)", 30, 12, true, ""},
  };
  for (const Case& c : cases) {
    const Summary summary = afterOneLoss(c.matches, c.wins, c.pattern);
    const auto note = latestSessionNote(summary);
    EXPECT_EQ(note ? nowText(summary, *note) : "", c.text) << c.name;
  }
}

TEST(NowNote, TheJsonCarriesItForEachPlayerOrNull) {
  const std::vector<PlayerReport> players = {
      history(2, 0.25, {true, false, false}, kLast)};
  const auto noted =
      playersJson(players, kGap, false, kLast + minutes{5})["players"][0];
  ASSERT_TRUE(noted.contains("now"));
  const auto& now = noted["now"];
  EXPECT_EQ(now["state"], "after 2 losses");
  EXPECT_EQ(now["table"], "after_run");
  const auto& slump = tableNamed(players[0].summary.insights, "after_run")
                          .group("after 2 losses");
  EXPECT_EQ(now["group"]["matches"], slump->matches);
  EXPECT_EQ(now["group"]["wins"], slump->wins);
  EXPECT_EQ(now["group"]["high"], slump->interval.high);
  EXPECT_EQ(now["overall"]["matches"], players[0].summary.overall.matches);
  EXPECT_EQ(now["overall"]["wins"], players[0].summary.overall.wins);
  const auto later = playersJson(players, kGap, false, kLast + kGap);
  EXPECT_TRUE(later["players"][0]["now"].is_null());
}

TEST(NowNote, ThePageShowsItAboveTheRatingChart) {
  const std::vector<PlayerReport> players = {
      history(2, 0.25, {true, false, false}, kLast)};
  const std::string page = reportHtml(players, kLast + minutes{5}, kGap);
  const std::size_t line =
      page.find("<p class=\"now\" data-field=\"now\">Now: 2 losses in a row. ");
  ASSERT_NE(line, std::string::npos);
  // A prefix: the figure's attributes follow its class.
  const std::size_t chart = page.find("<figure class=\"chart\"");
  ASSERT_NE(chart, std::string::npos);
  EXPECT_LT(line, chart);
  EXPECT_EQ(reportHtml(players, kLast + kGap, kGap).find("data-field=\"now\""),
            std::string::npos);
}

// The note speaks of the session and the streak of every match, and the
// two can differ, so only the note says "Now".
TEST(NowNote, OnlyTheNoteSaysNowOnThePage) {
  const std::vector<PlayerReport> players = {
      history(2, 0.25, {true, false, false}, kLast)};
  const std::string page = reportHtml(players, kLast + minutes{5}, kGap);
  EXPECT_NE(page.find("<p data-field=\"streaks\">Current streak: <strong "
                      "class=\"loss\">2 losses in a row</strong>. Longest: "),
            std::string::npos)
      << page;
  const std::size_t now = page.find("Now:");
  ASSERT_NE(now, std::string::npos);
  EXPECT_EQ(page.find("Now:", now + 1), std::string::npos);
}

TEST(NowNote, TheOverlayShowsItOnlyWhenAsked) {
  const std::vector<CardSource> sources = {
      cardSource(history(2, 0.25, {true, false, false}, kLast))};
  const LocalTime now = kLast + minutes{5};
  const Overlays plain = overlays(sources, now, kGap, "");
  const Overlays noted = overlays(sources, now, kGap, "", {.note = true});
  EXPECT_EQ(plain.latest.find("data-field=\"note\""), std::string::npos);
  EXPECT_NE(noted.latest.find("<div class=\"note\" data-field=\"note\">Now: 2 "
                              "losses in a row. "),
            std::string::npos)
      << noted.latest;
  EXPECT_NE(noted.bySteamId.at(76561198000000001u).find("data-field=\"note\""),
            std::string::npos);
  // Once the session is over, the card is empty and so is the note.
  const Overlays later =
      overlays(sources, kLast + kGap, kGap, "", {.note = true});
  EXPECT_EQ(later.latest.find("data-field=\"note\""), std::string::npos);
}

// A playlist's view says its own "Now": a history of doubles that slumps
// after two losses, then a session of two doubles lost and a duel won. The
// doubles' note speaks of the two losses; the whole history's, of a win,
// cannot. The view's JSON, as /report.json?playlist=11 gives it, is the
// report of doubles alone to the byte, its "now" included.
TEST(NowNote, APlaylistsJsonCarriesItsOwnNote) {
  testsupport::TempWorkdir dir;
  std::string log = reporttest::kHeader;
  std::mt19937 gen(2207);
  const local_days first{year{2024} / 1 / 1};
  const auto row = [&](LocalTime time, bool win, int playlist) {
    log += std::string("1,0,1,-2147483648,0,") +
           (playlist == 11 ? "Ranked Doubles,11" : "Ranked Duel,10") +
           ",1,1,300,2," + formatDateTime(time) + "," + (win ? "1" : "0") +
           "\r\n";
  };
  for (int d = 0; d < 700; ++d) {
    int losses = 0;
    for (int i = 0; i < 8; ++i) {
      const double chance = losses >= 2 ? 0.25 : 0.55;
      const bool win = std::uniform_real_distribution<>(0, 1)(gen) < chance;
      row(first + days{d} + hours{19} + minutes{10 * i}, win, 11);
      losses = win ? 0 : losses + 1;
    }
  }
  const LocalTime today = first + days{730} + hours{20};
  row(today, false, 11);
  row(today + minutes{10}, false, 11);
  row(today + minutes{20}, true, 10);
  const std::string name = "Vantrelo-Matches-76561198000000001.csv";
  testsupport::writeFileBytes(name, log);
  Player player;
  player.steamId = 76561198000000001u;
  player.sources.push_back({name, name, std::nullopt, {}, name});

  ReadSettings settings;
  settings.views = true;
  const std::vector<PlayerReport> all = {collect(player, settings, nullptr)};
  settings.views = false;
  settings.filter.playlists = {"11"};
  const std::vector<PlayerReport> alone = {collect(player, settings, nullptr)};
  const LocalTime now = today + minutes{25};
  const auto view =
      playersJson(all, settings.gap, false, now, ViewKey::playlist(11));
  const auto& note = view["players"][0]["now"];
  ASSERT_FALSE(note.is_null());
  EXPECT_EQ(note["state"], "after 2 losses");
  EXPECT_NE(note,
            playersJson(all, settings.gap, false, now)["players"][0]["now"]);
  EXPECT_EQ(jsonText(view),
            jsonText(playersJson(alone, settings.gap, false, now)));
}

}  // namespace
