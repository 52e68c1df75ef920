// A module the host must refuse, built two ways: with no `exports` record, or
// with a record from API build 72. Its create leaves a file behind, so a test
// sees whether the host ever got as far as creating the plugin.
#include <cstdint>
#include <fstream>

#include "host/plugin.h"

namespace {

std::uintptr_t create() {
  std::ofstream("bad-module-created") << "create ran\n";
  return 0;
}

void destroy() { std::ofstream("bad-module-destroyed") << "destroy ran\n"; }

}  // namespace

#if defined(BAD_MODULE_NO_EXPORTS)
// The entry points a plugin module has, but not the record the host needs.
extern "C" PLUGIN_EXPORT std::uintptr_t getPlugin() { return create(); }
extern "C" PLUGIN_EXPORT void deleteMe() { destroy(); }
#else
extern "C" PLUGIN_EXPORT const BakkesMod::Plugin::PluginRecord exports = {
    BAD_MODULE_API_BUILD,
    0,
    __FILE__,
    "BadModule",
    "Bad module",
    "0.1",
    0,
    &create,
    &destroy};
#endif
