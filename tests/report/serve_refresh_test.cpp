// The look --serve's worker takes every second, one look at a time: what it
// publishes and when, a rendering that fails, and a stop asked for before
// the look reaching the read.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "report_test_util.h"
#include "serve/refresh.h"
#include "serve/served_figures.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using vantrelo::report::LiveFigures;
using vantrelo::report::LocalTime;
using vantrelo::report::Pages;
using vantrelo::report::Refresh;
using vantrelo::report::WatchList;

const fs::path kFolder = "data";
const fs::path kLog = kFolder / "Vantrelo-Matches-76561198000000001.csv";
const std::string kRow =
    "1,0,2,1012,1,Ranked Doubles,11,1,1,450,4,2024-03-01 19:02:11,1\r\n";

// Figures that read nothing and render their count of renders, failing
// with the reasons queued, one render each ("" renders).
class StandInFigures final : public LiveFigures {
 public:
  bool read(std::stop_token) override {
    ++reads;
    return true;
  }
  bool stale(LocalTime) const override { return staleNow; }
  std::shared_ptr<const Pages> render(LocalTime) override {
    ++renders;
    if (!failures.empty()) {
      const std::string why = failures.front();
      failures.pop_front();
      if (!why.empty()) throw std::runtime_error(why);
    }
    auto pages = std::make_shared<Pages>();
    pages->json = std::to_string(renders);
    return pages;
  }

  std::deque<std::string> failures;
  bool staleNow = false;
  int reads = 0;
  int renders = 0;
};

class Looks : public testing::Test {
 protected:
  Looks() {
    fs::create_directory(kFolder);
    testsupport::writeFileBytes(kLog, reporttest::kHeader + kRow);
  }

  // The renders published, by their count.
  std::vector<std::string> publishedJson() const {
    std::vector<std::string> json;
    for (const auto& pages : published) json.push_back(pages->json);
    return json;
  }

  testsupport::TempWorkdir dir;
  StandInFigures figures;
  std::vector<std::shared_ptr<const Pages>> published;
  std::vector<std::string> said;
  Refresh refresh{figures, WatchList{{kFolder}, {}},
                  [this](std::shared_ptr<const Pages> pages) {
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
  testsupport::writeFileBytes(kLog, reporttest::kHeader + kRow + kRow);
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
  testsupport::writeFileBytes(kLog, reporttest::kHeader + kRow + kRow);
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
  fs::create_directory(kFolder);
  std::string log = reporttest::kHeader;
  for (int i = 0; i < 10000; ++i) log += kRow;
  testsupport::writeFileBytes(kLog, log + "broken row\r\n");
  std::ostringstream err;
  vantrelo::report::ReadNotices notices(
      err, vantrelo::report::ReadNotices::Repeat::kOnce);
  vantrelo::report::ServedFigures figures({}, {kFolder}, {}, notices);
  int published = 0;
  std::vector<std::string> said;
  Refresh refresh(
      figures, WatchList{{kFolder}, {}},
      [&](std::shared_ptr<const Pages>) { ++published; },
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
