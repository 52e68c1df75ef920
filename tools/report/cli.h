// The vantrelo-report command line: options in, report out, exit status back.
#pragma once

#include <ostream>

namespace vantrelo::report {

// 0 on success (unreadable rows are reported on `err` and skipped), 2 when a
// log cannot be used or an option is wrong, with the reason on `err`; 1 for
// anything else that stops it (out of memory).
int runReport(int argc, const char* const* argv, std::ostream& out,
              std::ostream& err);

}  // namespace vantrelo::report
