// Running a Windows program the way a terminal does: a wide command line, a
// working folder, and its output captured byte for byte.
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

}  // namespace reporttest
