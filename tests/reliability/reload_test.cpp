// The built module reloaded through the OS loader at awkward moments: right
// after a match, with completions pending, just as one falls due, with rows
// waiting. The log must end with exactly the rows whose completions ran
// before the reload, then the new instance's, none doubled.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/module.h"
#include "host/world.h"
#include "strict_csv.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLog =
    "bakkesmod/data/Vantrelo-Matches-76561198000000000.csv";
constexpr std::size_t kGoals = 2;

// Members are public: the cases below play into the fixture from outside.
class Reload : public ::testing::Test {
 public:
  Reload() {
    fs::create_directories("bakkesmod/data");
    load();
  }

  void load() {
    std::string error;
    loaded = sim::LoadedPlugin::load(VANTRELO_MODULE_PATH, world, error);
    ASSERT_TRUE(loaded) << error;
  }
  // Stops the plugin, closes the module and opens it again.
  void reload() {
    loaded.reset();
    EXPECT_EQ(world.pendingTimers(), 0u);
    EXPECT_EQ(world.hookCount(sim::kMatchEndedEvent), 0u);
    load();
  }
  void endMatch(int goals) {
    world.match.goals = goals;
    world.fireEvent(sim::kMatchEndedEvent);
  }
  // The goals of each row in the log, after checking its header.
  std::vector<std::string> loggedGoals() {
    std::vector<std::string> goals;
    if (!fs::exists(kLog)) return goals;
    const auto records = testsupport::readCsv(testsupport::readFileBytes(kLog));
    EXPECT_FALSE(records.empty());
    for (std::size_t r = 1; r < records.size(); ++r) {
      EXPECT_EQ(records[r].size(), 13u);
      goals.push_back(records[r].at(kGoals));
      EXPECT_NE(records[r], records[0]) << "second header at row " << r;
    }
    return goals;
  }

  testsupport::TempWorkdir workdir;
  sim::World world;
  std::unique_ptr<sim::LoadedPlugin> loaded;
};

struct Moment {
  const char* name;
  // Plays up to the reload.
  std::function<void(Reload&)> before;
  std::vector<std::string> expected;  // goals logged, match 9 after reload
  friend void PrintTo(const Moment& c, std::ostream* os) { *os << c.name; }
};

class ReloadAt : public Reload, public ::testing::WithParamInterface<Moment> {};

// A completion the reload cut off never runs; its match is written as the
// old instance unloads, its rating unknown, so every match is there once.
TEST_P(ReloadAt, LeavesEveryMatchOnceInOrderThenTheNewInstancesRows) {
  GetParam().before(*this);
  reload();
  // Past every old due time: nothing of the old instance may run now.
  world.advance(60.0);
  endMatch(9);
  world.advance(6.0);
  EXPECT_EQ(loggedGoals(), GetParam().expected);
  // Only the log is left in the folder: no pending file.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator("bakkesmod/data")) {
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ReloadAt,
    ::testing::Values(Moment{"RightAfterAMatch",
                             [](Reload& play) { play.endMatch(1); },
                             {"1", "9"}},
                      Moment{"TwoPendingHalfASecondApart",
                             [](Reload& play) {
                               play.endMatch(1);
                               play.world.advance(0.5);
                               play.endMatch(2);
                             },
                             {"1", "2", "9"}},
                      Moment{"OneRanOnePending",
                             [](Reload& play) {
                               play.endMatch(1);
                               play.world.advance(0.5);
                               play.endMatch(2);
                               play.world.advance(5.5);
                             },
                             {"1", "2", "9"}},
                      Moment{"AsTheLastFellDue",
                             [](Reload& play) {
                               play.endMatch(1);
                               play.world.advance(6.0);
                             },
                             {"1", "9"}},
                      Moment{"WithRowsWaitingAndTheFolderBack",
                             [](Reload& play) {
                               fs::rename("bakkesmod/data",
                                          "bakkesmod/data.hidden");
                               play.endMatch(1);
                               play.world.advance(6.0);
                               play.endMatch(2);
                               play.world.advance(6.0);
                               fs::rename("bakkesmod/data.hidden",
                                          "bakkesmod/data");
                               play.endMatch(3);  // pending at the reload
                             },
                             {"1", "2", "3", "9"}}),
    [](const ::testing::TestParamInfo<Moment>& c) { return c.param.name; });

TEST_F(Reload, ManyTimesInARowLogsEachMatchOnce) {
  std::vector<std::string> expected;
  for (int goals = 1; goals <= 20; ++goals) {
    endMatch(goals);
    if (goals % 2 == 0) world.advance(6.0);
    expected.push_back(std::to_string(goals));
    reload();
  }
  EXPECT_EQ(loggedGoals(), expected);
}

}  // namespace
