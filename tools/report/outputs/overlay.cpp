// The overlay card: the latest session taken from the summary once per read,
// the "current session" rule applied at each render, and the markup, styled
// to be read over a game's picture.
#include "outputs/overlay.h"

#include "outputs/format.h"
#include "outputs/live_script.h"
#include "outputs/markup.h"
#include "outputs/palette.h"

namespace vantrelo::report {

namespace {

// Light text with a shadow on a translucent card, over a transparent page:
// readable over any picture, and nothing but the card covers the stream.
std::string style() {
  using namespace palette;
  return R"(
html, body { margin: 0; background: transparent; }
body { font-family: system-ui, sans-serif; color: )" +
         std::string(kCardInk) + R"(;
  text-shadow: 0 2px 3px rgba(0, 0, 0, 0.8); }
.card { display: inline-block; margin: 8px; padding: 10px 18px 14px;
  background: rgba(10, 14, 20, 0.55); border-radius: 12px; }
.head { font-size: 22px; letter-spacing: 0.08em; text-transform: uppercase;
  opacity: 0.85; }
.record { font-size: 64px; font-weight: bold; line-height: 1.1; }
.streak { font-size: 36px; margin-left: 0.4em; }
.ratings { font-size: 28px; }
.marks { margin-top: 8px; display: flex; gap: 6px; min-height: 34px; }
.mark { width: 34px; height: 34px; border-radius: 6px; font-size: 22px;
  font-weight: bold; text-align: center; line-height: 34px; text-shadow: none; }
.mark.win { background: )" +
         std::string(kCardWin) + R"(; } .mark.loss { background: )" +
         std::string(kCardLoss) + R"(; }
.up { color: )" +
         std::string(kCardUp) + R"(; } .down { color: )" +
         std::string(kCardDown) + R"(; }
.note { margin-top: 10px; max-width: 34em; font-size: 20px; line-height: 1.3; }
)";
}

std::string changeClass(std::int64_t change) {
  return change > 0 ? "up" : change < 0 ? "down" : "same";
}

std::string ratingsMarkup(const Card& card) {
  std::string out = "<div class=\"ratings\">";
  for (const Card::Rating& rating : card.ratings) {
    out += "<div data-field=\"rating\">" + escapeMarkup(rating.playlist) +
           " <strong class=\"" + changeClass(rating.change) + "\">" +
           signedChange(rating.change) + "</strong></div>";
  }
  return out + "</div>\n";
}

std::string marksMarkup(const Card& card) {
  std::string out = "<div class=\"marks\" data-field=\"marks\">";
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
      card.ratings.push_back({playlist.name, change.change()});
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
                        bool withNote) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Vantrelo overlay</title>\n";
  out += kNoIcon;
  out += "<style>" + style() + "</style>\n</head>\n<body>\n";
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
  if (withNote && card.note) {
    out += "<div class=\"note\" data-field=\"note\">" +
           escapeMarkup(*card.note) + "</div>\n";
  }
  out += "</div>\n";
  return out + script + "</body>\n</html>\n";
}

Overlays overlays(const std::vector<CardSource>& sources, LocalTime now,
                  std::chrono::minutes gap, const std::string& script,
                  bool withNote) {
  Overlays result;
  const CardSource* latest = nullptr;
  for (const CardSource& source : sources) {
    if (source.steamId) {
      result.bySteamId[*source.steamId] =
          overlayHtml(currentCard(source, now, gap), script, withNote);
    }
    // nullopt sorts first: a player with a time beats one without.
    if (latest == nullptr || source.lastMatch > latest->lastMatch) {
      latest = &source;
    }
  }
  result.latest = overlayHtml(latest ? currentCard(*latest, now, gap) : Card{},
                              script, withNote);
  return result;
}

}  // namespace vantrelo::report
