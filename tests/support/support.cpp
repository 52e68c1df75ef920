// Temporary working directories and byte-exact file access for tests.
#include "support.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace testsupport {

// The old working directory is stored before anything changes, so the destructor can go back to
// it.
TempWorkdir::TempWorkdir() : previous_(std::filesystem::current_path()) {
  std::random_device seed;
  std::mt19937_64 random(
      seed() ^
      static_cast<std::uint64_t>(
          std::chrono::steady_clock::now().time_since_epoch().count()));
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = base / ("vantrelo-test-" + std::to_string(random()));
    std::error_code error;
    // create_directory returns false for a directory that already exists, so another's directory
    // is never adopted and later deleted; the loop just draws the next name.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      std::filesystem::current_path(path_);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempWorkdir::~TempWorkdir() {
  std::error_code ignored;
  // Leaves the directory before deleting it, since Windows will not remove a process's current
  // directory. The error_code overloads report failures without throwing filesystem errors out of
  // the destructor.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string readFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that did not open gives an end iterator at once, hence the empty string.
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::filesystem::path& file,
                    const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace testsupport
