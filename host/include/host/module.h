// Loads a plugin module through the operating system's loader and drives its
// lifecycle the way the host does: find `exports`, create, hand over the
// handles, onLoad; then onUnload, destroy, drop its hooks and timers, close.
#pragma once

#include <memory>
#include <string>

#include "host/api.h"
#include "host/plugin.h"

namespace sim {

class World;

class HOST_API LoadedPlugin {
 public:
  // Opens the module at `path`, checks its record and starts the plugin in
  // `world`. On failure returns null and says why in `error`.
  static std::unique_ptr<LoadedPlugin> load(const std::string& path,
                                            World& world, std::string& error);
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;
  // Stops the plugin if still running and closes the module.
  ~LoadedPlugin();

  const BakkesMod::Plugin::PluginRecord& record() const { return *record_; }
  BakkesMod::Plugin::BakkesModPlugin& plugin() const { return *plugin_; }
  // Looks up another symbol of the module; null when it has none.
  void* symbol(const char* name) const;
  int owner() const { return owner_; }

  // onUnload, destroy, drop hooks and timers; the module stays open.
  void stop();

 private:
  LoadedPlugin() = default;

  void* module_ = nullptr;
  World* world_ = nullptr;
  int owner_ = 0;
  const BakkesMod::Plugin::PluginRecord* record_ = nullptr;
  BakkesMod::Plugin::PluginOwner plugin_;
};

}  // namespace sim
