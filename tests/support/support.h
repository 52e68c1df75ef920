// Test support: a temporary working directory that a test runs inside, and
// reading a file's bytes exactly as stored.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Creates a fresh directory, makes it the working directory, and on
// destruction returns to the previous one and removes it with its contents.
class TempWorkdir {
 public:
  TempWorkdir();
  TempWorkdir(const TempWorkdir&) = delete;
  TempWorkdir& operator=(const TempWorkdir&) = delete;
  ~TempWorkdir();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// The whole file, byte for byte; empty when it cannot be read.
std::string readFileBytes(const std::filesystem::path& file);

// Writes `bytes` as the whole file, replacing it.
void writeFileBytes(const std::filesystem::path& file,
                    const std::string& bytes);

}  // namespace testsupport
