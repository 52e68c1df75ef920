// The built module as the host sees it: opened by the OS loader, its exports
// record read field by field, and a match logged through it.
#include "host/module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "host/world.h"
#include "log_format.h"
#include "support.h"

namespace {

using BakkesMod::Plugin::PluginRecord;

class LoadedModule : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("bakkesmod/data");
    std::string error;
    loaded = sim::LoadedPlugin::load(VANTRELO_MODULE_PATH, world, error);
    ASSERT_TRUE(loaded) << error;
  }

  testsupport::TempWorkdir workdir;
  sim::World world;
  std::unique_ptr<sim::LoadedPlugin> loaded;
};

TEST_F(LoadedModule, ExportsRecordHasTheHostsLayoutAndValues) {
  const auto* raw =
      static_cast<const unsigned char*>(loaded->symbol("exports"));
  ASSERT_NE(raw, nullptr);
  const auto field = [raw](std::size_t offset) {
    std::uint64_t value = 0;
    std::memcpy(&value, raw + offset, sizeof value);
    return value;
  };
  const auto text = [&](std::size_t offset) {
    return std::string(reinterpret_cast<const char*>(field(offset)));
  };
  std::int32_t apiBuild = 0;
  std::memcpy(&apiBuild, raw, sizeof apiBuild);
  EXPECT_EQ(apiBuild, 73);
  EXPECT_EQ(field(0) >> 32, 0u) << "alignment bytes are not zero";
  EXPECT_EQ(std::filesystem::path(text(8)).filename(), "Vantrelo.cpp");
  EXPECT_EQ(text(16), "Vantrelo");
  EXPECT_EQ(text(24), "Vantrelo");
  EXPECT_EQ(text(32), "1.1");
  EXPECT_EQ(field(40), 0u);
  EXPECT_EQ(field(48),
            reinterpret_cast<std::uintptr_t>(loaded->symbol("getPlugin")));
  EXPECT_EQ(field(56),
            reinterpret_cast<std::uintptr_t>(loaded->symbol("deleteMe")));
  EXPECT_NE(field(48), 0u);
  EXPECT_NE(field(56), 0u);
}

TEST_F(LoadedModule, ExportsTheEntryPointsButNotItsInnerWorkings) {
  EXPECT_NE(loaded->symbol("getPlugin"), nullptr);
  EXPECT_NE(loaded->symbol("deleteMe"), nullptr);
  // The plugin's own member functions stay hidden.
  EXPECT_EQ(loaded->symbol("_ZN8Vantrelo12onMatchEndedENSt7__cxx1112basic_"
                           "stringIcSt11char_traitsIcESaIcEEE"),
            nullptr);
  EXPECT_EQ(loaded->symbol("_ZN8Vantrelo6onLoadEv"), nullptr);
}

TEST_F(LoadedModule, CreateReturnsTheSameOwnerEveryTime) {
  const std::uintptr_t owner = loaded->record().create();
  EXPECT_EQ(loaded->record().create(), owner);
  EXPECT_EQ(reinterpret_cast<BakkesMod::Plugin::PluginOwner*>(owner)->get(),
            &loaded->plugin());
}

TEST_F(LoadedModule, LogsAQualifyingMatch) {
  world.setRating(world.match.steamId, 11, 1500.5f);
  world.fireEvent(sim::kMatchEndedEvent);
  world.advance(6.0);
  const std::string log = testsupport::readFileBytes(
      "bakkesmod/data/Vantrelo-Matches-76561198000000000.csv");
  EXPECT_EQ(log.substr(0, log.find('\n') + 1), testsupport::kLogHeader);
  EXPECT_NE(log.find(",1500,"), std::string::npos) << log;
}

TEST_F(LoadedModule, StoppingDropsItsHookAndPendingCompletion) {
  world.fireEvent(sim::kMatchEndedEvent);
  ASSERT_EQ(world.pendingTimers(), 1u);
  loaded->stop();
  EXPECT_EQ(world.pendingTimers(), 0u);
  EXPECT_EQ(world.hookCount(sim::kMatchEndedEvent), 0u);
}

TEST(ModuleLoading, RefusesWhatIsNotAPluginModule) {
  sim::World world;
  std::string error;
  EXPECT_FALSE(sim::LoadedPlugin::load("no-such-module.so", world, error));
  EXPECT_NE(error.find("no-such-module.so"), std::string::npos) << error;

  error.clear();
  EXPECT_FALSE(sim::LoadedPlugin::load(HOST_LIBRARY_PATH, world, error));
  EXPECT_NE(error.find("no exports record"), std::string::npos) << error;
}

}  // namespace
