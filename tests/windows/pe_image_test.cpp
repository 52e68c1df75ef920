// The built Vantrelo.dll as Windows sees it: its PE export and import tables
// read from the file, and its 64-byte exports record as the Windows loader
// maps it, checked offset by offset against what the file says.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace {

// A PE file's headers and the two tables these tests need, read with bounds
// checks from the bytes on disk: DOS header, PE header, optional header data
// directories 0 (exports) and 1 (imports), each found through the section
// that holds it.
class PeImage {
 public:
  // Each header locates the next, so the reads must keep this order. Anything malformed throws, so
  // a PeImage that exists has been parsed completely.
  explicit PeImage(std::string bytes) : bytes_(std::move(bytes)) {
    const auto dos = read<IMAGE_DOS_HEADER>(0);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE) fail("no MZ signature");
    const auto ntOffset = static_cast<std::size_t>(dos.e_lfanew);
    if (read<DWORD>(ntOffset) != IMAGE_NT_SIGNATURE) fail("no PE signature");
    file_ = read<IMAGE_FILE_HEADER>(ntOffset + sizeof(DWORD));
    const std::size_t optionalOffset =
        ntOffset + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER);
    // The magic is checked before the whole header is read because a 32-bit image lays this header
    // out differently, and its data directories would be read from the wrong offsets.
    if (read<WORD>(optionalOffset) != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
      fail("not a PE32+ image");
    }
    optional_ = read<IMAGE_OPTIONAL_HEADER64>(optionalOffset);
    // The section table starts where the file says the optional header ends. That header's size
    // varies with its number of directories, so sizeof would not do.
    const std::size_t sectionOffset =
        optionalOffset + file_.SizeOfOptionalHeader;
    for (WORD i = 0; i < file_.NumberOfSections; ++i) {
      sections_.push_back(read<IMAGE_SECTION_HEADER>(
          sectionOffset + std::size_t{i} * sizeof(IMAGE_SECTION_HEADER)));
    }
    // Both table readers turn RVAs into file offsets through sections_, so they can run only once
    // the loop above has filled it.
    readExports();
    readImports();
  }

  const IMAGE_FILE_HEADER& fileHeader() const { return file_; }
  // The DLL name the export directory records.
  const std::string& exportedName() const { return exportedName_; }
  // Each exported name with the RVA it resolves to.
  const std::map<std::string, std::uint32_t>& exports() const {
    return exports_;
  }
  // The DLLs the image imports from, in lower case.
  const std::set<std::string>& imports() const { return imports_; }

 private:
  [[noreturn]] static void fail(const std::string& why) {
    throw std::runtime_error("bad PE image: " + why);
  }

  // Copies with memcpy because a file offset need not be aligned for T, which must be trivially
  // copyable.
  template <typename T>
  T read(std::size_t offset) const {
    // Subtracting instead of adding keeps a huge offset from wrapping around, and the first test
    // keeps the subtraction itself from wrapping. In a 100-byte file, a DWORD at offset 98 has 2
    // bytes left, fewer than 4, and fails.
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) {
      fail("read past the end of the file");
    }
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return value;
  }

  // File offset of an RVA, through the section that maps it.
  std::size_t offsetOf(std::uint32_t rva) const {
    for (const IMAGE_SECTION_HEADER& s : sections_) {
      // Either size can be the larger: raw data is padded to the file alignment, while the virtual
      // size may include zero fill. With VirtualAddress 0x1000 and PointerToRawData 0x400, RVA
      // 0x1010 gives file offset 0x410.
      const std::uint32_t size =
          std::max<std::uint32_t>(s.Misc.VirtualSize, s.SizeOfRawData);
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size) {
        const std::uint32_t into = rva - s.VirtualAddress;
        // Memory past the raw data is zeroed by the loader and has no bytes in the file, so an
        // offset there would land in unrelated data.
        if (into >= s.SizeOfRawData) fail("RVA in a section's zero fill");
        return std::size_t{s.PointerToRawData} + into;
      }
    }
    fail("RVA outside every section");
  }

  std::string textAt(std::uint32_t rva) const {
    const std::size_t start = offsetOf(rva);
    const std::size_t end = bytes_.find('\0', start);
    if (end == std::string::npos) fail("unterminated name");
    return bytes_.substr(start, end - start);
  }

  // An image may declare fewer directories than the array holds. An undeclared one comes back
  // zeroed, which callers read as "no such table" from its zero VirtualAddress.
  IMAGE_DATA_DIRECTORY directory(std::size_t index) const {
    if (index >= optional_.NumberOfRvaAndSizes) return {};
    return optional_.DataDirectory[index];
  }

  // Joins three tables: entry i of the names pairs with entry i of the ordinals, whose value
  // indexes the functions. If name 0 has ordinal 2, its RVA is read 8 bytes into the function
  // table. Functions exported by ordinal alone have no name and are not recorded.
  void readExports() {
    const IMAGE_DATA_DIRECTORY dir = directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (dir.VirtualAddress == 0) return;
    const auto table =
        read<IMAGE_EXPORT_DIRECTORY>(offsetOf(dir.VirtualAddress));
    exportedName_ = textAt(table.Name);
    for (DWORD i = 0; i < table.NumberOfNames; ++i) {
      const auto nameRva =
          read<DWORD>(offsetOf(table.AddressOfNames) + 4 * std::size_t{i});
      // These 2-byte values are already zero-based indexes, so the directory's Base must not be
      // subtracted.
      const auto ordinal = read<WORD>(offsetOf(table.AddressOfNameOrdinals) +
                                      2 * std::size_t{i});
      if (ordinal >= table.NumberOfFunctions) fail("ordinal out of range");
      exports_[textAt(nameRva)] = read<DWORD>(
          offsetOf(table.AddressOfFunctions) + 4 * std::size_t{ordinal});
    }
  }

  void readImports() {
    const IMAGE_DATA_DIRECTORY dir = directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (dir.VirtualAddress == 0) return;
    // The import table carries no count; a descriptor with a zero Name ends it. Without that
    // terminator the walk goes on until a bounds or RVA check throws.
    for (std::size_t at = offsetOf(dir.VirtualAddress);;
         at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
      const auto entry = read<IMAGE_IMPORT_DESCRIPTOR>(at);
      if (entry.Name == 0) break;
      std::string name = textAt(entry.Name);
      // Import names may be spelled in any case, so they are lowered for comparison. The cast
      // matters because tolower is undefined for negative char values.
      std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      });
      imports_.insert(name);
    }
  }

  std::string bytes_;
  IMAGE_FILE_HEADER file_{};
  IMAGE_OPTIONAL_HEADER64 optional_{};
  std::vector<IMAGE_SECTION_HEADER> sections_;
  std::string exportedName_;
  std::map<std::string, std::uint32_t> exports_;
  std::set<std::string> imports_;
};

