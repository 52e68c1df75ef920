// The page's and the overlay card's style sheets: every colour they use is
// the palette's, set once as a custom property on the page that carries
// them, ahead of the sheets that read it; the page's text colours read
// against its grounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/html.h"
#include "outputs/markup.h"
#include "outputs/overlay.h"
#include "outputs/page_files.h"
#include "outputs/palette.h"

namespace {

using namespace vantrelo::report;

std::set<std::string> names(std::span<const palette::Property> colours) {
  std::set<std::string> out;
  for (const palette::Property& colour : colours) {
    EXPECT_TRUE(out.insert(std::string(colour.name)).second)
        << "--" << colour.name << " set twice";
  }
  return out;
}

// The custom properties a sheet or script reads: var(--name) in a style
// sheet, getPropertyValue("--name") in a script.
std::set<std::string> used(std::string_view text) {
  static const std::regex read(
      R"re((?:var\(|getPropertyValue\(")--([a-z-]+))re");
  const std::string bytes(text);
  std::set<std::string> out;
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), read);
       it != std::sregex_iterator(); ++it) {
    out.insert((*it)[1]);
  }
  return out;
}

struct Sheets {
  const char* what;
  std::span<const palette::Property> colours;
  std::vector<std::string_view> files;
};

TEST(StyleSheets, EveryColourIsAPaletteProperty) {
  const Sheets cases[] = {
      {"page",
       palette::kPageProperties,
       {pageStyle(), ratingChartStyle(), ratingChartScript()}},
      {"card", palette::kCardProperties, {cardStyle()}},
  };
  // A colour written out: #rgb, #rrggbb, rgb(…), rgba(…).
  const std::regex literal(R"re(#[0-9a-fA-F]{3,6}\b|rgba?\()re");
  for (const Sheets& c : cases) {
    SCOPED_TRACE(c.what);
    const std::set<std::string> set = names(c.colours);
    std::set<std::string> read;
    for (const std::string_view file : c.files) {
      EXPECT_FALSE(std::regex_search(std::string(file), literal))
          << "a colour outside the palette in:\n"
          << file;
      read.merge(used(file));
    }
    // Set and read are the same: nothing read is unset, nothing set unread.
    EXPECT_EQ(read, set);
  }
}

// Each page carries its properties, then its sheets, byte for byte.
TEST(StyleSheets, EachPageSetsItsPropertiesBeforeItsSheets) {
  const std::string page =
      reportHtml({}, LocalTime{}, std::chrono::minutes{60});
  const std::string card = overlayHtml(Card{}, "");
  const struct {
    const std::string& html;
    std::span<const palette::Property> colours;
    std::string_view sheet;
  } cases[] = {{page, palette::kPageProperties, pageStyle()},
               {card, palette::kCardProperties, cardStyle()}};
  for (const auto& c : cases) {
    const std::size_t properties = c.html.find(colourProperties(c.colours));
    ASSERT_NE(properties, std::string::npos) << c.html;
    EXPECT_LT(properties, c.html.find(styleElement(c.sheet)));
    EXPECT_LT(c.html.find(styleElement(c.sheet)), c.html.find("</head>"));
  }
  EXPECT_LT(page.find(styleElement(pageStyle())),
            page.find(styleElement(ratingChartStyle())));
  // A property is set as `--name: value;` inside :root.
  EXPECT_NE(colourProperties(palette::kCardProperties)
                .find("  --card-shadow: " + std::string(palette::kCardShadow) +
                      ";\n"),
            std::string::npos);
  EXPECT_EQ(
      colourProperties(palette::kCardProperties).rfind("<style>:root {", 0),
      0u);
}

// A #rrggbb colour's relative luminance, as the web's contrast rule
// weighs it.
double luminance(std::string_view hex) {
  double out = 0;
  const double weights[] = {0.2126, 0.7152, 0.0722};
  for (std::size_t i = 0; i < 3; ++i) {
    const double c =
        std::stoi(std::string(hex.substr(1 + 2 * i, 2)), nullptr, 16) / 255.0;
    out += weights[i] *
           (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return out;
}

double contrast(std::string_view a, std::string_view b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every colour the page writes text in, small groups' grey included, reads
// at 4.5:1 or more on the paper and on the background.
TEST(Palette, PageTextReadsAtFourAndAHalfToOne) {
  for (const std::string_view ink :
       {palette::kInk, palette::kMuted, palette::kAxisText, palette::kFrame,
        palette::kSmallInk, palette::kWin, palette::kLoss}) {
    for (const std::string_view ground :
         {palette::kPaper, palette::kBackground}) {
      EXPECT_GE(contrast(ink, ground), 4.5) << ink << " on " << ground;
    }
  }
}

}  // namespace
