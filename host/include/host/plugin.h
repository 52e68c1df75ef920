// The plugin base class and the exported record through which the host finds,
// creates and releases a plugin module. Both are compiled into every module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class GameWrapper;

// The one attribute a module puts on what it exports; everything else in a
// module stays hidden.
#if defined(_WIN32)
#define PLUGIN_EXPORT __declspec(dllexport)
#else
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

// An opaque console handle the host hands every plugin; plugins here never
// touch it, but it keeps its place in the base class layout.
class ConsoleHandle;

namespace BakkesMod::Plugin {

inline constexpr std::int32_t kApiBuild = 73;

class PLUGIN_EXPORT BakkesModPlugin {
 public:
  virtual void onLoad() {}
  virtual void onUnload() {}

  std::shared_ptr<ConsoleHandle> consoleHandle;
  std::shared_ptr<GameWrapper> gameHandle;

 protected:
  // No virtual destructor: the shared owner's deleter destroys the plugin as
  // its own class, so deleting through this base is never allowed.
  ~BakkesModPlugin() = default;
};

// What the host reads from a module's `exports` symbol, at a fixed layout.
struct PluginRecord {
  std::int32_t apiBuild;
  std::uint32_t alignment;
  const char* sourceFile;
  const char* className;
  const char* displayName;
  const char* version;
  std::uint64_t pluginKind;
  std::uintptr_t (*create)();
  void (*destroy)();
};

static_assert(sizeof(void*) == 8, "the record is laid out for x86-64");
static_assert(sizeof(PluginRecord) == 64);
static_assert(offsetof(PluginRecord, apiBuild) == 0);
static_assert(offsetof(PluginRecord, alignment) == 4);
static_assert(offsetof(PluginRecord, sourceFile) == 8);
static_assert(offsetof(PluginRecord, className) == 16);
static_assert(offsetof(PluginRecord, displayName) == 24);
static_assert(offsetof(PluginRecord, version) == 32);
static_assert(offsetof(PluginRecord, pluginKind) == 40);
static_assert(offsetof(PluginRecord, create) == 48);
static_assert(offsetof(PluginRecord, destroy) == 56);

// What `create` returns the address of: the module's shared owner of its one
// plugin instance.
using PluginOwner = std::shared_ptr<BakkesModPlugin>;

}  // namespace BakkesMod::Plugin
