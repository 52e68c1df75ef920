// The look --serve's worker takes every second, one look at a time: what it
// publishes and when, a rendering that fails, and a stop asked for before
// the look reaching the read.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "serve/refresh.h"
#include "serve/served_figures.h"
#include "serve_test_util.h"
#include "support.h"

namespace {

namespace report = vantrelo::report;

// The log's one row, one ranked win.
const std::string kRow = servetest::kRankedWin;

// Figures that read nothing and render their count of renders, failing
// with the reasons queued, one render each ("" renders).
class StandInFigures final : public report::LiveFigures {
 public:
  bool read(std::stop_token) override {
    ++reads;
    return true;
  }
  bool stale(report::LocalTime) const override { return staleNow; }
  std::shared_ptr<const report::Pages> render(report::LocalTime) override {
    ++renders;
    if (!failures.empty()) {
      const std::string why = failures.front();
      failures.pop_front();
      if (!why.empty()) throw std::runtime_error(why);
    }
    auto pages = std::make_shared<report::Pages>();
    pages->views[vantrelo::report::ViewKey::all()].json.text =
        std::to_string(renders);
    return pages;
  }

  std::deque<std::string> failures;
  bool staleNow = false;
  int reads = 0;
  int renders = 0;
};

class Looks : public testing::Test {
 protected:
  Looks() { servetest::writeLog(kRow); }

  // The renders published, by their count.
  std::vector<std::string> publishedJson() const {
    std::vector<std::string> json;
    for (const auto& pages : published)
      json.push_back(
          pages->views.at(vantrelo::report::ViewKey::all()).json.text);
    return json;
  }

  testsupport::TempWorkdir dir;
  StandInFigures figures;
  std::vector<std::shared_ptr<const report::Pages>> published;
  std::vector<std::string> said;
  report::Refresh refresh{
      figures, report::WatchList{{servetest::kLogFolder}, {}},
      [this](std::shared_ptr<const report::Pages> pages) {
        published.push_back(std::move(pages));
      },
      [this](const std::string& line) { said.push_back(line); }};
};

// A read publishes; a look with nothing changed publishes nothing; a
// session that stops (or starts) being current publishes with no file
// changed.
TEST_F(Looks, PublishWhenTheLogsOrTheTimeChangedWhatIsShown) {
  refresh.look({});
  refresh.look({});
  EXPECT_EQ(publishedJson(), std::vector<std::string>{"1"});
  figures.staleNow = true;
  refresh.look({});
  EXPECT_EQ(publishedJson(), (std::vector<std::string>{"1", "2"}));
  figures.staleNow = false;
  servetest::writeLog(kRow + kRow);
  refresh.look({});
  EXPECT_EQ(publishedJson(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(figures.reads, 2);
  EXPECT_TRUE(said.empty());
}

// An exception from rendering would end the worker's thread and the
// program: the figures served stay, the failure is said once for each run
// of it, and the next look renders again though no file changed.
TEST_F(Looks, ARenderingThatFailsKeepsTheFiguresServedAndIsTriedAgain) {
  figures.failures = {"", "out of memory", "out of memory", "",
                      "out of memory"};
  const std::string failed =
      "cannot show the figures read: out of memory (the last figures shown "
      "stay; trying again)";
  refresh.look({});
  ASSERT_EQ(publishedJson(), std::vector<std::string>{"1"});
  servetest::writeLog(kRow + kRow);
  EXPECT_NO_THROW(refresh.look({}));
  EXPECT_NO_THROW(refresh.look({}));
  EXPECT_EQ(publishedJson(), std::vector<std::string>{"1"});
  EXPECT_EQ(said, std::vector<std::string>{failed});
  refresh.look({});
  EXPECT_EQ(publishedJson(), (std::vector<std::string>{"1", "4"}));
  refresh.look({});
  EXPECT_EQ(figures.renders, 4);
  // A new run of the same failure is said again.
  figures.staleNow = true;
  EXPECT_NO_THROW(refresh.look({}));
  EXPECT_EQ(said, (std::vector<std::string>{failed, failed}));
  EXPECT_EQ(figures.reads, 2);
}

// A stop asked for before the look reaches the read through the look's own
// token: the read gives up within its first few thousand rows, so the
// broken row at the end of a long log is never met, and the look publishes
// and says nothing.
TEST(LookStopped, AStopAskedForBeforeTheLookEndsTheReadAtOnce) {
  testsupport::TempWorkdir dir;
  std::string rows;
  for (int i = 0; i < 10000; ++i) rows += kRow;
  servetest::writeLog(rows + "broken row\r\n");
  std::ostringstream err;
  report::ReadNotices notices(err, report::ReadNotices::Repeat::kOnce);
  report::ServedFigures figures({}, {servetest::kLogFolder}, {}, notices);
  int published = 0;
  std::vector<std::string> said;
  report::Refresh refresh(
      figures, report::WatchList{{servetest::kLogFolder}, {}},
      [&](std::shared_ptr<const report::Pages>) { ++published; },
      [&](const std::string& line) { said.push_back(line); });
  std::stop_source stop;
  stop.request_stop();
  refresh.look(stop.get_token());
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(published, 0);
  EXPECT_TRUE(said.empty());
  // The same look unasked reads it all.
  refresh.look({});
  EXPECT_NE(err.str().find(":10002: skipped: "), std::string::npos)
      << err.str();
  EXPECT_EQ(published, 1);
}

}  // namespace
