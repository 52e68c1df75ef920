// Recent form as markup: the words from recent_words, a period switch the
// views' script works (without scripts every period shows under its
// heading), and in the all-playlists view links that open a playlist's view.
#include "outputs/recent_html.h"

#include <vector>

#include "outputs/markup.h"
#include "outputs/recent_words.h"
#include "outputs/trend_words.h"

namespace vantrelo::report {

namespace {

// Builds the HTML of recent form in two shapes that share one frame: opening writes the heading
// and the tabs, panelOpening starts a period's panel, and the two section functions fill and close
// each panel and then the section. recentSection fills its panels from one playlist's sentences,
// rating line and table, while allRecentSection goes through the playlists once per period. Tabs
// and panels find each other by ids made in panelId, so both must be given the same id. Markup
// passed to paragraph is added as it stands, so callers escape plain text first.
std::string paragraph(std::string_view cls, const std::string& markup) {
  return "<p" + attr("class", cls) + ">" + markup + "</p>\n";
}

// With the id "p1" and the key "100m" this gives "p1-100m", and the tab's id is that with "-tab"
// after it. Two sections with the same id would give two panels one name.
std::string panelId(std::string_view id, const RecentPeriodRule& rule) {
  return std::string(id) + "-" + std::string(rule.key);
}

// The section's opening: its heading, and a tab per period, the one shown
// first marked. The script keeps a player's choice in the address.
std::string opening(std::string_view id) {
  // The section element is left open here; the callers end it after the last panel and the closing
  // note.
  std::string out =
      "<h3>Recent form</h3>\n<section class=\"recent\" data-field=\"recent\">"
      "\n<div class=\"periods\" role=\"tablist\" aria-label=\"Period\"" +
      attr("data-shown", kShownRecentPeriod) + ">\n";
  for (const RecentPeriodRule& rule : kRecentPeriods) {
    // The shown tab has tabindex 0 and the others -1, so the Tab key stops at that one alone.
    // panelOpening makes the same comparison, and the two must agree or the selected tab would
    // belong to a hidden panel.
    const bool shown = rule.key == kShownRecentPeriod;
    out += "<button type=\"button\" role=\"tab\"" +
           attr("id", panelId(id, rule) + "-tab") +
           attr("aria-controls", panelId(id, rule)) +
           attr("aria-selected", shown ? "true" : "false") +
           attr("tabindex", shown ? "0" : "-1") +
           attr("data-period", rule.key) + ">" +
           escapeMarkup(recentPeriodTitle(rule)) + "</button>\n";
  }
  return out + "</div>\n";
}

std::string panelOpening(std::string_view id, const RecentPeriodRule& rule) {
  const bool shown = rule.key == kShownRecentPeriod;
  // Leaves the div open for the caller to fill and close. The tab's id is rebuilt here just as
  // opening builds it; if one changes alone, aria-labelledby loses its target.
  return "<div class=\"period\" role=\"tabpanel\"" +
         attr("id", panelId(id, rule)) +
         attr("aria-labelledby", panelId(id, rule) + "-tab") +
         attr("data-period", rule.key) + (shown ? "" : " hidden") +
         ">\n<h4 class=\"period-title\">" +
         escapeMarkup(recentPeriodTitle(rule)) + "</h4>\n";
}

// The verdict in words with a mark beside it, so it never rests on colour.
std::string verdictCell(RecentVerdict verdict) {
  // A verdict that is neither up nor down takes the dash, and the class below falls through in the
  // same way. The mark is hidden from screen readers because the word after it says the same.
  const char* mark = verdict == RecentVerdict::kUp     ? "▲"
                     : verdict == RecentVerdict::kDown ? "▼"
                                                       : "–";
  const char* cls = verdict == RecentVerdict::kUp     ? "up"
                    : verdict == RecentVerdict::kDown ? "down"
                                                      : "cant-tell";
  return "<td" + attr("class", std::string("change ") + cls) +
         "><span aria-hidden=\"true\">" + mark + "</span> " +
         escapeMarkup(recentVerdictText(verdict)) + "</td>";
}

// Needs a weighed period: stats is read without a check, so recentSection calls this only when it
// is set.
std::string periodTable(const RecentPeriod& period) {
  std::string out =
      "<div class=\"scroll\"><table class=\"recent-table\"><thead><tr>"
      "<th scope=\"col\">Stat</th><th scope=\"col\">Before</th>"
      "<th scope=\"col\">" +
      escapeMarkup(recentPeriodTitle(period.rule)) +
      "</th><th scope=\"col\">Difference</th><th scope=\"col\">Verdict</th>"
      "</tr></thead><tbody>\n";
  for (const RecentStat& stat : *period.stats) {
    out += "<tr" + attr("data-stat", stat.key) + "><th scope=\"row\">" +
           escapeMarkup(trendTitle(stat.key)) + "</th><td>" +
           escapeMarkup(trendLevelText(stat.key, stat.before)) + "</td><td>" +
           escapeMarkup(trendLevelText(stat.key, stat.period)) + "</td><td>" +
           escapeMarkup(recentDifferenceText(stat)) + "</td>" +
           verdictCell(stat.verdict) + "</tr>\n";
  }
  return out + "</tbody></table></div>\n";
}

}  // namespace

std::string recentSection(const PlaylistRecent& recent, std::string_view id) {
  std::string out = opening(id);
  // The panels follow the playlist's own periods while the tabs follow kRecentPeriods, so both
  // must hold the same rules or a tab would control no panel.
  for (const RecentPeriod& period : recent.periods) {
    out += panelOpening(id, period.rule);
    for (const std::string& sentence : recentSentences(period)) {
      out += paragraph("recent-line", escapeMarkup(sentence));
    }
    // This does not depend on stats: a period too small to weigh still shows its rating change
    // when it has one.
    const std::string rating = recentRatingText(period);
    if (!rating.empty()) out += paragraph("recent-line", escapeMarkup(rating));
    if (period.stats) out += periodTable(period);
    out += "</div>\n";
  }
  return out + paragraph("note", escapeMarkup(whatRecentFormMeans())) +
         "</section>\n";
}

std::string allRecentSection(const Summary& summary, std::string_view key,
                             std::string_view id) {
  // Returning before opening keeps a heading and tabs over empty panels off the page.
  if (summary.recent.empty()) return {};
  std::string out = opening(id);
  // One index serves kRecentPeriods and each playlist's periods, so the two must have the same
  // order and length.
  for (std::size_t p = 0; p < kRecentPeriods.size(); ++p) {
    const RecentPeriodRule& rule = kRecentPeriods[p];
    out += panelOpening(id, rule);
    // Both are fresh for each period, as a playlist can be weighed over one period and have too
    // few matches in another.
    bool any = false;
    std::vector<std::string> tooFew;
    for (const PlaylistRecent& recent : summary.recent) {
      const RecentPeriod& period = recent.periods.at(p);
      if (!period.stats) {
        tooFew.push_back(recent.name);
        continue;
      }
      // The name is escaped on its own and the sentence separately below, because escaping them
      // joined would turn the link itself into visible text.
      const std::string link =
          "<a" +
          attr("href", viewHref(key, ViewKey::playlist(recent.playlistId))) +
          ">" + escapeMarkup(recent.name) + "</a>: ";
      for (const RecentStat& stat : *period.stats) {
        if (stat.verdict == RecentVerdict::kCantTell) continue;
        any = true;
        out += paragraph("recent-line",
                         link + escapeMarkup(recentSentence(stat, rule)));
      }
    }
    // This also holds when every playlist was too small to weigh; the panel then has this line and
    // the note naming them.
    if (!any) {
      out += paragraph(
          "recent-line",
          escapeMarkup("Nothing you can tell from chance in " +
                       recentPeriodPhrase(rule) + " of any playlist."));
    }
    // The names are joined plain, two of them as "A; B", and escaped once with the whole sentence.
    if (!tooFew.empty()) {
      std::string names;
      for (const std::string& name : tooFew) {
        names += (names.empty() ? "" : "; ") + name;
      }
      out += paragraph("note too-few",
                       escapeMarkup("Too few matches to tell: " + names + "."));
    }
    out += "</div>\n";
  }
  return out + paragraph("note", escapeMarkup(whatRecentFormMeans())) +
         "</section>\n";
}

}  // namespace vantrelo::report
