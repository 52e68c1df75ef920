// Remembers the skipped rows already reported, by file, line and message.
#include "serve/problems_once.h"

namespace vantrelo::report {

bool ProblemsOnce::firstTime(std::string_view file, std::uint64_t line,
                             std::string_view message) {
  return seen_.emplace(std::string(file), line, std::string(message)).second;
}

}  // namespace vantrelo::report
