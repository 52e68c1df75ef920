// One run of vantrelo-report: arguments, the players' logs, their figures,
// and the outputs asked for; the exit status back.
#pragma once

#include <ostream>

namespace vantrelo::report {

// Arguments are UTF-8 text. 0 on success (unreadable rows are reported on
// `err` and skipped), 2 when a log cannot be used, none is found, or an
// option is wrong, with the reason on `err`; 1 for anything else that stops
// it (out of memory).
int runReport(int argc, const char* const* argv, std::ostream& out,
              std::ostream& err);

}  // namespace vantrelo::report
