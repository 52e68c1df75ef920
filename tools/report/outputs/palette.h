// The colours of the page, its charts and the overlay card, by their role,
// so a colour changed here changes everywhere it means the same thing; the
// style sheets in outputs/page/ take theirs as custom properties.
#pragma once

#include <string_view>

namespace vantrelo::report::palette {

// The page and its charts, dark on light.
inline constexpr std::string_view kInk = "#1a1a1a";    // text, lines of note
inline constexpr std::string_view kMuted = "#555555";  // notes, scale figures
inline constexpr std::string_view kAxisText = "#444444";
inline constexpr std::string_view kFrame = "#333333";
inline constexpr std::string_view kEmptyFrame = "#999999";
inline constexpr std::string_view kSessionMark = "#b0b0b0";
inline constexpr std::string_view kGrid = "#e4e4e4";
inline constexpr std::string_view kPaper = "#ffffff";
inline constexpr std::string_view kBackground = "#f6f6f6";
inline constexpr std::string_view kBorder = "#dddddd";
inline constexpr std::string_view kRule = "#eeeeee";
inline constexpr std::string_view kHeadRule = "#cccccc";
inline constexpr std::string_view kWin = "#00643c";
inline constexpr std::string_view kLoss = "#a03000";
// The win-rate bars; apart from the rating lines' colours, so neither can
// stand in for the other. Groups too small to weigh are grey.
inline constexpr std::string_view kBar = "#6a8caf";
inline constexpr std::string_view kSmallBar = "#bbbbbb";
inline constexpr std::string_view kSmallInk = "#6e6e6e";  // 5.1:1 on paper
// The rating lines, in the order the playlists are drawn (the summary's
// order); they repeat, dashed, past the last.
inline constexpr std::string_view kSeries[] = {"#0072b2", "#d55e00", "#009e73",
                                               "#cc79a7", "#e69f00", "#56b4e9"};

// The overlay card, light on a dark translucent card over a game.
inline constexpr std::string_view kCardInk = "#ffffff";
inline constexpr std::string_view kCardWin = "#1f9d55";
inline constexpr std::string_view kCardLoss = "#c0392b";
inline constexpr std::string_view kCardUp = "#7dffb0";
inline constexpr std::string_view kCardDown = "#ff9b8a";
// Translucent, so the game shows through the card and under the text.
inline constexpr std::string_view kCardBackground = "rgba(10, 14, 20, 0.55)";
inline constexpr std::string_view kCardShadow = "rgba(0, 0, 0, 0.8)";  // text

// A colour as a style sheet names it: var(--name).
struct Property {
  std::string_view name;
  std::string_view colour;
};

// What the page's style sheets (page.css, rating_chart.css) and its chart
// script use.
inline constexpr Property kPageProperties[] = {{"ink", kInk},
                                               {"muted", kMuted},
                                               {"frame", kFrame},
                                               {"session-mark", kSessionMark},
                                               {"paper", kPaper},
                                               {"background", kBackground},
                                               {"border", kBorder},
                                               {"rule", kRule},
                                               {"head-rule", kHeadRule},
                                               {"win", kWin},
                                               {"loss", kLoss}};

// What the card's style sheet (card.css) uses.
inline constexpr Property kCardProperties[] = {
    {"card-ink", kCardInk},
    {"card-shadow", kCardShadow},
    {"card-background", kCardBackground},
    {"card-win", kCardWin},
    {"card-loss", kCardLoss},
    {"card-up", kCardUp},
    {"card-down", kCardDown}};

}  // namespace vantrelo::report::palette
