// The module boundary: creating and releasing the one instance, registering
// the hook, and callbacks that arrive after the instance is gone.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "plugin_fixture.h"

namespace {

using BakkesMod::Plugin::PluginOwner;

PluginOwner& moduleOwner() {
  return *reinterpret_cast<PluginOwner*>(getPlugin());
}

TEST_F(PluginTest, GetPluginTwiceGivesTheSameOwnerAndOneInstance) {
  const std::uintptr_t first = getPlugin();
  const BakkesMod::Plugin::BakkesModPlugin* instance =
      reinterpret_cast<PluginOwner*>(first)->get();
  EXPECT_EQ(getPlugin(), first);
  EXPECT_EQ(reinterpret_cast<PluginOwner*>(first)->get(), instance);
  EXPECT_EQ(instance, plugin);
  EXPECT_EQ(reinterpret_cast<PluginOwner*>(first)->use_count(), 1);
}

TEST_F(PluginTest, DeleteMeWithoutAnInstanceDoesNothing) {
  const PluginOwner& owner = moduleOwner();
  stop();
  EXPECT_FALSE(owner);
  deleteMe();
  deleteMe();
  EXPECT_FALSE(owner);
}

TEST_F(PluginTest, DeleteMeThenGetPluginGivesAFreshInstance) {
  playMatch();
  ASSERT_EQ(plugin->matchRecord.size(), 13u);
  const std::weak_ptr<BakkesMod::Plugin::BakkesModPlugin> old = moduleOwner();
  stop();
  EXPECT_TRUE(old.expired());
  Vantrelo& fresh = start();
  EXPECT_TRUE(fresh.matchRecord.empty());
  EXPECT_FALSE(fresh.logStream.is_open());
  // The fresh instance is hooked once and logs on its own.
  playMatch();
  EXPECT_EQ(fresh.matchRecord.size(), 13u);
}

TEST_F(PluginTest, AnInstanceSharedElsewhereLivesUntilTheLastOwnerLetsGo) {
  const PluginOwner& owner = moduleOwner();
  PluginOwner elsewhere = owner;
  const std::weak_ptr<BakkesMod::Plugin::BakkesModPlugin> watch = elsewhere;
  deleteMe();
  EXPECT_FALSE(owner);
  EXPECT_FALSE(watch.expired());
  // Still hooked and still logging while shared.
  playMatch();
  EXPECT_EQ(static_cast<Vantrelo&>(*elsewhere).matchRecord.size(), 13u);
  elsewhere.reset();
  EXPECT_TRUE(watch.expired());
}

TEST_F(PluginTest, OnLoadHooksTheMatchEndEventOnce) {
  EXPECT_EQ(world.hookCount(sim::kMatchEndedEvent), 1u);
  plugin->onLoad();
  EXPECT_EQ(world.hookCount(sim::kMatchEndedEvent), 1u);
  endMatch();
  EXPECT_EQ(world.pendingTimers(), 1u);
  world.advance(6.0);
  const std::string bytes = log();
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2) << bytes;
}

TEST_F(PluginTest, CallbacksArrivingAfterTheInstanceIsGoneDoNothing) {
  endMatch();  // leaves a completion pending
  // A host that forgot to drop the plugin's hook and timer.
  deleteMe();
  plugin = nullptr;
  // The release wrote the waiting match, its rating unknown; what arrives
  // after it adds nothing.
  const std::string written = logWithoutTimes();
  EXPECT_EQ(written,
            std::string(kHeader) +
                "0,0,0,-2147483648,0,Ranked Doubles,11,1,0,0,0,T,1\r\n");
  world.advance(6.0);
  endMatch();
  world.runPending();
  EXPECT_EQ(logWithoutTimes(), written);
  EXPECT_EQ(world.hookCount(sim::kMatchEndedEvent), 1u);
}

struct Unload {
  const char* name;
  bool callsOnUnload;  // a host that skips onUnload only releases
  friend void PrintTo(const Unload& c, std::ostream* os) { *os << c.name; }
};

class UnloadSoonAfterAMatch : public PluginTest,
                              public ::testing::WithParamInterface<Unload> {};

// The game closed, or the plugin reloaded, within six seconds of the end of
// the evening's last matches: their ratings never come, their rows still do.
TEST_P(UnloadSoonAfterAMatch, WritesItsRowWithTheRatingUnknownInCaptureOrder) {
  world.setRating(kSteamId, 11, 1000.0f);
  world.match.goals = 1;
  playMatch();
  world.match.goals = 2;
  endMatch();
  world.advance(0.5);
  world.match.goals = 3;
  endMatch();
  world.advance(1.0);
  if (GetParam().callsOnUnload) plugin->onUnload();
  stop();
  EXPECT_EQ(logWithoutTimes(),
            std::string(kHeader) +
                "0,0,1,1000,0,Ranked Doubles,11,1,0,0,0,T,1\r\n"
                "0,0,2,-2147483648,0,Ranked Doubles,11,1,0,0,0,T,1\r\n"
                "0,0,3,-2147483648,0,Ranked Doubles,11,1,0,0,0,T,1\r\n");
}

INSTANTIATE_TEST_SUITE_P(Hosts, UnloadSoonAfterAMatch,
                         ::testing::Values(Unload{"OnUnloadThenRelease", true},
                                           Unload{"ReleaseOnly", false}),
                         ByName());

}  // namespace