PeImage imageOf(const char* path) {
  const std::string bytes = testsupport::readFileBytes(path);
  // Stopping here names the path in the error; an empty buffer would otherwise fail in the parser
  // with only "read past the end of the file".
  if (bytes.empty())
    throw std::runtime_error(std::string("cannot read ") + path);
  return PeImage(bytes);
}

const char* const kEntryPoints[] = {"getPlugin", "deleteMe", "exports"};

TEST(VantreloDll, IsA64BitWindowsDll) {
  const PeImage dll = imageOf(VANTRELO_MODULE_PATH);
  EXPECT_EQ(dll.fileHeader().Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_NE(dll.fileHeader().Characteristics & IMAGE_FILE_DLL, 0);
  EXPECT_EQ(dll.exportedName(), "Vantrelo.dll");
}

TEST(VantreloDll, ExportsItsEntryPointsUndecoratedAndOnlyTheBaseClassBesides) {
  const PeImage dll = imageOf(VANTRELO_MODULE_PATH);
  for (const char* name : kEntryPoints) {
    EXPECT_EQ(dll.exports().count(name), 1u) << name << " is not exported";
  }
  for (const auto& [name, rva] : dll.exports()) {
    // The fragment below is the mangled form of BakkesMod::Plugin::BakkesModPlugin, each part
    // preceded by its length. Searching for it anywhere in the name also accepts prefixed symbols,
    // such as _ZTV for the vtable and _ZTI for the type info.
    const bool entryPoint =
        std::find_if(std::begin(kEntryPoints), std::end(kEntryPoints),
                     [&](const char* e) { return name == e; }) !=
        std::end(kEntryPoints);
    // The base class is exported whole, vtable and type info included, as
    // the host expects; nothing of the plugin's own class may be.
    EXPECT_TRUE(entryPoint ||
                name.find("N9BakkesMod6Plugin15BakkesModPluginE") !=
                    std::string::npos)
        << "unexpected export " << name;
    // A zero entry in the function table marks an unused ordinal, so a name must not lead to one.
    EXPECT_NE(rva, 0u) << name;
  }
}

// A DLL the module may need beside it: system DLLs present on every Windows,
// and the host library. The C++ runtime (libstdc++, libgcc, winpthread) is
// linked in, so none of its DLLs may appear.
struct ImportCase {
  const char* name;
  const char* path;
  // True demands the host library among the imports; false demands its absence.
  bool importsHost;
  friend void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }
};

