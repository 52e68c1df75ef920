// Running a Windows program the way a terminal does: a wide command line, a
// working folder, and its output captured byte for byte; or in a console of
// its own, as a double-click does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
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

}  // namespace reporttest
