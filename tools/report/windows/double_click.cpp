// The double-click path: the default arguments served, the browser opened,
// and a window that stays until read when something stands in the way.
#include "windows/double_click.h"

#include <sstream>

#include "arguments.h"
#include "log_files.h"
#include "read/find_logs.h"
#include "serve/live.h"
#include "text/utf8.h"
#include "windows/launch.h"

namespace vantrelo::report {

#if defined(_WIN32)
int doubleClickReport(std::ostream& out, std::istream& in) {
  Arguments args;  // the logs of ./bakkesmod/data, the default port
  args.serve = true;
  const std::filesystem::path folder = pathFromText(logfiles::kDataDir);
  const bool found = !findPlayers(folder).empty();
  // No logs is no reason not to serve: the first match will come.
  if (!found) out << whereItLooked(folder, false);
  ServeHooks hooks;
  hooks.quiet = true;  // a click into a window that prints pauses it
  hooks.brief = true;
  hooks.listening = [&out](const std::string& url) {
    out << closeToStop() << std::flush;
    openInBrowser(url);
  };
  std::ostringstream why;
  const int code = serveReport(args, out, why, hooks);
  if (code == 0) return 0;
  const bool portTaken = code == kUsageExit;
  const bool ours = portTaken && ourServerAnswers(args.port);
  if (ours) {
    out << alreadyRunning(args.port, openInBrowser(localUrl(args.port)));
  } else {
    out << (portTaken ? portInUse(args.port) : why.str());
  }
  out << whereItLooked(folder, found) << pressEnterToClose() << std::flush;
  waitForEnter(in);
  return ours ? 0 : code;
}
#endif

}  // namespace vantrelo::report
