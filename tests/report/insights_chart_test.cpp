// The insight bars as drawn: each group's figures beside its bar, as the
// text's tables give them, and an empty group a dash with nothing drawn.
#include "outputs/insights_chart.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "figures/insights.h"

namespace {

using namespace vantrelo::report;

// Each group's markup by its data-group.
std::map<std::string, std::string> groupsIn(const std::string& svg) {
  // The literal stops before the closing quote of the class attribute, so a group that carries
  // further class names after "group" is found as well.
  const std::string open = "<g class=\"group";
  const std::string name = "data-group=\"";
  std::map<std::string, std::string> groups;
  for (auto at = svg.find(open); at != std::string::npos;
       at = svg.find(open, at + 1)) {
    // The search begins at this group's own opening tag, so the label taken is the first one from
    // there on, not one of an earlier group.
    const std::size_t label = svg.find(name, at) + name.size();
    // The markup kept runs up to the first closing tag after the opening one, so a group nested
    // inside would cut it short. A label seen twice keeps the later markup.
    groups[svg.substr(label, svg.find('"', label) - label)] =
        svg.substr(at, svg.find("</g>", at) - at);
  }
  return groups;
}

InsightGroup groupOf(std::string_view label, std::uint64_t matches,
                     std::uint64_t wins, Interval interval) {
  InsightGroup group;
  group.label = label;
  group.matches = matches;
  group.wins = wins;
  // With no matches the division would be 0/0, which is NaN, so the rate is set to 0.
  group.rate = matches == 0
                   ? 0
                   : static_cast<double>(wins) / static_cast<double>(matches);
  group.interval = interval;
  return group;
}

TEST(InsightChart, EachGroupShowsItsMatchesAndAnEmptyOneADashAlone) {
  InsightTable table;
  table.definition = &kInsightTables.front();
  table.groups = {groupOf("none", 0, 0, {}),
                  groupOf("many", 112, 55, {0.4, 0.58}),
                  groupOf("few", 4, 1, {0.05, 0.7})};
  const std::map<std::string, std::string> groups =
      groupsIn(insightChartSvg(table, 0.5));
  ASSERT_EQ(groups.size(), 3u);
  // The figures include the end of the opening tag and the closing tag, so the whole text must
  // match: 55 of 112 is 49.1%, shown as 49%.
  const struct {
    const char* group;
    const char* figures;
    bool drawn;
  } cases[] = {{"none", ">–</text>", false},
               {"many", ">49% of 112</text>", true},
               {"few", ">25% of 4</text>", true}};
  for (const auto& [group, figures, drawn] : cases) {
    SCOPED_TRACE(group);
    const std::string& markup = groups.at(group);
    EXPECT_NE(markup.find(figures), std::string::npos) << markup;
    // Bar and path must both be there or both be missing.
    EXPECT_EQ(markup.find("<rect") != std::string::npos, drawn) << markup;
    EXPECT_EQ(markup.find("<path") != std::string::npos, drawn) << markup;
  }
}

}  // namespace
