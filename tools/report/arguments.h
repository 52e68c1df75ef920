// vantrelo-report's command line: every option in one place, read once into
// the values the later steps take.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "figures/read_players.h"
#include "serve/routes.h"

namespace vantrelo::report {

struct Arguments {
  std::vector<std::string> files;  // LOG arguments, UTF-8
  std::string dataDir;             // --data-dir, or empty
  ReadSettings read;  // --since, --playlist and --gap; no ratings kept
  std::string chart;  // --chart FILE.svg, or empty
  std::string html;   // --html FILE.html, or empty
  bool sessions = false;
  bool json = false;
  bool serve = false;                 // --serve: the report kept current
  std::uint16_t port = kDefaultPort;  // --port, 0: the system picks
};

// The arguments (UTF-8 text), or the exit status to end with at once: 0
// after --help (printed on `out`), kUsageExit after a message on `err`.
std::variant<Arguments, int> parseArguments(int argc, const char* const* argv,
                                            std::ostream& out,
                                            std::ostream& err);

}  // namespace vantrelo::report
