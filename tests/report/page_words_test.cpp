// The notes the page and the text share, read from both written for the
// same log: the stats' footnote, and the line naming the playlists with
// too few matches for trends, a name with a comma kept whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "report_test_util.h"
#include "support.h"

namespace {

// Matches of a playlist (its CSV cells: name and id), a minute apart from
// 08:00 on, `second` into each minute so playlists can take turns.
std::string rowsOf(const std::string& playlist, int matches, int second) {
  std::string rows;
  char time[32];
  for (int i = 0; i < matches; ++i) {
    std::snprintf(time, sizeof time, "2026-03-01 %02d:%02d:%02d", 8 + i / 60,
                  i % 60, second);
    rows += "0,0,1,1000,0," + playlist + ",0,0,100,1," + time + "," +
            std::to_string(i % 2) + "\r\n";
  }
  return rows;
}

struct Written {
  std::string text;
  std::string page;
};

// The text and the page of this log, with these options.
Written writtenFor(const std::string& log,
                   const std::vector<std::string>& options = {}) {
  testsupport::writeFileBytes("log.csv", reporttest::kHeader + log);
  std::vector<std::string> args = options;
  args.push_back("log.csv");
  const reporttest::Outcome text = reporttest::report(args);
  EXPECT_EQ(text.code, 0) << text.err;
  args.insert(args.end() - 1, {"--html", "page.html"});
  const reporttest::Outcome page = reporttest::report(args);
  EXPECT_EQ(page.code, 0) << page.err;
  return {text.out, testsupport::readFileBytes("page.html")};
}

TEST(SharedNotes, TheFootnoteNamesEveryStat) {
  testsupport::TempWorkdir dir;
  const Written written = writtenFor(rowsOf("Ranked Duel,10", 12, 0));
  const std::string footnote =
      "Goals, assists, saves, shots, demos and score: per match.";
  EXPECT_NE(written.text.find(footnote), std::string::npos) << written.text;
  EXPECT_NE(written.page.find(footnote), std::string::npos);
}

// Each case's playlists have too few matches; the page says so as the text
// does, with a player of one playlist too.
TEST(SharedNotes, TooFewForTrendsKeepsEachNameWhole) {
  const struct {
    const char* log;
    std::vector<std::string> options;
    const char* line;
  } cases[] = {
      {"two", {}, "Too few matches to tell yet: Ranked Duel; Snow Day, Extra."},
      {"one", {}, "Too few matches to tell yet: Snow Day, Extra."},
      {"two",
       {"--playlist", "10"},
       "Too few matches to tell yet: Ranked Duel."},
  };
  for (const auto& [log, options, line] : cases) {
    SCOPED_TRACE(std::string(log) + (options.empty() ? "" : " --playlist"));
    testsupport::TempWorkdir dir;
    const std::string snowDay = rowsOf("\"Snow Day, Extra\",30", 40, 30);
    const Written written = writtenFor(
        std::string(log) == "two" ? rowsOf("Ranked Duel,10", 60, 0) + snowDay
                                  : snowDay,
        options);
    EXPECT_NE(written.text.find(line), std::string::npos) << written.text;
    EXPECT_EQ(reporttest::count(written.page, line), 1u);
  }
}

}  // namespace
