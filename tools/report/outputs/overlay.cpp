// The overlay card: the latest session taken from the summary once per read,
// the "current session" rule applied at each render, and the markup, styled
// by outputs/page/card.css to be read over a game's picture.
#include "outputs/overlay.h"

#include "outputs/format.h"
#include "outputs/live_script.h"
#include "outputs/markup.h"
#include "outputs/page_files.h"
#include "outputs/palette.h"
#include "outputs/recent_words.h"

namespace vantrelo::report {

namespace {

// The card's recent line: a month is what a stream's regulars remember.
constexpr std::string_view kCardPeriod = "30d";

std::string changeClass(std::int64_t change) {
  return change > 0 ? "up" : change < 0 ? "down" : "same";
}

std::string ratingsMarkup(const Card& card) {
  std::string out = "<div class=\"ratings\">";
  for (const Card::Rating& rating : card.ratings) {
    out += "<div data-field=\"rating\">" + escapeMarkup(rating.playlist) +
           " <strong class=\"" + changeClass(rating.change) + "\">" +
           (rating.first ? "first rating" : signedChange(rating.change)) +
           "</strong></div>";
  }
  return out + "</div>\n";
}

// The latest results, oldest first, after the count of the session's
// earlier ones: all the card has room for.
std::string marksMarkup(const Card& card) {
  std::string out = "<div class=\"marks\" data-field=\"marks\">";
  const std::uint64_t earlier = card.wins + card.losses - card.recent.size();
  if (earlier > 0) {
    const std::string count = std::to_string(earlier);
    out += "<span class=\"more\" data-field=\"more\"" +
           attr("title", count + " earlier") + ">+" + count + "</span>";
  }
  for (const bool won : card.recent) {
    out += won ? "<span class=\"mark win\">W</span>"
               : "<span class=\"mark loss\">L</span>";
  }
  return out + "</div>\n";
}

}  // namespace

CardSource cardSource(const PlayerReport& player) {
  return cardSource(player.steamId, player.summary);
}

CardSource cardSource(std::optional<std::uint64_t> steamId,
                      const Summary& summary) {
  CardSource source;
  source.steamId = steamId;
  source.lastMatch = summary.lastTime;
  if (summary.sessions.empty()) return source;
  const Session& latest = summary.sessions.back();
  source.sessionEnd = latest.end;
  Card& card = source.session;
  card.wins = latest.wins;
  card.losses = latest.losses();
  card.streak = latest.streak;
  for (const RatingChange& change : latest.ratings) {
    const PlaylistSummary& playlist = summary.playlist(change.playlistId);
    if (playlist.ranked)
      card.ratings.push_back(
          {playlist.name, change.change(), change.firstAlone});
  }
  const auto kept = std::min<std::uint64_t>(latest.matches, Session::kRecent);
  for (std::uint64_t i = kept; i-- > 0;) {
    card.recent.push_back(((latest.recentWins >> i) & 1u) != 0);
  }
  // Kept as text: the card shows only while the session is current, and so
  // does the note.
  if (const auto note = latestSessionNote(summary)) {
    card.note = nowText(summary, *note);
  }
  // A view's recent form holds each of its playlists', the whole
  // history's every playlist's.
  const auto recent = std::ranges::find(summary.recent, latest.lastPlaylist,
                                        &PlaylistRecent::playlistId);
  if (recent != summary.recent.end()) {
    const auto period =
        std::ranges::find(recent->periods, kCardPeriod,
                          [](const RecentPeriod& p) { return p.rule.key; });
    if (period != recent->periods.end()) card.form = recentCardLine(*period);
  }
  return source;
}

bool sessionCurrent(const CardSource& source, LocalTime now,
                    std::chrono::minutes gap) {
  return sessionCurrent(source.sessionEnd, now, gap);
}

Card currentCard(const CardSource& source, LocalTime now,
                 std::chrono::minutes gap) {
  return sessionCurrent(source, now, gap) ? source.session : Card{};
}

std::string overlayHtml(const Card& card, const std::string& script,
                        CardLines lines) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Vantrelo overlay</title>\n";
  out += kNoIcon;
  out += colourProperties(palette::kCardProperties) +
         styleElement(cardStyle()) + "</head>\n<body>\n";
  out +=
      "<div id=\"card\" class=\"card\">\n<div class=\"head\">Session</div>\n"
      "<div class=\"record\"><span data-field=\"record\">" +
      winLoss(card.wins, card.losses) + "</span>";
  if (card.streak.length > 0) {
    out += "<span class=\"streak " +
           std::string(card.streak.win ? "up" : "down") +
           "\" data-field=\"streak\">" + streakText(card.streak) + "</span>";
  }
  out += "</div>\n" + ratingsMarkup(card) + marksMarkup(card);
  if (lines.note && card.note) {
    out += "<div class=\"note\" data-field=\"note\">" +
           escapeMarkup(*card.note) + "</div>\n";
  }
  if (lines.recent && card.form) {
    out += "<div class=\"note\" data-field=\"recent\">" +
           escapeMarkup(*card.form) + "</div>\n";
  }
  out += "</div>\n";
  return out + script + "</body>\n</html>\n";
}

Overlays overlays(const std::vector<CardSource>& sources, LocalTime now,
                  std::chrono::minutes gap, const std::string& script,
                  CardLines lines) {
  Overlays result;
  const CardSource* latest = nullptr;
  for (const CardSource& source : sources) {
    if (source.steamId) {
      result.bySteamId[*source.steamId] =
          overlayHtml(currentCard(source, now, gap), script, lines);
    }
    // nullopt sorts first: a player with a time beats one without.
    if (latest == nullptr || source.lastMatch > latest->lastMatch) {
      latest = &source;
    }
  }
  result.latest = overlayHtml(latest ? currentCard(*latest, now, gap) : Card{},
                              script, lines);
  return result;
}

}  // namespace vantrelo::report
