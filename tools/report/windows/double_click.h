// What a double-click on vantrelo-report.exe does: it serves the logs of the
// game's folder it sits in and opens the page in the browser.
#pragma once

#include <istream>
#include <ostream>

namespace vantrelo::report {

#if defined(_WIN32)
// Serves as --serve does on the default port, silent but for the "Serving"
// line and how to stop it, and opens the page. When the port is taken it
// opens our own server's page if that is what holds it, or says what is
// wrong; then, and when no logs are found, it says where it looked and where
// the exe belongs, and keeps the window until Enter. The exit status as
// --serve's, but 0 when our own server already held the port.
int doubleClickReport(std::ostream& out, std::istream& in);
#endif

}  // namespace vantrelo::report
