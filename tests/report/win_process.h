// Running a Windows program the way a terminal does: a wide command line, a
// working folder, and its output captured byte for byte; in a console of
// its own, as a double-click does; or left running while a test talks to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace reporttest {

struct Run {
  std::uint32_t code = 0;
  std::string out;  // bytes as written, CR LF and all
  std::string err;
};

// Runs `program` with `args` (UTF-8) in `folder` and waits for it.
Run runProgram(const std::filesystem::path& program,
               const std::vector<std::string>& args,
               const std::filesystem::path& folder);

// Runs `program` as Explorer starts a console program that is
// double-clicked: in a console of its own, nothing redirected; only the
// console's window is left out, which wine cannot make without a display.
// Waits, and gives back its exit code.
std::uint32_t runInOwnConsole(const std::filesystem::path& program,
                              const std::vector<std::string>& args,
                              const std::filesystem::path& folder);

// A program started and left running; its output gathered on threads as it
// comes. Ended at destruction if
// still running.
class Started {
 public:
  Started(const std::filesystem::path& program,
          const std::vector<std::string>& args,
          const std::filesystem::path& folder);
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  ~Started();

  std::string out() const;  // what it printed so far
  std::string err() const;
  // The exit code once it ended, waiting up to `limit`.
  std::optional<std::uint32_t> exitCode(std::chrono::milliseconds limit);

 private:
  struct Output {
    mutable std::mutex mutex;
    std::string bytes;
  };
  void* process_ = nullptr;
  std::uint32_t id_ = 0;
  Output out_;
  Output err_;
  std::thread outReader_;
  std::thread errReader_;
};

}  // namespace reporttest
