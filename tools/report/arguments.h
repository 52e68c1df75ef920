// vantrelo-report's command line: every option in one place, read once into
// the values the later steps take.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "read/filter.h"

namespace vantrelo::report {

inline constexpr const char* kProgram = "vantrelo-report";
inline constexpr std::uint16_t kDefaultPort = 8470;  // --serve's
// A log that cannot be used, no log found, or an option that is wrong.
inline constexpr int kUsageExit = 2;

struct Arguments {
  std::vector<std::string> files;  // LOG arguments, UTF-8
  std::string dataDir;             // --data-dir, or empty
  std::chrono::minutes gap{60};
  Filter filter;      // --since and --playlist
  std::string chart;  // --chart FILE.svg, or empty
  std::string html;   // --html FILE.html, or empty
  bool sessions = false;
  bool json = false;
  bool serve = false;                 // --serve: the report live on 127.0.0.1
  std::uint16_t port = kDefaultPort;  // --port, 0: the system picks
};

// The arguments (UTF-8 text), or the exit status to end with at once: 0
// after --help (printed on `out`), kUsageExit after a message on `err`.
std::variant<Arguments, int> parseArguments(int argc, const char* const* argv,
                                            std::ostream& out,
                                            std::ostream& err);

}  // namespace vantrelo::report