class BuiltDll : public ::testing::TestWithParam<ImportCase> {};

TEST_P(BuiltDll, NeedsOnlySystemDllsBesideTheHostLibrary) {
  // Spelled in lower case to match what imports() returns.
  const std::set<std::string> system = {"kernel32.dll", "msvcrt.dll",
                                        "ntdll.dll",    "user32.dll",
                                        "advapi32.dll", "ucrtbase.dll"};
  const PeImage dll = imageOf(GetParam().path);
  EXPECT_EQ(dll.imports().count("kernel32.dll"), 1u);
  EXPECT_EQ(dll.imports().count(HOST_LIBRARY_NAME),
            GetParam().importsHost ? 1u : 0u);
  for (const std::string& name : dll.imports()) {
    // Searching backwards from position 0 can match only at the start, so the last test is a
    // prefix check.
    EXPECT_TRUE(system.count(name) == 1 || name == HOST_LIBRARY_NAME ||
                name.rfind("api-ms-win-crt-", 0) == 0)
        << GetParam().name << " needs " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dlls, BuiltDll,
    ::testing::Values(ImportCase{"Vantrelo", VANTRELO_MODULE_PATH, true},
                      ImportCase{"HostLibrary", HOST_LIBRARY_PATH, false}),
    [](const ::testing::TestParamInfo<ImportCase>& c) {
      // The name becomes part of the test's name, so it must be unique and free of spaces and
      // punctuation.
      return std::string(c.param.name);
    });

// The DLL loaded by the Windows loader; released at the end.
class LoadedDll : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring path = std::filesystem::path(VANTRELO_MODULE_PATH);
    module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr) << "LoadLibrary failed: " << GetLastError();
  }
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp has failed, so the handle may still be null.
    if (module != nullptr) FreeLibrary(module);
  }

  // Gives 0 for a name the module does not export.
  std::uintptr_t address(const char* name) const {
    return reinterpret_cast<std::uintptr_t>(GetProcAddress(module, name));
  }

  HMODULE module = nullptr;
};

TEST_F(LoadedDll, ResolvesEachExportWhereTheFileSaysItIs) {
  const PeImage dll = imageOf(VANTRELO_MODULE_PATH);
  // A module handle is the address the image is mapped at, so adding an RVA gives the address in
  // memory: 0x180000000 plus 0x1450 is 0x180001450.
  const auto base = reinterpret_cast<std::uintptr_t>(module);
  for (const char* name : kEntryPoints) {
    // Stops the test before at() below could throw for a missing name.
    ASSERT_EQ(dll.exports().count(name), 1u) << name;
    EXPECT_EQ(address(name), base + dll.exports().at(name)) << name;
  }
}

TEST_F(LoadedDll, ExportsRecordHasEveryFieldAtItsOffset) {
  const auto* record =
      reinterpret_cast<const unsigned char*>(address("exports"));
  ASSERT_NE(record, nullptr);
  const auto u32 = [record](std::size_t offset) {
    std::uint32_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
  };
  const auto u64 = [record](std::size_t offset) {
    std::uint64_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
  };
  // The record stores pointers, which the loader has adjusted to where the image is mapped, so
  // they can be followed directly. A null one becomes text that fails the comparison instead of
  // crashing.
  const auto text = [&](std::size_t offset) -> std::string {
    const auto* chars = reinterpret_cast<const char*>(u64(offset));
    return chars == nullptr ? "(null)" : chars;
  };

  EXPECT_EQ(u32(0), 73u) << "apiBuild";
  // Padding that aligns the pointer at offset 8; it must be zero.
  for (std::size_t offset = 4; offset < 8; ++offset) {
    EXPECT_EQ(record[offset], 0) << "byte " << offset;
  }
  // Only the file name is compared, since the directory part may differ between builds.
  EXPECT_EQ(std::filesystem::path(text(8)).filename(), "Vantrelo.cpp");
  EXPECT_EQ(text(16), "Vantrelo") << "className";
  EXPECT_EQ(text(24), "Vantrelo") << "displayName";
  EXPECT_EQ(text(32), "1.1") << "version";
  EXPECT_EQ(u64(40), 0u) << "pluginKind";
  EXPECT_EQ(u64(48), address("getPlugin")) << "create";
  EXPECT_EQ(u64(56), address("deleteMe")) << "destroy";
  // Without these two checks, a null field and a missing export would compare equal as 0 above.
  EXPECT_NE(address("getPlugin"), 0u);
  EXPECT_NE(address("deleteMe"), 0u);
}

}  // namespace
