// Opens plugin modules with the operating system's loader and runs them
// through the host's lifecycle.
#include "host/module.h"

#include <string>

#include "host/world.h"
#include "host/wrappers.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// The host's console, which plugins receive but this host offers nothing on.
class ConsoleHandle {};

namespace sim {
namespace {

void* openModule(const std::string& path, std::string& error) {
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    error = "cannot load " + path + ": error " + std::to_string(GetLastError());
  }
  return reinterpret_cast<void*>(module);
#else
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    error = "cannot load " + path + ": " + (why ? why : "unknown error");
  }
  return module;
#endif
}

void* findSymbol(void* module, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(module), name));
#else
  return dlsym(module, name);
#endif
}

void closeModule(void* module) {
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(module));
#else
  dlclose(module);
#endif
}

int nextOwner = 1;

}  // namespace

std::unique_ptr<LoadedPlugin> LoadedPlugin::load(const std::string& path,
                                                 World& world,
                                                 std::string& error) {
  std::unique_ptr<LoadedPlugin> loaded(new LoadedPlugin());
  loaded->module_ = openModule(path, error);
  if (loaded->module_ == nullptr) return nullptr;
  loaded->world_ = &world;

  const auto* record = static_cast<const BakkesMod::Plugin::PluginRecord*>(
      findSymbol(loaded->module_, "exports"));
  if (record == nullptr) {
    error = path + ": no exports record";
    return nullptr;
  }
  if (record->apiBuild != BakkesMod::Plugin::kApiBuild) {
    error = path + ": apiBuild is " + std::to_string(record->apiBuild) +
            ", expected " + std::to_string(BakkesMod::Plugin::kApiBuild);
    return nullptr;
  }
  if (record->create == nullptr || record->destroy == nullptr) {
    error = path + ": exports record lacks create or destroy";
    return nullptr;
  }
  loaded->record_ = record;

  const auto* owner =
      reinterpret_cast<const BakkesMod::Plugin::PluginOwner*>(record->create());
  if (owner == nullptr || !*owner) {
    error = path + ": create returned no plugin";
    return nullptr;
  }
  loaded->plugin_ = *owner;
  loaded->owner_ = nextOwner++;
  loaded->plugin_->consoleHandle = std::make_shared<ConsoleHandle>();
  loaded->plugin_->gameHandle = world.makeGameWrapper(loaded->owner_);
  loaded->plugin_->onLoad();
  return loaded;
}

void* LoadedPlugin::symbol(const char* name) const {
  return findSymbol(module_, name);
}

void LoadedPlugin::stop() {
  if (!plugin_) return;
  plugin_->onUnload();
  record_->destroy();
  // The host's own reference goes before the hooks: the instance may still
  // write on its way out, and everything it handed over must be gone before
  // the module's code is.
  plugin_.reset();
  world_->dropOwner(owner_);
}

LoadedPlugin::~LoadedPlugin() {
  if (module_ == nullptr) return;
  stop();
  closeModule(module_);
}

}  // namespace sim
