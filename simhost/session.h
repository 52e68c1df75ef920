// One run of a plugin module in the simulated game: load it as the host does,
// play scenario steps into it on the virtual clock (or in real time), and
// stop it as the host does.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/module.h"
#include "host/world.h"
#include "scenario.h"

namespace simhost {

// The module could not be opened or is not a plugin module this host takes.
class ModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Session {
 public:
  // The working directory must already be the run's: the module's log path
  // is relative to it.
  Session(std::string modulePath, bool realtime);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // Opens the module and starts the plugin; throws ModuleError.
  void start();
  // Throws ModuleError when a reload cannot load the module again and
  // std::runtime_error when the data directory cannot be moved.
  void play(const Step& step);
  // Lets every pending timer fire, then stops the plugin and closes the
  // module.
  void finish();

  const std::string& moduleName() const { return name_; }
  const std::string& moduleVersion() const { return version_; }
  double virtualSeconds() const { return world_.now(); }
  std::size_t matchEnds() const { return matchEnds_; }
  std::size_t qualified() const { return qualified_; }
  // Qualifying match ends by the Steam ID the game reported for them.
  const std::map<std::uint64_t, std::size_t>& qualifiedBySteamId() const {
    return qualifiedBySteamId_;
  }
  std::size_t reloads() const { return reloads_; }
  std::size_t droppedCompletions() const { return dropped_; }
  bool dataHidden() const { return dataHidden_; }

 private:
  void load();
  void stop();
  void advance(double seconds);
  void runPending();
  void sleepUntil(double virtualTime) const;

  std::string modulePath_;
  bool realtime_;
  sim::World world_;
  std::unique_ptr<sim::LoadedPlugin> plugin_;
  std::string name_;
  std::string version_;
  std::chrono::steady_clock::time_point realStart_;
  double virtualStart_ = 0.0;
  std::size_t matchEnds_ = 0;
  std::size_t qualified_ = 0;
  std::map<std::uint64_t, std::size_t> qualifiedBySteamId_;
  std::size_t reloads_ = 0;
  std::size_t dropped_ = 0;
  bool dataHidden_ = false;
};

// Where the host keeps plugin data, relative to the working directory, and
// where a scenario's "data_dir": "hide" moves it.
inline constexpr const char* kDataDir = "bakkesmod/data";
inline constexpr const char* kHiddenDataDir = "bakkesmod/data.hidden";

}  // namespace simhost
