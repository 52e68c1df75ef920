// The built module as the host sees it: opened by the OS loader, its exports
// record read field by field, and a match logged through it.
#include "host/module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "host/world.h"
#include "log_format.h"
#include "support.h"

#if !defined(_WIN32)
#include <cxxabi.h>
#include <elf.h>

#include <cstdlib>
#endif

namespace {

using BakkesMod::Plugin::PluginRecord;

// Members are destroyed in reverse order of declaration: the plugin goes first, while the world it
// was loaded with still exists, and the working directory last. Keep that order when adding
// members.
class LoadedModule : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("bakkesmod/data");
    std::string error;
    loaded = sim::LoadedPlugin::load(VANTRELO_MODULE_PATH, world, error);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests dereference `loaded`
    // without checking it.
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
  // Copies eight bytes out with memcpy, so the read relies on neither alignment nor the record's
  // declared type; the offsets are the host's layout spelled out as numbers.
  const auto field = [raw](std::size_t offset) {
    std::uint64_t value = 0;
    std::memcpy(&value, raw + offset, sizeof value);
    return value;
  };
  // Takes the eight bytes as a pointer to a NUL-terminated string in the loaded module, so it
  // suits only offsets holding a non-null char pointer.
  const auto text = [&](std::size_t offset) {
    return std::string(reinterpret_cast<const char*>(field(offset)));
  };
  std::int32_t apiBuild = 0;
  std::memcpy(&apiBuild, raw, sizeof apiBuild);
  EXPECT_EQ(apiBuild, 73);
  // On a little-endian machine the 32-bit build number fills the low half of this word and bytes 4
  // to 7 the high half: 73 with zero padding reads as 0x49, and shifting by 32 leaves 0.
  EXPECT_EQ(field(0) >> 32, 0u) << "alignment bytes are not zero";
  // Only the file name is compared, as the directory part may vary with where the module was
  // built.
  EXPECT_EQ(std::filesystem::path(text(8)).filename(), "Vantrelo.cpp");
  EXPECT_EQ(text(16), "Vantrelo");
  EXPECT_EQ(text(24), "Vantrelo");
  EXPECT_EQ(text(32), "1.1");
  EXPECT_EQ(field(40), 0u);
  EXPECT_EQ(field(48),
            reinterpret_cast<std::uintptr_t>(loaded->symbol("getPlugin")));
  EXPECT_EQ(field(56),
            reinterpret_cast<std::uintptr_t>(loaded->symbol("deleteMe")));
  // Two null pointers would also have compared equal above.
  EXPECT_NE(field(48), 0u);
  EXPECT_NE(field(56), 0u);
}

#if !defined(_WIN32)
// The names in the dynamic symbol table that the module defines and others
// can bind to, demangled. (The PE image test reads a DLL's export table.)
std::set<std::string> dynamicExports(const std::string& image) {
  std::set<std::string> names;
  // Checking the offset first keeps the unsigned subtraction from wrapping. With a 100-byte image,
  // an 8-byte read at 96 is refused because only 4 bytes remain.
  const auto at = [&image](std::uint64_t offset, auto& value) {
    if (offset > image.size() || image.size() - offset < sizeof value) {
      ADD_FAILURE() << "read past the end of the image at " << offset;
      return false;
    }
    std::memcpy(&value, image.data() + offset, sizeof value);
    return true;
  };
  Elf64_Ehdr header{};
  if (!at(0, header)) return names;
  EXPECT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0) << "not ELF";
  EXPECT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
  // After a failed read the header stays zeroed, which is type SHT_NULL, so the loop below passes
  // over it.
  const auto section = [&](std::size_t index) {
    Elf64_Shdr s{};
    at(header.e_shoff + index * header.e_shentsize, s);
    return s;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link is the index of the section holding its names.
    const Elf64_Shdr strings = section(symbols.sh_link);
    // Entry 0 is the null symbol.
    for (std::uint64_t s = 1; s < symbols.sh_size / sizeof(Elf64_Sym); ++s) {
      Elf64_Sym symbol{};
      if (!at(symbols.sh_offset + s * sizeof(Elf64_Sym), symbol)) break;
      const unsigned bind = ELF64_ST_BIND(symbol.st_info);
      const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
      // Drops imports, local symbols, and hidden or internal ones.
      if (symbol.st_shndx == SHN_UNDEF ||
          (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) ||
          (visibility != STV_DEFAULT && visibility != STV_PROTECTED)) {
        continue;
      }
      const std::string name(image.c_str() + strings.sh_offset +
                             symbol.st_name);
      int status = 0;
      // Plain C names such as getPlugin do not demangle: status is nonzero, the result is null and
      // the raw name is kept. A successful result is malloc'd and belongs to the caller, hence the
      // free, which accepts null too.
      char* demangled =
          abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
      names.insert(status == 0 ? std::string(demangled) : name);
      std::free(demangled);
    }
  }
  return names;
}

// Comparing whole sets makes an extra export fail the test just as a lost one does.
TEST(ModuleImage, ExportsTheEntryPointsRecordAndBaseClassOnly) {
  const std::string image = testsupport::readFileBytes(VANTRELO_MODULE_PATH);
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(dynamicExports(image),
            (std::set<std::string>{
                "deleteMe", "exports", "getPlugin",
                "typeinfo for BakkesMod::Plugin::BakkesModPlugin",
                "typeinfo name for BakkesMod::Plugin::BakkesModPlugin",
                "vtable for BakkesMod::Plugin::BakkesModPlugin"}));
}
#endif

TEST_F(LoadedModule, CreateReturnsTheSameOwnerEveryTime) {
  const std::uintptr_t owner = loaded->record().create();
  EXPECT_EQ(loaded->record().create(), owner);
  EXPECT_EQ(reinterpret_cast<BakkesMod::Plugin::PluginOwner*>(owner)->get(),
            &loaded->plugin());
}

TEST_F(LoadedModule, LogsAQualifyingMatch) {
  world.setRating(world.match.steamId, 11, 1500.5f);
  world.fireEvent(sim::kMatchEndedEvent);
  // The row is written by a delayed completion, not by the event itself, so the clock must move
  // past its due time before the log is read.
  world.advance(6.0);
  const std::string log = testsupport::readFileBytes(
      "bakkesmod/data/Vantrelo-Matches-76561198000000000.csv");
  // Without a newline, npos + 1 wraps to 0 and the header compares as an empty string.
  EXPECT_EQ(log.substr(0, log.find('\n') + 1), testsupport::kLogHeader);
  // The rating 1500.5 is logged without its fraction; the commas on both sides make 1500 match as
  // a whole field.
  EXPECT_NE(log.find(",1500,"), std::string::npos) << log;
}

TEST_F(LoadedModule, StoppingDropsItsHookAndPendingCompletion) {
  world.fireEvent(sim::kMatchEndedEvent);
  // Establishes that a completion is pending, so the zero after stop() shows it was dropped.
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

  // Cleared so that the second check cannot pass on text left by the first load.
  error.clear();
  // The expected message shows that this library gets as far as the lookup of the record, unlike
  // the missing file above.
  EXPECT_FALSE(sim::LoadedPlugin::load(HOST_LIBRARY_PATH, world, error));
  EXPECT_NE(error.find("no exports record"), std::string::npos) << error;
}

}  // namespace
