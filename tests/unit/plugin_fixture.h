// A plugin started the way the host starts it, in its own working directory
// with the log directory present, over a simulated game that tests set.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Vantrelo.h"
#include "host/world.h"
#include "host/wrappers.h"
#include "log_format.h"
#include "support.h"

// Names a parameterised case after its `name` field.
struct ByName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& c) const {
    return c.param.name;
  }
};

class PluginTest : public ::testing::Test {
 public:
  static constexpr int kOwner = 1;
  static constexpr std::uint64_t kSteamId = 76561198000000000ULL;
  static constexpr const char* kHeader = testsupport::kLogHeader;

 protected:
  PluginTest() {
    std::filesystem::create_directories("bakkesmod/data");
    start();
  }
  ~PluginTest() override { stop(); }

  // getPlugin, hand over the handles, onLoad.
  Vantrelo& start() {
    auto* owner =
        reinterpret_cast<BakkesMod::Plugin::PluginOwner*>(getPlugin());
    (*owner)->gameHandle = world.makeGameWrapper(kOwner);
    (*owner)->onLoad();
    plugin = static_cast<Vantrelo*>(owner->get());
    return *plugin;
  }

  // deleteMe, then the host forgets the plugin's hooks and timers.
  void stop() {
    deleteMe();
    world.dropOwner(kOwner);
    plugin = nullptr;
  }

  void endMatch() { world.fireEvent(sim::kMatchEndedEvent); }

  // A match end followed by the six seconds its completion waits.
  void playMatch() {
    endMatch();
    world.advance(6.0);
  }

  static std::string logPath(std::uint64_t steamId = kSteamId) {
    return "bakkesmod/data/Vantrelo-Matches-" + std::to_string(steamId) +
           ".csv";
  }

  static std::string log(std::uint64_t steamId = kSteamId) {
    return testsupport::readFileBytes(logPath(steamId));
  }

  // The log with each timestamp replaced by "T", once it has the right form.
  static std::string logWithoutTimes(std::uint64_t steamId = kSteamId) {
    return testsupport::maskTimestamps(log(steamId), "T");
  }

  testsupport::TempWorkdir workdir;
  sim::World world;
  Vantrelo* plugin = nullptr;
};
